/*
 * Builds the InstallContext: the edition profile from a selector, an install path on the Windows
 * drive, and a base URL that ends in "/". MakeBuildInstallContext feeds it the build's own
 * selector and URL and adds the signing key.
 */
#include "installer/install_context.h"

#include "ov/build_config.h"

namespace ov {
namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

char WindowsDriveLetter(const SystemInfo& system) {
  const std::string windows = system.WindowsDirectory();
  // The Windows folder's first character is the drive: "C:\Windows" gives 'C'.
  if (!windows.empty()) return windows.front();
  // Without a Windows folder the system drive is the next best answer, and C the usual one.
  const std::string drive = system.SystemDriveValue();
  // A SystemDrive value such as "D:" gives 'D'; a value not starting with a letter is ignored.
  if (!drive.empty() && IsDriveLetter(drive.front())) return drive.front();
  return 'C';
}

InstallContext MakeInstallContext(int selector, std::string_view base_url,
                                  const SystemInfo& system) {
  InstallContext context;
  context.Profile = EditionProfileOrBlank(selector);
  // For drive 'D' and folder "App" this gives "D:\App".
  context.InstallPath =
      std::string(1, WindowsDriveLetter(system)) + ":\\" + context.Profile.InstallFolder;
  context.BaseUrl = std::string(base_url);
  if (context.BaseUrl.empty() || context.BaseUrl.back() != '/') context.BaseUrl += '/';
  return context;
}

InstallContext MakeBuildInstallContext(const SystemInfo& system) {
  InstallContext context =
      MakeInstallContext(build_config::kEditionSelector, build_config::kBaseUrl, system);
  context.SigningKeyPem = build_config::kSigningKeyPem;
  return context;
}

}  // namespace ov
