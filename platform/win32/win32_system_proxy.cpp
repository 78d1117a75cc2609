#include "platform/win32/win32_system_proxy.h"

#include "net/unicode.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_registry_reader.h"

namespace ov {
namespace {

// ProxyEnable is a DWORD; some tools store it as a string "1".
bool ReadEnableFlag(const Win32RegistryReader& registry) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, Widen(kInternetSettingsKey).c_str(), L"ProxyEnable",
                   RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS)
    return value != 0;
  const RegistryString text = registry.ReadString(RegistryRoot::CurrentUser, kInternetSettingsKey,
                                                  "ProxyEnable", RegistryView::View32);
  return text.State == RegistryString::Status::Ok && text.Value == "1";
}

std::string ReadText(const Win32RegistryReader& registry, const char* name) {
  const RegistryString text = registry.ReadString(RegistryRoot::CurrentUser, kInternetSettingsKey,
                                                  name, RegistryView::View32);
  return text.State == RegistryString::Status::Ok ? text.Value : std::string();
}

// The DefaultConnectionSettings record; empty when missing or not binary.
std::string ReadConnectionSettings() {
  const std::wstring key = Widen(std::string(kInternetSettingsKey) + "\\Connections");
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"DefaultConnectionSettings", RRF_RT_REG_BINARY,
                   nullptr, nullptr, &size) != ERROR_SUCCESS ||
      size > 64 * 1024)
    return {};
  std::string record(size, '\0');
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"DefaultConnectionSettings", RRF_RT_REG_BINARY,
                   nullptr, record.data(), &size) != ERROR_SUCCESS)
    return {};
  record.resize(size);
  return record;
}

}  // namespace

SystemProxySettings Win32SystemProxyReader::CurrentUserSettings() const {
  const Win32RegistryReader registry;
  SystemProxySettings settings;
  settings.ProxyEnable = ReadEnableFlag(registry);
  settings.ProxyServer = ReadText(registry, "ProxyServer");
  settings.ProxyOverride = ReadText(registry, "ProxyOverride");
  settings.AutoConfigUrl = ReadText(registry, "AutoConfigURL");
  settings.AutoDetect = AutoDetectFromConnectionSettings(ReadConnectionSettings());
  return settings;
}

}  // namespace ov
