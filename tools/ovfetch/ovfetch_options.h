// Command line of ovfetch:
//   ovfetch [--quiet] [--cacert FILE] [--sha256 HEX]
//           [--proxy [http://]HOST:PORT | --socks5 HOST:PORT] [--proxy-user U:P]
//           [--noproxy LIST] [--ftp HOST:PORT --user U --pass P] URL DEST-FOLDER [NAME]
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crypto/sha256_digest.h"

namespace ov::fetch {

struct Options {
  std::string url;
  std::string folder;
  std::string name;      // empty: taken from the URL (or the server) by the component
  std::string ftp_host;  // FTP server; from the URL when --ftp is not given
  std::string ftp_port;
  std::string user;
  std::string pass;
  std::string cacert;  // PEM file of the CAs https servers must chain to (else system trust)
  bool quiet = false;  // no progress line
  std::optional<crypto::Sha256Digest> sha256;  // the digest the final file must have
  // Given on the command line (else the environment decides; see ovfetch_proxy.h).
  std::optional<std::string> proxy;       // --proxy: an HTTP (or socks5://) proxy
  std::optional<std::string> socks5;      // --socks5: a SOCKS 5 proxy
  std::optional<std::string> proxy_user;  // --proxy-user U:P
  std::optional<std::string> noproxy;     // --noproxy: hosts that go direct
};

// nullopt with the reason in `error` when the arguments do not fit.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
const char* Usage();
// What each option does, for --help.
const char* Help();

}  // namespace ov::fetch
