#include "tools/ovfetch/ovfetch_options.h"

#include "net/codec.h"
#include "net/text_utils.h"

namespace ov::fetch {

const char* Usage() {
  return "usage: ovfetch [--quiet] [--cacert FILE] [--sha256 HEX]\n"
         "               [--ftp HOST:PORT --user U --pass P] URL DEST-FOLDER [NAME]\n";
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
         "  --ftp HOST:PORT   FTP server to use instead of the URL's host\n"
         "  --user U          FTP user (anonymous when not given)\n"
         "  --pass P          FTP password\n"
         "  --help            this text\n"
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
                             arg == "--cacert" || arg == "--sha256";
    if (takes_value && i + 1 >= args.size()) {
      error = arg + " needs a value";
      return std::nullopt;
    }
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
      options.sha256 = crypto::DigestFromHex(args[++i]);
      if (!options.sha256) {
        error = "--sha256 needs 64 hexadecimal digits";
        return std::nullopt;
      }
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg.rfind("--", 0) == 0) {
      error = "unknown option " + arg;
      return std::nullopt;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() < 2 || positional.size() > 3) {
    error = "expected URL, DEST-FOLDER and an optional NAME";
    return std::nullopt;
  }
  options.url = positional[0];
  options.folder = positional[1];
  if (positional.size() == 3) options.name = positional[2];
  const UrlParts parts = SplitUrl(options.url);
  if (options.ftp_host.empty()) {
    options.ftp_host = parts.Host;
    options.ftp_port = parts.Port;
  }
  // The URL's user when none is given, else an anonymous logon.
  if (options.user.empty()) {
    options.user = parts.User.empty() ? "anonymous" : DecodePercentEscapes(parts.User);
    if (options.pass.empty()) {
      options.pass = parts.User.empty() ? "ovfetch@" : DecodePercentEscapes(parts.Pass);
    }
  }
  return options;
}

}  // namespace ov::fetch
