// The manifest as the installer and ovsign take it: its exact bytes must carry the vendor's
// signature before a single line of it is believed.
#pragma once

#include <string_view>

#include "crypto/ec_public_key.h"
#include "crypto/manifest.h"

namespace ov::crypto {

// `manifest` is the content of SHA256SUMS, `signature` that of SHA256SUMS.sig (DER). The size is
// checked first, then the signature over those bytes, and only then the text is parsed.
ManifestCheck VerifySignedManifest(const EcP256PublicKey& vendor_key, std::string_view manifest,
                                   std::string_view signature);

}  // namespace ov::crypto
