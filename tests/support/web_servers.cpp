/*
 * Starts nginx, Apache or lighttpd on loopback with the same five redirects. The redirects come
 * from one list of status codes, and each server gets them in its own syntax. Nginx is handed to
 * NginxServer along with its redirect text. Apache and lighttpd get a random folder under /tmp
 * with a www root, and their configuration points every file they write into that folder. A
 * DaemonProcess runs them, with "{config}" and "{port}" left in the argument list and text for it
 * to fill.
 */
#include "support/web_servers.h"

#include <filesystem>
#include <random>
#include <sstream>

#include "support/nginx_server.h"
#include "support/proxy_servers.h"
#include "support/unix_files.h"

namespace ov::testing {
namespace {

// This one list drives all three configurations, so each server answers /r301 to /r308 with the
// same status and target.
constexpr int kRedirectCodes[] = {301, 302, 303, 307, 308};

std::string NginxRedirects() {
  std::ostringstream c;
  for (const int code : kRedirectCodes) {
    // For 301 this gives "location = /r301 { return 301 /setup.rar; }", an exact-match location
    // indented to sit inside a server block.
    c << "    location = /r" << code << " { return " << code << " /setup.rar; }\n";
  }
  return c.str();
}

std::string ApacheConfig(const std::string& folder) {
  const std::string modules = "/usr/lib/apache2/modules/";
  std::ostringstream c;
  // The pid file, error log and runtime folder all sit inside the temporary folder, so nothing is
  // written elsewhere; Start reads error.log from there when the server fails.
  c << "ServerRoot \"" << folder << "\"\nServerName 127.0.0.1\n"
    << "Listen 127.0.0.1:{port}\n"
    << "PidFile " << folder << "/httpd.pid\nErrorLog " << folder << "/error.log\n"
    << "DefaultRuntimeDir " << folder << "\n"
    << "LoadModule mpm_prefork_module " << modules << "mod_mpm_prefork.so\n"
    << "LoadModule authz_core_module " << modules << "mod_authz_core.so\n"
    << "LoadModule mime_module " << modules << "mod_mime.so\n"
    << "LoadModule alias_module " << modules << "mod_alias.so\n"
    << "TypesConfig /etc/mime.types\n"
    << "DocumentRoot \"" << folder << "/www\"\n"
    << "<Directory \"" << folder << "/www\">\n  Require all granted\n</Directory>\n";
  // Redirect comes from mod_alias, loaded above, and sends /rNNN to /setup.rar with status NNN.
  for (const int code : kRedirectCodes)
    c << "Redirect " << code << " /r" << code << " /setup.rar\n";
  return c.str();
}

std::string LighttpdConfig(const std::string& folder) {
  std::ostringstream c;
  c << "server.document-root = \"" << folder << "/www\"\n"
    << "server.port = {port}\nserver.bind = \"127.0.0.1\"\n"
    << "server.errorlog = \"" << folder << "/error.log\"\n"
    << "server.modules = (\"mod_redirect\")\n"
    << "mimetype.assign = (\"\" => \"application/octet-stream\")\n";
  // Each block matches only the exact URL /rNNN. The empty-suffix mimetype rule above makes every
  // other file be served as application/octet-stream.
  for (const int code : kRedirectCodes) {
    c << "$HTTP[\"url\"] == \"/r" << code << "\" {\n  url.redirect = (\".*\" => \"/setup.rar\")\n"
      << "  url.redirect-code = " << code << "\n}\n";
  }
  return c.str();
}

}  // namespace

const char* WebServerName(WebServerKind kind) {
  switch (kind) {
    case WebServerKind::Nginx:
      return "nginx";
    case WebServerKind::Apache:
      return "apache2";
    case WebServerKind::Lighttpd:
      return "lighttpd";
  }
  // Reached only by a value outside the three enumerators.
  return "?";
}

// Under Wine, the full Unix path of the program; natively, the bare name, which is searched for.
const char* WebServerProgram(WebServerKind kind) {
#ifdef _WIN32
  switch (kind) {
    case WebServerKind::Nginx:
      return "/usr/sbin/nginx";
    case WebServerKind::Apache:
      return "/usr/sbin/apache2";
    case WebServerKind::Lighttpd:
      return "/usr/sbin/lighttpd";
  }
  return "";
#else
  return WebServerName(kind);
#endif
}

const char* WebServerPackage(WebServerKind kind) {
  return kind == WebServerKind::Nginx ? "nginx-light" : WebServerName(kind);
}

std::string WebServerTestName(const ::testing::TestParamInfo<WebServerKind>& info) {
  return WebServerName(info.param);
}

std::unique_ptr<WebServer> WebServer::Start(WebServerKind kind, const std::string& program,
                                            std::string* error) {
  std::unique_ptr<WebServer> server(new WebServer());
  if (kind == WebServerKind::Nginx) {
    server->nginx_ = NginxServer::Start(program, error, NginxRedirects());
    if (server->nginx_ == nullptr) return nullptr;
    return server;
  }
  std::random_device random;
  server->unix_folder_ = std::string("/tmp/ov-") + WebServerName(kind) + "-" +
                         std::to_string(random()) + "-" + std::to_string(random());
  std::error_code failed;
  // Root() reads LocalPath(folder) + "/www" while nginx_ is null, so this creates the folder and
  // its document root in one call.
  std::filesystem::create_directories(server->Root(), failed);
  if (failed) {
    if (error != nullptr) *error = "cannot create " + server->Root() + ": " + failed.message();
    return nullptr;
  }
  std::string unix_program = program;
#ifdef _WIN32
  // Turns a Wine path such as "Z:/usr/sbin/apache2" into "/usr/sbin/apache2"; rfind at position 0
  // tests only the prefix.
  if (unix_program.rfind("Z:", 0) == 0) unix_program.erase(0, 2);
#endif
  const std::string& folder = server->unix_folder_;
  if (kind == WebServerKind::Apache) {
    // -X: one process in the foreground, which stops with the daemon.
    server->daemon_ =
        DaemonProcess::Start({unix_program, "-X", "-f", "{config}"}, ApacheConfig(folder), error);
  } else {
    server->daemon_ =
        DaemonProcess::Start({unix_program, "-D", "-f", "{config}"}, LighttpdConfig(folder), error);
  }
  // The log is read before returning: dropping `server` runs the destructor, which deletes the
  // folder and the log with it.
  if (server->daemon_ == nullptr) {
    if (error != nullptr) {
      *error += "; the server said: " + ReadWholeFile(LocalPath(folder) + "/error.log");
    }
    return nullptr;
  }
  return server;
}

WebServer::~WebServer() {
  // The servers are stopped before the folder is removed, so no running server is still writing
  // into it.
  nginx_.reset();
  daemon_.reset();
  if (!unix_folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(LocalPath(unix_folder_), ignored);
  }
}

std::string WebServer::Root() const {
  // Outside nginx, daemon_ is non-null here, because Start returns a server only after its daemon
  // started.
  return nginx_ ? nginx_->Root() : LocalPath(unix_folder_) + "/www";
}

std::string WebServer::Url(const std::string& path) const {
  return nginx_ ? nginx_->Url(path) : "http://127.0.0.1:" + daemon_->PortText() + path;
}

}  // namespace ov::testing
