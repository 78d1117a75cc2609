/*
 * Wraps libcrypto handles in unique_ptr deleters and moves keys to and from PEM text through
 * memory BIOs. Both public functions end with ERR_clear_error, so the thread's OpenSSL error queue
 * is empty whatever the outcome. SignSha256 re-exports the parsed key's PEMs only to hand back its
 * public half.
 */
#include "tools/ovsign/ovsign_keys.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace ov::ovsign {
namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// The memory belongs to the BIO and is not NUL-terminated, so it is copied by length before the
// BIO is freed.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::optional<KeyPair> WritePems(EVP_PKEY* key) {
  Bio private_bio(BIO_new(BIO_s_mem()));
  Bio public_bio(BIO_new(BIO_s_mem()));
  if (!private_bio || !public_bio ||
      PEM_write_bio_PrivateKey(private_bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) !=
          1 ||
      PEM_write_bio_PUBKEY(public_bio.get(), key) != 1) {
    return std::nullopt;
  }
  return KeyPair{BioText(private_bio.get()), BioText(public_bio.get())};
}

Key ReadPrivateKey(std::string_view pem) {
  // BIO_new_mem_buf reads pem's bytes in place, so pem must outlive the BIO, which holds inside
  // this function.
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

}  // namespace

std::optional<KeyPair> GenerateP256KeyPair() {
  Key key(EVP_EC_gen("P-256"));
  std::optional<KeyPair> pair = key ? WritePems(key.get()) : std::nullopt;
  ERR_clear_error();
  return pair;
}

std::optional<Signature> SignSha256(std::string_view private_pem, std::string_view message) {
  Key key = ReadPrivateKey(private_pem);
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  std::string signature;
  std::size_t size = 0;
  // The first EVP_DigestSign, with no buffer, only reports the largest signature size; the
  // EVP_PKEY_is_a check accepts an EC key on any curve.
  bool signed_ok =
      key && EVP_PKEY_is_a(key.get(), "EC") == 1 && context &&
      EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
      EVP_DigestSign(context.get(), nullptr, &size,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  if (signed_ok) {
    signature.resize(size);
    signed_ok =
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    // DER ECDSA signatures vary in length, so the second call lowers size to the bytes actually
    // written and the string is shrunk to match.
    signature.resize(size);
  }
  const std::optional<KeyPair> pems = signed_ok ? WritePems(key.get()) : std::nullopt;
  ERR_clear_error();
  if (!pems) return std::nullopt;
  return Signature{std::move(signature), pems->public_pem};
}

}  // namespace ov::ovsign
