#pragma once
// The proxy settings that apply to the current user, from the registry values under
// Software\Microsoft\Windows\CurrentVersion\Internet Settings: the user's own (HKCU), or the
// machine's (HKLM) when the policy value ProxySettingsPerUser is 0, plus the auto-detect flag of
// its Connections\DefaultConnectionSettings record (the only place Windows keeps that one).

#include "platform/proxy_settings.h"

namespace ov {

inline constexpr const char* kInternetSettingsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

class Win32SystemProxyReader : public SystemProxyReader {
 public:
  // A missing key or value reads as "not set".
  SystemProxySettings CurrentUserSettings() const override;
};

}  // namespace ov
