#pragma once
// The vendor's signature over the download server's files as the installation uses it: the
// signed manifest (SHA256SUMS beside the files, SHA256SUMS.sig its signature) is checked once
// before anything else is downloaded, and from then on every file taken from the server, run or
// unpacked must have the SHA-256 it lists. A build without a key vouches for everything.

#include <optional>
#include <string>
#include <string_view>

#include "crypto/manifest.h"
#include "crypto/sha256_digest.h"

namespace ov {

class SignedPayload {
 public:
  // `key_pem` is the vendor's public key (PEM), empty for a build that checks nothing;
  // `base_url` is the server folder the manifest's paths are relative to.
  SignedPayload(std::string key_pem, std::string base_url);

  // Whether this build checks signatures at all.
  bool Enabled() const { return !key_pem_.empty(); }

  // Takes the manifest's and its signature's bytes as the server sent them. Empty when the
  // signature vouches for them under the vendor's key and the text is a well-formed manifest;
  // otherwise why not, as a Portuguese sentence for the log and the error box.
  std::optional<std::string> Accept(std::string_view manifest, std::string_view signature);

  // True when the accepted manifest lists the file of `url` (below the base address) with
  // exactly `digest`. False for everything before a manifest is accepted, and for a file that
  // could not be hashed (no digest).
  bool Vouches(const std::string& url, const std::optional<crypto::Sha256Digest>& digest) const;

 private:
  std::string key_pem_;
  std::string base_url_;
  std::optional<crypto::Manifest> manifest_;
};

}  // namespace ov
