#pragma once
// The edition profile plus the paths and addresses derived from it at start-up; read-only after.

#include <string>
#include <string_view>

#include "installer/edition_profile.h"
#include "platform/system_info.h"

namespace ov {

struct InstallContext {
  EditionProfile Profile;
  std::string InstallPath;  // drive letter + ":\" + InstallFolder, e.g. "C:\Ovilar_Conserto\"
  std::string BaseUrl;      // "http://<host>/instalador/", always ending with "/"
  // PEM text of the vendor's public key that signs the server's SHA256SUMS; empty: no file is
  // checked against a signature.
  std::string SigningKeyPem;
};

// The drive letter of the Windows folder. When Windows gives no folder, the first letter of the
// SystemDrive value, and "C" when that is unset too (never a NUL character).
char WindowsDriveLetter(const SystemInfo& system);

// Builds the context for an edition selector and a base address ("/" is appended when missing).
InstallContext MakeInstallContext(int selector, std::string_view base_url,
                                  const SystemInfo& system);

// The context of this build: the compiled-in edition selector, download server and signing key.
InstallContext MakeBuildInstallContext(const SystemInfo& system);

}  // namespace ov
