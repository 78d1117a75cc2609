// The vendor's public key through OpenSSL: PEM decoding, curve check and ECDSA verification.
#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstring>

#include "crypto/ec_public_key.h"

namespace ov::crypto {

struct EcP256PublicKey::Key {
  explicit Key(EVP_PKEY* key) : pkey(key) {}
  ~Key() { EVP_PKEY_free(pkey); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  EVP_PKEY* pkey;
};

namespace {

EVP_PKEY* ReadPublicKey(std::string_view pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return nullptr;
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return key;
}

// A P-256 key whose point is written uncompressed: the only form BCrypt imports, so a key that
// works here works in the Windows build too.
bool IsUncompressedP256(EVP_PKEY* key) {
  char group[64] = {};
  char form[32] = {};
  std::size_t length = 0;
  return EVP_PKEY_is_a(key, "EC") == 1 &&
         EVP_PKEY_get_group_name(key, group, sizeof group, &length) == 1 &&
         std::strcmp(group, "prime256v1") == 0 &&
         EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT, form,
                                        sizeof form, &length) == 1 &&
         std::strcmp(form, OSSL_PKEY_EC_POINT_CONVERSION_FORMAT_UNCOMPRESSED) == 0;
}

}  // namespace

void EcP256PublicKey::KeyDeleter::operator()(Key* key) const { delete key; }

std::optional<EcP256PublicKey> EcP256PublicKey::FromPem(std::string_view pem) {
  if (pem.size() > 64 * 1024) return std::nullopt;
  KeyPointer key(new Key(ReadPublicKey(pem)));
  const bool usable = key->pkey != nullptr && IsUncompressedP256(key->pkey);
  ERR_clear_error();  // failures leave entries on this thread's error queue
  if (!usable) return std::nullopt;
  return EcP256PublicKey(std::move(key));
}

bool EcP256PublicKey::VerifyDigest(const Sha256Digest& digest,
                                   std::string_view der_signature) const {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key_->pkey, nullptr);
  const bool valid =
      context != nullptr && EVP_PKEY_verify_init(context) == 1 &&
      EVP_PKEY_CTX_set_signature_md(context, EVP_sha256()) == 1 &&
      EVP_PKEY_verify(context, reinterpret_cast<const unsigned char*>(der_signature.data()),
                      der_signature.size(), digest.data(), digest.size()) == 1;
  EVP_PKEY_CTX_free(context);
  ERR_clear_error();
  return valid;
}

}  // namespace ov::crypto
