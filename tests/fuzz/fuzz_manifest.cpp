// The signed manifest's two parsers of server bytes, over any bytes: the SHA256SUMS text and the
// DER signature. What the manifest accepts must read back the same after formatting, and every
// accepted path must pass the path rule on its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "crypto/der_signature.h"
#include "crypto/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ov::crypto::RawSignatureFromDer(input);
  const ov::crypto::ManifestCheck check = ov::crypto::ParseManifest(input);
  if (!check.Ok()) return 0;
  const ov::crypto::ManifestCheck again =
      ov::crypto::ParseManifest(ov::crypto::FormatManifest(check.manifest->Entries()));
  if (!again.Ok() || again.manifest->Entries().size() != check.manifest->Entries().size()) {
    std::abort();
  }
  for (const ov::crypto::ManifestEntry& entry : check.manifest->Entries()) {
    if (!ov::crypto::IsSafeManifestPath(entry.path) ||
        check.manifest->Find(entry.path) == nullptr ||
        *check.manifest->Find(entry.path) != entry.digest) {
      std::abort();
    }
  }
  return 0;
}
