#include "platform/win32/win32_system_proxy.h"

#include "net/unicode.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_registry_reader.h"

namespace ov {
namespace {

constexpr const char* kPolicyKey =
    "Software\\Policies\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Where the settings are read: the user's own, or the machine's when a policy says so (then in
// the 64-bit view, where the system's policy tools write on a 64-bit Windows).
struct SettingsPlace {
  RegistryRoot Root;
  RegistryView View;
};

HKEY RootKey(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

REGSAM ViewFlag(RegistryView view) {
  return view == RegistryView::View64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

// The raw bytes of a value of one of the `types` (RRF_RT_* flags); nullopt when missing, of
// another type, or larger than 64 KiB.
std::optional<std::string> ReadRaw(SettingsPlace place, const std::string& path,
                                   const wchar_t* name, DWORD types) {
  win32::RegKey key;
  if (RegOpenKeyExW(RootKey(place.Root), Widen(path).c_str(), 0,
                    KEY_QUERY_VALUE | ViewFlag(place.View), key.Out()) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD size = 0;
  if (RegGetValueW(key.Get(), nullptr, name, types, nullptr, nullptr, &size) != ERROR_SUCCESS ||
      size > 64 * 1024)
    return std::nullopt;
  std::string bytes(size, '\0');
  if (RegGetValueW(key.Get(), nullptr, name, types, nullptr, bytes.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  bytes.resize(size);
  return bytes;
}

std::optional<DWORD> ReadDword(SettingsPlace place, const std::string& path, const wchar_t* name) {
  const std::optional<std::string> bytes = ReadRaw(place, path, name, RRF_RT_REG_DWORD);
  if (!bytes || bytes->size() != sizeof(DWORD)) return std::nullopt;
  DWORD value = 0;
  bytes->copy(reinterpret_cast<char*>(&value), sizeof value);
  return value;
}

std::string ReadText(const Win32RegistryReader& registry, SettingsPlace place, const char* name) {
  const RegistryString text =
      registry.ReadString(place.Root, kInternetSettingsKey, name, place.View);
  return text.State == RegistryString::Status::Ok ? text.Value : std::string();
}

// ProxyEnable is a DWORD; some tools store it as the string "1".
bool ReadEnableFlag(const Win32RegistryReader& registry, SettingsPlace place) {
  if (const std::optional<DWORD> value = ReadDword(place, kInternetSettingsKey, L"ProxyEnable"))
    return *value != 0;
  return ReadText(registry, place, "ProxyEnable") == "1";
}

SettingsPlace WhereSettingsLive() {
  const std::optional<DWORD> per_user = ReadDword(
      {RegistryRoot::LocalMachine, RegistryView::View64}, kPolicyKey, L"ProxySettingsPerUser");
  if (per_user && *per_user == 0) return {RegistryRoot::LocalMachine, RegistryView::View64};
  return {RegistryRoot::CurrentUser, RegistryView::View32};
}

}  // namespace

SystemProxySettings Win32SystemProxyReader::CurrentUserSettings() const {
  const Win32RegistryReader registry;
  const SettingsPlace place = WhereSettingsLive();
  SystemProxySettings settings;
  settings.ProxyEnable = ReadEnableFlag(registry, place);
  settings.ProxyServer = ReadText(registry, place, "ProxyServer");
  settings.ProxyOverride = ReadText(registry, place, "ProxyOverride");
  settings.AutoConfigUrl = ReadText(registry, place, "AutoConfigURL");
  const std::optional<std::string> record =
      ReadRaw(place, std::string(kInternetSettingsKey) + "\\Connections",
              L"DefaultConnectionSettings", RRF_RT_REG_BINARY);
  settings.AutoDetect = record && AutoDetectFromConnectionSettings(*record);
  return settings;
}

}  // namespace ov
