/*
 * Refuses an oversized manifest before any signature work. It then parses the text only when the
 * vendor key verifies the signature over those exact bytes.
 */
#include "crypto/signed_manifest.h"

namespace ov::crypto {

ManifestCheck VerifySignedManifest(const EcP256PublicKey& vendor_key, std::string_view manifest,
                                   std::string_view signature) {
  ManifestCheck refused;
  if (manifest.size() > kMaxManifestBytes) {
    refused.fault = ManifestFault::kTooLarge;
    return refused;
  }
  if (!vendor_key.Verify(manifest, signature)) {
    refused.fault = ManifestFault::kBadSignature;
    return refused;
  }
  return ParseManifest(manifest);
}

}  // namespace ov::crypto
