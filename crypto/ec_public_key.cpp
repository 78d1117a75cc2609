/*
 * Verification of a whole message, which is hashed here and handed to the platform's digest check.
 */
#include "crypto/ec_public_key.h"

#include "crypto/sha256.h"

namespace ov::crypto {

bool EcP256PublicKey::Verify(std::string_view message, std::string_view der_signature) const {
  // A failed hash makes the result false without trying the signature.
  const std::optional<Sha256Digest> digest = Sha256Of(message);
  return digest && VerifyDigest(*digest, der_signature);
}

}  // namespace ov::crypto
