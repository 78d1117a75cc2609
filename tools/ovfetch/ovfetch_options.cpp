/*
 * Parses ovfetch's command line into Options and holds its usage and help texts. ParseOptions
 * walks the arguments once, consuming the value after each option that takes one and collecting
 * the rest as positional. It then checks counts and conflicts and fills the FTP server and logon
 * defaults from the URL. Proxy strings are only stored here; ChooseProxy reads them later.
 */
#include "tools/ovfetch/ovfetch_options.h"

#include "net/codec.h"
#include "net/text_utils.h"

namespace ov::fetch {
namespace {

// ASCII lower-casing lets "HTTPS" pass too; the bare scheme, without "://", is compared.
bool IsHttpScheme(std::string scheme) {
  for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return scheme == "http" || scheme == "https";
}

}  // namespace

const char* Usage() {
  return "usage: ovfetch [--quiet] [--cacert FILE] [--sha256 HEX]\n"
         "               [--proxy [http://]HOST:PORT | --socks5 HOST:PORT] [--proxy-user U:P]\n"
         "               [--noproxy LIST] [--ftp HOST:PORT --user U --pass P]\n"
         "               URL DEST-FOLDER [NAME]\n";
}

const char* Help() {
  return "\n"
         "Downloads URL (http://, https:// or ftp://) into DEST-FOLDER through NAME.part,\n"
         "resuming a part file left by an earlier run, and gives it its final name (NAME, else\n"
         "the URL's last segment) only when every byte arrived. Over https:// the server's\n"
         "certificate chain and name are always checked, against the system's trusted roots.\n"
         "\n"
         "  --quiet           no progress line\n"
         "  --cacert FILE     trust only the CA certificates in FILE (PEM) for https://,\n"
         "                    instead of the system's trusted roots\n"
         "  --sha256 HEX      fail unless the file's SHA-256 is HEX (64 hexadecimal digits),\n"
         "                    computed while it arrives; a whole file with another digest\n"
         "                    is deleted and does not get the final name\n"
         "  --proxy [http://][USER:PASSWORD@]HOST[:PORT]\n"
         "                    send http:// and https:// downloads through this HTTP proxy\n"
         "                    (https through CONNECT; the server's certificate is still\n"
         "                    checked); socks5://HOST:PORT names a SOCKS 5 proxy instead;\n"
         "                    the port is 1080 when not given\n"
         "  --socks5 HOST[:PORT]\n"
         "                    send http:// and https:// downloads through this SOCKS 5\n"
         "                    proxy; host names are resolved by the proxy\n"
         "  --proxy-user U:P  user name and password for the proxy (HTTP: Basic\n"
         "                    Proxy-Authorization; SOCKS 5: RFC 1929); never printed\n"
         "  --noproxy LIST    hosts that go direct, as no_proxy below\n"
         "  --ftp HOST:PORT   FTP server to use instead of the URL's host\n"
         "  --user U          FTP user (anonymous when not given)\n"
         "  --pass P          FTP password\n"
         "  --help            this text\n"
         "\n"
         "Without --proxy or --socks5, the environment is read as curl reads it: http_proxy\n"
         "(lower case only) for http:// URLs, https_proxy or HTTPS_PROXY for https:// URLs,\n"
         "each [http://|socks5://][USER:PASSWORD@]HOST[:PORT]. no_proxy or NO_PROXY (or\n"
         "--noproxy, which wins) lists hosts that go direct even past --proxy: names or\n"
         "domain suffixes separated by commas (\"example.com\" also covers\n"
         "\"www.example.com\"), or \"*\" for every host. ftp:// downloads never use a proxy.\n"
         "\n"
         "Exit status: 0 when this run completed the file, 1 when the download failed (the\n"
         "reason is printed), 2 for a wrong command line.\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool takes_value = arg == "--ftp" || arg == "--user" || arg == "--pass" ||
                             arg == "--cacert" || arg == "--sha256" || arg == "--proxy" ||
                             arg == "--socks5" || arg == "--proxy-user" || arg == "--noproxy";
    // Checked before any value is consumed, so a trailing "--user" is reported instead of reading
    // past the end.
    if (takes_value && i + 1 >= args.size()) {
      error = arg + " needs a value";
      return std::nullopt;
    }
    // The last colon splits host and port, so "[::1]:2121" gives host "::1" and port "2121";
    // without a colon the port is "21".
    if (arg == "--ftp") {
      const std::string value = args[++i];
      const std::size_t colon = value.rfind(':');
      options.ftp_host = colon == std::string::npos ? value : value.substr(0, colon);
      options.ftp_port = colon == std::string::npos ? "21" : value.substr(colon + 1);
      if (options.ftp_host.size() > 1 && options.ftp_host.front() == '[') {
        options.ftp_host = options.ftp_host.substr(1, options.ftp_host.size() - 2);
      }
    } else if (arg == "--user") {
      options.user = args[++i];
    } else if (arg == "--pass") {
      options.pass = args[++i];
    } else if (arg == "--cacert") {
      options.cacert = args[++i];
    } else if (arg == "--sha256") {
      // A value that DigestFromHex does not accept ends parsing at once.
      options.sha256 = crypto::DigestFromHex(args[++i]);
      if (!options.sha256) {
        error = "--sha256 needs 64 hexadecimal digits";
        return std::nullopt;
      }
    } else if (arg == "--proxy") {
      options.proxy = args[++i];
    } else if (arg == "--socks5") {
      options.socks5 = args[++i];
    } else if (arg == "--proxy-user") {
      options.proxy_user = args[++i];
    } else if (arg == "--noproxy") {
      options.noproxy = args[++i];
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg.rfind("--", 0) == 0) {
      error = "unknown option " + arg;
      return std::nullopt;
    } else {
      positional.push_back(arg);
    }
  }
  // URL and DEST-FOLDER are required and NAME is optional, so two or three positionals; a repeated
  // option simply overwrites the earlier value.
  if (positional.size() < 2 || positional.size() > 3) {
    error = "expected URL, DEST-FOLDER and an optional NAME";
    return std::nullopt;
  }
  if (options.proxy && options.socks5) {
    error = "give either --proxy or --socks5, not both";
    return std::nullopt;
  }
  options.url = positional[0];
  options.folder = positional[1];
  if (positional.size() == 3) options.name = positional[2];
  const UrlParts parts = SplitUrl(options.url);
  if ((options.proxy || options.socks5) && !IsHttpScheme(parts.Prot)) {
    error = "--proxy and --socks5 work for http:// and https:// URLs only";
    return std::nullopt;
  }
  // Without --ftp, the FTP server is the URL's own host and port.
  if (options.ftp_host.empty()) {
    options.ftp_host = parts.Host;
    options.ftp_port = parts.Port;
  }
  // The URL's user when none is given, else an anonymous logon.
  if (options.user.empty()) {
    // The password is filled only when --pass is also missing: from the URL when it had a user,
    // else "ovfetch@". A --user given without --pass keeps an empty password.
    options.user = parts.User.empty() ? "anonymous" : DecodePercentEscapes(parts.User);
    if (options.pass.empty()) {
      options.pass = parts.User.empty() ? "ovfetch@" : DecodePercentEscapes(parts.Pass);
    }
  }
  return options;
}

}  // namespace ov::fetch
