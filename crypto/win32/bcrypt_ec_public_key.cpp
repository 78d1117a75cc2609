// The vendor's public key on Windows: CryptoAPI decodes the PEM block and its
// SubjectPublicKeyInfo, BCrypt imports the P-256 point and verifies signatures.
#include <windows.h>

#include <bcrypt.h>
#include <wincrypt.h>

#include <cstring>
#include <vector>

#include "crypto/der_signature.h"
#include "crypto/ec_public_key.h"

namespace ov::crypto {

// Owns the BCrypt algorithm provider and the imported key. The destructor releases whichever of
// the two was obtained, so a FromPem that fails halfway keeps neither open.
struct EcP256PublicKey::Key {
  Key() = default;
  ~Key() {
    if (handle != nullptr) BCryptDestroyKey(handle);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_KEY_HANDLE handle = nullptr;
};

namespace {

constexpr std::size_t kCoordinateSize = 32;

// Memory that CryptoAPI allocated for a decoded structure.
struct LocalMemory {
  // Releases the buffer that CryptDecodeObjectEx allocated because of CRYPT_DECODE_ALLOC_FLAG.
  ~LocalMemory() { LocalFree(pointer); }
  void* pointer = nullptr;
};

// Calls CryptStringToBinaryA twice: first with no buffer to learn the decoded size, then into a
// buffer of that size, which is trimmed to what the second call wrote. A failure or a zero size
// gives an empty vector.
std::vector<BYTE> DerFromPem(std::string_view pem) {
  const DWORD pem_size = static_cast<DWORD>(pem.size());
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.data(), pem_size, CRYPT_STRING_BASE64HEADER, nullptr, &size,
                            nullptr, nullptr) ||
      size == 0) {
    return {};
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.data(), pem_size, CRYPT_STRING_BASE64HEADER, der.data(), &size,
                            nullptr, nullptr)) {
    return {};
  }
  der.resize(size);
  return der;
}

// Decodes one ASN.1 structure of the given type into memory that CryptoAPI allocates and `out`
// later frees.
bool Decode(LPCSTR type, const BYTE* data, DWORD size, LocalMemory& out) {
  DWORD out_size = 0;
  return CryptDecodeObjectEx(X509_ASN_ENCODING, type, data, size, CRYPT_DECODE_ALLOC_FLAG, nullptr,
                             &out.pointer, &out_size) != FALSE;
}

bool IsP256Curve(const CRYPT_OBJID_BLOB& parameters) {
  LocalMemory curve;
  // An EC key's algorithm parameters are the curve's object identifier. It decodes to a pointer to
  // its dotted-string form, which is compared here.
  return Decode(X509_OBJECT_IDENTIFIER, parameters.pbData, parameters.cbData, curve) &&
         std::strcmp(*static_cast<LPSTR*>(curve.pointer), szOID_ECC_CURVE_P256) == 0;
}

// The uncompressed point 04 || X || Y of a P-256 SubjectPublicKeyInfo, as the BCrypt blob
// header followed by X and Y; empty when the key is anything else.
std::vector<BYTE> EccPublicBlob(const std::vector<BYTE>& der) {
  LocalMemory decoded;
  if (!Decode(X509_PUBLIC_KEY_INFO, der.data(), static_cast<DWORD>(der.size()), decoded)) return {};
  const auto* info = static_cast<const CERT_PUBLIC_KEY_INFO*>(decoded.pointer);
  if (std::strcmp(info->Algorithm.pszObjId, szOID_ECC_PUBLIC_KEY) != 0 ||
      !IsP256Curve(info->Algorithm.Parameters)) {
    return {};
  }
  const CRYPT_BIT_BLOB& point = info->PublicKey;
  // Accepts only an uncompressed point: no unused bits, the 04 prefix, and two 32-byte
  // coordinates, 65 bytes in all.
  if (point.cUnusedBits != 0 || point.cbData != 1 + 2 * kCoordinateSize || point.pbData[0] != 4) {
    return {};
  }
  // The header's magic marks a P-256 public key, and its length field is the size of one
  // coordinate. X and Y follow the header without the 04 prefix.
  BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, kCoordinateSize};
  std::vector<BYTE> blob(sizeof header + 2 * kCoordinateSize);
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, point.pbData + 1, 2 * kCoordinateSize);
  return blob;
}

}  // namespace

void EcP256PublicKey::KeyDeleter::operator()(Key* key) const { delete key; }

std::optional<EcP256PublicKey> EcP256PublicKey::FromPem(std::string_view pem) {
  // Empty text and text over 64 KiB are refused before CryptoAPI sees them.
  if (pem.empty() || pem.size() > 64 * 1024) return std::nullopt;
  std::vector<BYTE> blob = EccPublicBlob(DerFromPem(pem));
  if (blob.empty()) return std::nullopt;
  // KeyPointer holds the key from here on, so each early return below releases whatever was
  // opened.
  KeyPointer key(new Key);
  if (BCryptOpenAlgorithmProvider(&key->algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0) != 0 ||
      BCryptImportKeyPair(key->algorithm, nullptr, BCRYPT_ECCPUBLIC_BLOB, &key->handle, blob.data(),
                          static_cast<ULONG>(blob.size()), 0) != 0) {
    return std::nullopt;
  }
  return EcP256PublicKey(std::move(key));
}

bool EcP256PublicKey::VerifyDigest(const Sha256Digest& digest,
                                   std::string_view der_signature) const {
  // The DER signature is converted to the raw form passed to BCrypt. When the conversion gives
  // nothing, the signature is rejected.
  std::optional<RawP256Signature> raw = RawSignatureFromDer(der_signature);
  if (!raw) return false;
  // BCryptVerifySignature takes a non-const pointer, so the digest is copied into a local buffer.
  Sha256Digest hashed = digest;
  return BCryptVerifySignature(key_->handle, nullptr, hashed.data(),
                               static_cast<ULONG>(hashed.size()), raw->data(),
                               static_cast<ULONG>(raw->size()), 0) == 0;
}

}  // namespace ov::crypto
