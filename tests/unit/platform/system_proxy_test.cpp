#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "net/unicode.h"
#include "platform/win32/win32_system_proxy.h"
#include "unit/platform/wine_helpers.h"

namespace ov {
namespace {

const std::string kKey = std::string("HKCU\\") + kInternetSettingsKey;
const std::string kConnections = kKey + "\\Connections";
const std::string kMachineKey = std::string("HKLM\\") + kInternetSettingsKey;
const std::string kPolicyKey =
    "HKLM\\Software\\Policies\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const std::wstring kConnectionsPath = Widen(std::string(kInternetSettingsKey) + "\\Connections");

std::optional<std::string> ReadRecord() {
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kConnectionsPath.c_str(), L"DefaultConnectionSettings",
                   RRF_RT_REG_BINARY, nullptr, nullptr, &size) != ERROR_SUCCESS)
    return std::nullopt;
  std::string record(size, '\0');
  RegGetValueW(HKEY_CURRENT_USER, kConnectionsPath.c_str(), L"DefaultConnectionSettings",
               RRF_RT_REG_BINARY, nullptr, record.data(), &size);
  return record;
}

// Writes the prefix's Internet Settings with reg.exe, as an administrator or the control panel
// would, and puts back what was there when the test ends.
class InternetSettings : public ::testing::Test {
 protected:
  InternetSettings() : saved_(reader.CurrentUserSettings()), saved_record_(ReadRecord()) {}
  ~InternetSettings() override {
    Set(kKey, "ProxyEnable", "REG_DWORD", saved_.ProxyEnable ? "1" : "0");
    Restore("ProxyServer", saved_.ProxyServer);
    Restore("ProxyOverride", saved_.ProxyOverride);
    Restore("AutoConfigURL", saved_.AutoConfigUrl);
    if (saved_record_) {
      RegSetKeyValueW(HKEY_CURRENT_USER, kConnectionsPath.c_str(), L"DefaultConnectionSettings",
                      REG_BINARY, saved_record_->data(), static_cast<DWORD>(saved_record_->size()));
    } else {
      Remove(kConnections, "DefaultConnectionSettings");
    }
    Remove(kPolicyKey, "ProxySettingsPerUser");
    Remove(kMachineKey, "ProxyEnable");
    Remove(kMachineKey, "ProxyServer");
  }
  void Set(const std::string& key, const std::string& name, const std::string& type,
           const std::string& data) {
    ASSERT_EQ(test::RunCommand("reg add \"" + key + "\" /v " + name + " /t " + type + " /d \"" +
                               data + "\" /f"),
              0);
  }
  void Remove(const std::string& key, const std::string& name) {
    test::RunCommand("reg delete \"" + key + "\" /v " + name + " /f");
  }
  // Writes the value, or removes it for nullptr.
  void Write(const std::string& key, const char* name, const char* type, const char* data) {
    if (data)
      Set(key, name, type, data);
    else
      Remove(key, name);
  }
  Win32SystemProxyReader reader;

 private:
  void Restore(const std::string& name, const std::string& value) {
    Write(kKey, name.c_str(), "REG_SZ", value.empty() ? nullptr : value.c_str());
  }
  const SystemProxySettings saved_;
  const std::optional<std::string> saved_record_;
};

// One test for all cases: the values live in one key of the shared prefix, so cases that ran as
// separate (parallel) tests would overwrite each other's.
TEST_F(InternetSettings, AreReadBackAndDecideTheProxy) {
  using Kind = ProxyChoice::Kind;
  struct SettingsCase {
    const char* enable;  // REG_DWORD data; nullptr removes the value
    const char* server;
    const char* bypass;
    const char* script;
    const char* record;  // DefaultConnectionSettings in hexadecimal
    SystemProxySettings expected;
    const char* host;
    Kind choice;
  };
  const SettingsCase cases[] = {
      {"1",
       "http=proxy.loja.local:3128;https=proxy.loja.local:3129",
       "*.ovilar.local;<local>",
       nullptr,
       nullptr,
       {true, "http=proxy.loja.local:3128;https=proxy.loja.local:3129", "*.ovilar.local;<local>",
        "", false},
       "downloads.ovilar.com.br",
       Kind::Proxy},
      {"1",
       "proxy.loja.local:3128",
       "*.ovilar.local;<local>",
       nullptr,
       nullptr,
       {true, "proxy.loja.local:3128", "*.ovilar.local;<local>", "", false},
       "arquivos.ovilar.local",
       Kind::Bypassed},
      {"0",
       "antigo:8080",
       nullptr,
       "http://wpad.loja.local/proxy.pac",
       nullptr,
       {false, "antigo:8080", "", "http://wpad.loja.local/proxy.pac", false},
       "downloads.ovilar.com.br",
       Kind::AutoConfigIgnored},
      // "Automatically detect settings" alone (flags 9: direct + detect).
      {"0",
       nullptr,
       nullptr,
       nullptr,
       "46000000050000000900000000000000",
       {false, "", "", "", true},
       "downloads.ovilar.com.br",
       Kind::AutoConfigIgnored},
      {nullptr,
       nullptr,
       nullptr,
       nullptr,
       "46000000060000000100000000000000",
       {},
       "downloads.ovilar.com.br",
       Kind::Direct},
      {nullptr, nullptr, nullptr, nullptr, nullptr, {}, "downloads.ovilar.com.br", Kind::Direct},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(std::string(c.server ? c.server : "-") + " " + (c.record ? c.record : "-"));
    Write(kKey, "ProxyEnable", "REG_DWORD", c.enable);
    Write(kKey, "ProxyServer", "REG_SZ", c.server);
    Write(kKey, "ProxyOverride", "REG_SZ", c.bypass);
    Write(kKey, "AutoConfigURL", "REG_SZ", c.script);
    Write(kConnections, "DefaultConnectionSettings", "REG_BINARY", c.record);
    const SystemProxySettings settings = reader.CurrentUserSettings();
    EXPECT_EQ(settings.ProxyEnable, c.expected.ProxyEnable);
    EXPECT_EQ(settings.ProxyServer, c.expected.ProxyServer);
    EXPECT_EQ(settings.ProxyOverride, c.expected.ProxyOverride);
    EXPECT_EQ(settings.AutoConfigUrl, c.expected.AutoConfigUrl);
    EXPECT_EQ(settings.AutoDetect, c.expected.AutoDetect);
    const ProxyChoice choice = ChooseProxy(settings, "http", c.host);
    EXPECT_EQ(choice.Type, c.choice);
    if (c.choice == Kind::Proxy) {
      EXPECT_EQ(choice.Address, (ProxyAddress{"proxy.loja.local", 3128}));
    }
  }

  // A policy that makes the settings machine-wide: the machine's values count, not the user's.
  Set(kKey, "ProxyEnable", "REG_DWORD", "1");
  Set(kKey, "ProxyServer", "REG_SZ", "do.usuario:3128");
  Set(kMachineKey, "ProxyEnable", "REG_DWORD", "1");
  Set(kMachineKey, "ProxyServer", "REG_SZ", "da.maquina:8080");
  Set(kPolicyKey, "ProxySettingsPerUser", "REG_DWORD", "0");
  EXPECT_EQ(reader.CurrentUserSettings().ProxyServer, "da.maquina:8080");
  Set(kPolicyKey, "ProxySettingsPerUser", "REG_DWORD", "1");
  EXPECT_EQ(reader.CurrentUserSettings().ProxyServer, "do.usuario:3128");
}

}  // namespace
}  // namespace ov

#endif
