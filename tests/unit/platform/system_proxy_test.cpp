#ifdef _WIN32

#include <gtest/gtest.h>

#include "platform/win32/win32_system_proxy.h"
#include "unit/platform/wine_helpers.h"

namespace ov {
namespace {

const std::string kKey = std::string("HKCU\\") + kInternetSettingsKey;

// Writes the prefix's Internet Settings with reg.exe, as an administrator or the control panel
// would, and puts back what was there when the test ends.
class InternetSettings : public ::testing::Test {
 protected:
  InternetSettings() : saved_(reader.CurrentUserSettings()) {}
  ~InternetSettings() override {
    Set("ProxyEnable", "REG_DWORD", saved_.ProxyEnable ? "1" : "0");
    Restore("ProxyServer", saved_.ProxyServer);
    Restore("ProxyOverride", saved_.ProxyOverride);
    Restore("AutoConfigURL", saved_.AutoConfigUrl);
  }
  void Set(const std::string& name, const std::string& type, const std::string& data) {
    ASSERT_EQ(test::RunCommand("reg add \"" + kKey + "\" /v " + name + " /t " + type + " /d \"" +
                               data + "\" /f"),
              0);
  }
  void Remove(const std::string& name) {
    test::RunCommand("reg delete \"" + kKey + "\" /v " + name + " /f");
  }
  Win32SystemProxyReader reader;

 private:
  void Restore(const std::string& name, const std::string& value) {
    if (value.empty())
      Remove(name);
    else
      Set(name, "REG_SZ", value);
  }
  const SystemProxySettings saved_;
};

// One test for all cases: the values live in one key of the shared prefix, so cases that ran as
// separate (parallel) tests would overwrite each other's.
TEST_F(InternetSettings, AreReadBackAndDecideTheProxy) {
  struct SettingsCase {
    const char* enable;  // REG_DWORD data, or nullptr to remove the value
    const char* server;
    const char* bypass;
    const char* script;
    SystemProxySettings expected;
    const char* host;
    ProxyChoice::Kind choice;
  };
  using Kind = ProxyChoice::Kind;
  const SettingsCase cases[] = {
      {"1",
       "http=proxy.loja.local:3128;https=proxy.loja.local:3129",
       "*.ovilar.local;<local>",
       nullptr,
       {true, "http=proxy.loja.local:3128;https=proxy.loja.local:3129", "*.ovilar.local;<local>",
        ""},
       "downloads.ovilar.com.br",
       Kind::Proxy},
      {"1",
       "proxy.loja.local:3128",
       "*.ovilar.local;<local>",
       nullptr,
       {true, "proxy.loja.local:3128", "*.ovilar.local;<local>", ""},
       "arquivos.ovilar.local",
       Kind::Bypassed},
      {"0",
       "antigo:8080",
       nullptr,
       "http://wpad.loja.local/proxy.pac",
       {false, "antigo:8080", "", "http://wpad.loja.local/proxy.pac"},
       "downloads.ovilar.com.br",
       Kind::AutoConfigIgnored},
      {nullptr, nullptr, nullptr, nullptr, {}, "downloads.ovilar.com.br", Kind::Direct},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.server ? c.server : "(none)");
    const auto write = [this](const char* name, const char* type, const char* data) {
      if (data)
        Set(name, type, data);
      else
        Remove(name);
    };
    write("ProxyEnable", "REG_DWORD", c.enable);
    write("ProxyServer", "REG_SZ", c.server);
    write("ProxyOverride", "REG_SZ", c.bypass);
    write("AutoConfigURL", "REG_SZ", c.script);
    const SystemProxySettings settings = reader.CurrentUserSettings();
    EXPECT_EQ(settings.ProxyEnable, c.expected.ProxyEnable);
    EXPECT_EQ(settings.ProxyServer, c.expected.ProxyServer);
    EXPECT_EQ(settings.ProxyOverride, c.expected.ProxyOverride);
    EXPECT_EQ(settings.AutoConfigUrl, c.expected.AutoConfigUrl);
    const ProxyChoice choice = ChooseProxy(settings, "http", c.host);
    EXPECT_EQ(choice.Type, c.choice);
    if (c.choice == Kind::Proxy) {
      EXPECT_EQ(choice.Address, (ProxyAddress{"proxy.loja.local", 3128}));
    }
  }
}

}  // namespace
}  // namespace ov

#endif
