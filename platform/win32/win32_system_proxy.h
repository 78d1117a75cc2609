#pragma once
// The current user's proxy settings from the registry values under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings, plus the auto-detect flag
// of its Connections\DefaultConnectionSettings record (the only place Windows keeps that one).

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
