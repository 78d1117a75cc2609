// Real HTTP servers for the download matrix: nginx, Apache (apache2) and lighttpd, each started
// on a free loopback port with a configuration of the test's own, one document root, and the
// same redirects: "/r301", "/r302", "/r303", "/r307" and "/r308" send the client to
// "/setup.rar" with that status. Everything lives in a temporary folder under /tmp that goes
// with the server. Natively the servers are child processes; under Wine they are started as
// Unix programs and the folder is reached through Wine's Z: drive.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace ov::testing {

class DaemonProcess;
class NginxServer;

enum class WebServerKind { Nginx, Apache, Lighttpd };

inline constexpr WebServerKind kWebServerKinds[] = {WebServerKind::Nginx, WebServerKind::Apache,
                                                    WebServerKind::Lighttpd};
const char* WebServerName(WebServerKind kind);     // "nginx", "apache2", "lighttpd"
const char* WebServerProgram(WebServerKind kind);  // what FindProgram looks for
const char* WebServerPackage(WebServerKind kind);  // the Debian package that has it
std::string WebServerTestName(const ::testing::TestParamInfo<WebServerKind>& info);

class WebServer {
 public:
  // Starts `program` (a full path) as a server of `kind`; nullptr with a reason in `error`.
  static std::unique_ptr<WebServer> Start(WebServerKind kind, const std::string& program,
                                          std::string* error);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // The document root as this process names it; "/name" in a URL is Root() + "/name".
  std::string Root() const;
  std::string Url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path

 private:
  WebServer() = default;

  std::unique_ptr<NginxServer> nginx_;
  std::unique_ptr<DaemonProcess> daemon_;
  std::string unix_folder_;  // the folder as the server names it (Apache, lighttpd)
};

}  // namespace ov::testing
