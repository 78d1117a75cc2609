// An ECDSA P-256 public key and the check of a signature made with its private half: the
// vendor's key that vouches for the files on the download server. The platform does the
// cryptography: BCrypt and CryptoAPI on Windows, OpenSSL's libcrypto elsewhere.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "crypto/sha256_digest.h"

namespace ov::crypto {

class EcP256PublicKey {
 public:
  // The key of a PEM "PUBLIC KEY" block (SubjectPublicKeyInfo, as `openssl pkey -pubout`
  // writes it); empty when the text holds no such block or the key is not on curve P-256 with
  // its point written uncompressed (the form every platform's implementation imports).
  static std::optional<EcP256PublicKey> FromPem(std::string_view pem);

  EcP256PublicKey(EcP256PublicKey&&) noexcept = default;
  EcP256PublicKey& operator=(EcP256PublicKey&&) noexcept = default;
  EcP256PublicKey(const EcP256PublicKey&) = delete;
  EcP256PublicKey& operator=(const EcP256PublicKey&) = delete;

  // True only when `der_signature` (an ECDSA-Sig-Value in canonical DER, as
  // `openssl dgst -sha256 -sign` writes it) signs exactly `message` under this key, with SHA-256.
  bool Verify(std::string_view message, std::string_view der_signature) const;
  // The same for a message of which only the SHA-256 digest is at hand.
  bool VerifyDigest(const Sha256Digest& digest, std::string_view der_signature) const;

 private:
  struct Key;  // the platform's key object
  struct KeyDeleter {
    void operator()(Key* key) const;
  };
  using KeyPointer = std::unique_ptr<Key, KeyDeleter>;
  explicit EcP256PublicKey(KeyPointer key) : key_(std::move(key)) {}

  KeyPointer key_;
};

}  // namespace ov::crypto
