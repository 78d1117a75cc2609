// ovfetch: one download through the download component, with a progress line on standard
// error. Exit status 0 and "saved" only when this run completed the file.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "download/downloader.h"
#include "download/http_downloader.h"
#include "download/part_file_ops.h"
#include "net/ansi.h"
#include "net/socket_interface.h"
#include "net/ssl_client.h"
#include "net/ssl_platform.h"
#include "net/tcp_block_socket.h"
#include "tools/ovfetch/ovfetch_messages.h"
#include "tools/ovfetch/ovfetch_options.h"
#include "tools/ovfetch/ovfetch_progress.h"
#include "tools/ovfetch/ovfetch_proxy.h"

namespace {

using ov::fetch::Options;
using ov::fetch::ProgressLine;
using ov::fetch::ProxyKind;
using ov::fetch::ProxyRoute;

// Size of the file at a UTF-8 path; 0 when it cannot be read.
std::uintmax_t FileSize(const std::string& utf8_path) {
  const std::filesystem::path path(std::u8string(utf8_path.begin(), utf8_path.end()));
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

std::string ArgumentText(const char* arg) {
#ifdef _WIN32
  return ov::AnsiToUtf8(arg);  // the C runtime hands arguments over in the ANSI code page
#else
  return arg;
#endif
}

bool IsFtpUrl(const std::string& url) {
  std::string scheme = url.substr(0, 6);
  for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return scheme == "ftp://";
}

void Configure(ov::TDownloader& downloader, const Options& options, const ProxyRoute& route,
               ProgressLine& progress) {
  downloader.SetProtocolo(IsFtpUrl(options.url) ? ov::protFTP : ov::protHTTP);
  downloader.SetProxy(ov::fetch::ComponentProxy(route));
  downloader.SetDownloadDest(options.folder);
  downloader.SetDownloadUrl(options.url);
  downloader.SetDownloadNomeArq(options.name);
  ov::TDownloaderFTP ftp;
  ftp.FtpHost = options.ftp_host;
  ftp.FtpPort = options.ftp_port;
  ftp.FtpUser = options.user;
  ftp.FtpPass = options.pass;
  downloader.SetFTP(ftp);
  if (options.sha256) {
    downloader.SetOnVerifyFile(
        [expected = *options.sha256](const std::string&, const ov::crypto::Sha256Digest& digest) {
          return digest == expected;
        });
  }
  if (options.quiet) return;
  // The events carry 32-bit counts; the engine's own counters are read for large files.
  downloader.SetOnHookMonitor([&downloader, &progress](ov::TBlockSocket&, std::int32_t,
                                                       std::int32_t, double speed, std::uint16_t,
                                                       std::uint16_t, std::uint16_t sec) {
    progress.Total(downloader.Engine().BytesToDownload());
    progress.Update(downloader.Engine().BytesDownloaded(), speed, sec);
  });
}

// "; N bytes kept in PART for a resume" when a part file stays.
std::string KeptPart(const std::string& part) {
  if (part.empty() || !ov::PathExists(part)) return {};
  return "; " + std::to_string(FileSize(part)) + " bytes kept in " + ov::fetch::NativePath(part) +
         " for a resume";
}

// The TLS plug-in of the last socket made: after a failed https download its failure text
// (a refused certificate, a handshake that failed) says why. It lives as long as the
// downloader that made the socket.
const ov::TCustomSSL* last_tls = nullptr;

std::unique_ptr<ov::TCustomSSL> CreateWatchedTls(ov::TTCPBlockSocket* owner) {
  std::unique_ptr<ov::TCustomSSL> plugin = ov::CreatePlatformSSL(owner);
  last_tls = plugin.get();
  return plugin;
}

std::string TlsFailureText() {
  return last_tls != nullptr && last_tls->LastError() != 0 ? ": " + last_tls->LastErrorDesc()
                                                           : std::string();
}

// Pins the CAs of a PEM file for every https connection of this run.
bool LoadCACertificates(const std::string& utf8_path) {
  std::ifstream in(std::filesystem::path(std::u8string(utf8_path.begin(), utf8_path.end())),
                   std::ios::binary);
  std::ostringstream pem;
  pem << in.rdbuf();
  if (!in || pem.str().find("-----BEGIN CERTIFICATE-----") == std::string::npos) return false;
  ov::DefaultCertCA = pem.str();
  return true;
}

// What the last HTTP socket of the download tells about the proxy it went through.
ov::fetch::ProxyFacts ProxyFactsOf(ov::TDownloader& downloader, const ProxyRoute& route) {
  ov::fetch::ProxyFacts facts;
  facts.name = route.Name();
  facts.socks = route.kind == ProxyKind::Socks5;
  facts.credentials = !route.user.empty();
  if (auto* http = dynamic_cast<ov::THTTPDownloader*>(&downloader.Engine())) {
    const ov::TTCPBlockSocket& sock = http->HTTPSend().Sock();
    facts.tunnel_status = sock.HTTPTunnelStatus();
    facts.socks_greeted = sock.UsingSocks();
    facts.socks_reply = sock.SocksLastError();
  }
  return facts;
}

// The failure line without its leading "ovfetch: "; `detail` follows the cause.
std::string Failure(ov::TDownloader& downloader, const Options& options, const ProxyRoute& route,
                    const std::string& detail) {
  const ov::TDownloadResult& result = downloader.LastResult();
  if (route.kind == ProxyKind::None) {
    return ov::fetch::FailureMessage(options.url, result, IsFtpUrl(options.url)) + detail;
  }
  return ov::fetch::FailureMessage(options.url, result, ProxyFactsOf(downloader, route), detail);
}

int Fetch(const Options& options, const ProxyRoute& route) {
  ov::SocketInterfaceGuard sockets;
  ov::TDownloader downloader;
  ProgressLine progress;
  Configure(downloader, options, route, progress);
  try {
    downloader.StartDownload();
  } catch (const std::exception&) {
    progress.Finish();
    const std::string part = downloader.Engine().FilePart();
    std::fprintf(stderr, "ovfetch: %s%s\n", Failure(downloader, options, route, "").c_str(),
                 KeptPart(part).c_str());
    return 1;
  }
  progress.Finish();
  const std::string part = downloader.Engine().FilePart();
  if (downloader.LastResult().Outcome == ov::TDownloadOutcome::Completed) {
    const std::string final_name =
        part.size() > 5 && part.ends_with(".part") ? part.substr(0, part.size() - 5) : part;
    if (!options.quiet) {
      std::fprintf(stderr, "ovfetch: saved %s\n", ov::fetch::NativePath(final_name).c_str());
    }
    return 0;
  }
  std::fprintf(stderr, "ovfetch: %s%s\n",
               Failure(downloader, options, route, TlsFailureText()).c_str(),
               KeptPart(part).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(ArgumentText(argv[i]));
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(ov::fetch::Usage(), stdout);
      std::fputs(ov::fetch::Help(), stdout);
      return 0;
    }
  }
  std::string error;
  const auto options = ov::fetch::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "ovfetch: %s\n%s", error.c_str(), ov::fetch::Usage());
    return 2;
  }
  if (!options->cacert.empty() && !LoadCACertificates(options->cacert)) {
    std::fprintf(stderr, "ovfetch: cannot read CA certificates from %s\n", options->cacert.c_str());
    return 2;
  }
  const std::optional<ProxyRoute> route =
      ov::fetch::ChooseProxy(*options, &ov::fetch::ProcessEnvironment, error);
  if (!route) {
    std::fprintf(stderr, "ovfetch: %s\n%s", error.c_str(), ov::fetch::Usage());
    return 2;
  }
  ov::DefaultSSLPlugin = &CreateWatchedTls;
  try {
    return Fetch(*options, *route);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "ovfetch: %s\n", failure.what());
    return 1;
  }
}
