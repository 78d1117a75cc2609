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

TEST_F(InternetSettings, ManualProxyWithItsBypassListIsReadBack) {
  Set("ProxyEnable", "REG_DWORD", "1");
  Set("ProxyServer", "REG_SZ", "http=proxy.loja.local:3128;https=proxy.loja.local:3129");
  Set("ProxyOverride", "REG_SZ", "*.ovilar.local;<local>");
  Remove("AutoConfigURL");
  const SystemProxySettings settings = reader.CurrentUserSettings();
  EXPECT_TRUE(settings.ProxyEnable);
  EXPECT_EQ(settings.ProxyServer, "http=proxy.loja.local:3128;https=proxy.loja.local:3129");
  EXPECT_EQ(settings.ProxyOverride, "*.ovilar.local;<local>");
  EXPECT_EQ(settings.AutoConfigUrl, "");

  const ProxyChoice through = ChooseProxy(settings, "http", "downloads.ovilar.com.br");
  EXPECT_EQ(through.Type, ProxyChoice::Kind::Proxy);
  EXPECT_EQ(through.Address, (ProxyAddress{"proxy.loja.local", 3128}));
  EXPECT_EQ(ChooseProxy(settings, "http", "arquivos.ovilar.local").Type,
            ProxyChoice::Kind::Bypassed);
}

TEST_F(InternetSettings, DisabledProxyWithOnlyAnAutoConfigScriptGoesDirect) {
  Set("ProxyEnable", "REG_DWORD", "0");
  Set("ProxyServer", "REG_SZ", "antigo:8080");
  Set("AutoConfigURL", "REG_SZ", "http://wpad.loja.local/proxy.pac");
  const SystemProxySettings settings = reader.CurrentUserSettings();
  EXPECT_FALSE(settings.ProxyEnable);
  EXPECT_EQ(settings.AutoConfigUrl, "http://wpad.loja.local/proxy.pac");
  EXPECT_EQ(ChooseProxy(settings, "http", "downloads.ovilar.com.br").Type,
            ProxyChoice::Kind::AutoConfigIgnored);
}

TEST_F(InternetSettings, MissingValuesReadAsNotSet) {
  Remove("ProxyEnable");
  Remove("ProxyServer");
  Remove("ProxyOverride");
  Remove("AutoConfigURL");
  const SystemProxySettings settings = reader.CurrentUserSettings();
  EXPECT_FALSE(settings.ProxyEnable);
  EXPECT_EQ(settings.ProxyServer + settings.ProxyOverride + settings.AutoConfigUrl, "");
  EXPECT_EQ(ChooseProxy(settings, "http", "downloads.ovilar.com.br").Type,
            ProxyChoice::Kind::Direct);
}

}  // namespace
}  // namespace ov

#endif
