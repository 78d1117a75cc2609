/*
 * Starts a real nginx for tests. Launch makes a private folder under /tmp, writes a configuration
 * for a single foreground process into it and hands the program over to DaemonProcess. Start and
 * StartTls differ only in what they pass to Launch. The server object owns the process and the
 * folder, and its destructor ends both in that order. Port, Url and AccessLog read the running
 * state back.
 */
#include "support/nginx_server.h"

#include <filesystem>
#include <random>
#include <sstream>

#include "support/proxy_servers.h"
#include "support/unix_files.h"

namespace ov::testing {
namespace {

std::string Config(const std::string& folder, const std::string& listen_options,
                   const std::string& extra) {
  std::ostringstream c;
  // The listen line keeps the literal text {port}, and Launch passes it on to DaemonProcess::Start
  // unchanged, together with the "{config}" argument. The access log format is the one that
  // AccessLog's callers rely on.
  c << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
    << "pid " << folder << "/nginx.pid;\n"
    << "error_log " << folder << "/error.log warn;\n"
    << "events { worker_connections 64; }\n"
    << "http {\n"
    << "  log_format requests '$connection $request';\n"
    << "  access_log " << folder << "/access.log requests;\n"
    << "  client_body_temp_path " << folder << "/tmp/body;\n"
    << "  proxy_temp_path " << folder << "/tmp/proxy;\n"
    << "  fastcgi_temp_path " << folder << "/tmp/fastcgi;\n"
    << "  uwsgi_temp_path " << folder << "/tmp/uwsgi;\n"
    << "  scgi_temp_path " << folder << "/tmp/scgi;\n"
    << "  default_type application/octet-stream;\n"
    << "  sendfile on;\n  keepalive_timeout 60;\n"
    << "  server {\n    listen 127.0.0.1:{port}" << listen_options << ";\n    root " << folder
    << "/www;\n"
    << extra << "\n  }\n}\n";
  return c.str();
}

}  // namespace

std::string NginxServer::ProgramName() {
#ifdef _WIN32
  // Under Wine the program is a Unix executable, so the name is a Unix path rather than a bare
  // name.
  return "/usr/sbin/nginx";  // checked by FindProgram as a path on Wine's Z: drive
#else
  return "nginx";
#endif
}

std::unique_ptr<NginxServer> NginxServer::Start(const std::string& nginx_path, std::string* error,
                                                const std::string& extra_server_lines) {
  return Launch(nginx_path, error, "", extra_server_lines);
}

std::unique_ptr<NginxServer> NginxServer::StartTls(const std::string& nginx_path,
                                                   const std::string& chain_file,
                                                   const std::string& key_file, std::string* error,
                                                   const std::string& extra_server_lines) {
  std::unique_ptr<NginxServer> server =
      Launch(nginx_path, error, " ssl",
             "ssl_certificate " + chain_file + ";\nssl_certificate_key " + key_file + ";\n" +
                 extra_server_lines);
  // tls_ is set only after a successful launch, and Url reads it.
  if (server) server->tls_ = true;
  return server;
}

std::unique_ptr<NginxServer> NginxServer::Launch(const std::string& nginx_path, std::string* error,
                                                 const std::string& listen_options,
                                                 const std::string& extra_server_lines) {
  std::random_device random;
  std::unique_ptr<NginxServer> server(new NginxServer());
  // Two draws from random_device give each server its own folder, so parallel tests do not share
  // files.
  server->unix_folder_ =
      "/tmp/ov-nginx-" + std::to_string(random()) + "-" + std::to_string(random());
  std::error_code failed;
  // Creating Root() also creates Folder() above it. The tmp folder holds the temp paths that the
  // configuration names.
  std::filesystem::create_directories(server->Root(), failed);
  if (!failed) std::filesystem::create_directories(server->Folder() + "/tmp", failed);
  if (failed) {
    if (error != nullptr) *error = "cannot create " + server->Folder() + ": " + failed.message();
    return nullptr;
  }
  std::string unix_program = nginx_path;
#ifdef _WIN32
  // nginx runs as a Unix program, so a Wine drive prefix is stripped. For example,
  // "Z:/usr/sbin/nginx" becomes "/usr/sbin/nginx".
  if (unix_program.rfind("Z:", 0) == 0) unix_program.erase(0, 2);
#endif
  const std::string& folder = server->unix_folder_;
  // "-e" sets the error log before nginx reads its configuration, so startup errors also end up in
  // the folder.
  server->daemon_ = DaemonProcess::Start(
      {unix_program, "-p", folder + "/", "-e", folder + "/error.log", "-c", "{config}"},
      Config(folder, listen_options, extra_server_lines), error);
  if (server->daemon_ == nullptr) {
    // The error log content is appended to the message DaemonProcess left, which explains why
    // nginx did not start.
    if (error != nullptr)
      *error += "; nginx said: " + ReadWholeFile(server->Folder() + "/error.log");
    return nullptr;
  }
  return server;
}

NginxServer::~NginxServer() {
  // The process is stopped before its folder is removed. Removal errors are ignored so the
  // destructor cannot throw.
  daemon_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(Folder(), ignored);
}

// daemon_ is set for every server that Start or StartTls return.
int NginxServer::Port() const { return daemon_->Port(); }

std::string NginxServer::Folder() const { return LocalPath(unix_folder_); }

std::string NginxServer::Url(const std::string& path) const {
  return (tls_ ? "https://localhost:" : "http://127.0.0.1:") + PortText() + path;
}

std::string NginxServer::AccessLog() const { return ReadWholeFile(Folder() + "/access.log"); }

}  // namespace ov::testing
