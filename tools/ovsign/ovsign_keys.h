// The vendor's signing key through OpenSSL's libcrypto: a new P-256 key pair, and the ECDSA /
// SHA-256 signature of a manifest in DER (the form `openssl dgst -sha256 -sign` writes).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ov::ovsign {

struct KeyPair {
  std::string private_pem;  // PKCS#8, unencrypted
  std::string public_pem;   // SubjectPublicKeyInfo
};

// Empty when OpenSSL fails.
std::optional<KeyPair> GenerateP256KeyPair();
struct Signature {
  std::string der;         // ECDSA-Sig-Value
  std::string public_pem;  // the public half of the key that made it, to check it with
};

// Empty when `private_pem` is not an EC private key or signing fails.
std::optional<Signature> SignSha256(std::string_view private_pem, std::string_view message);

}  // namespace ov::ovsign
