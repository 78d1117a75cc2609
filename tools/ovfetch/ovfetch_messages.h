// The English line ovfetch prints for a start that did not complete, by its cause.
#pragma once

#include <cstdint>
#include <string>

#include "download/downloader_types.h"

namespace ov::fetch {

// What the download's socket tells about the proxy it went through.
struct ProxyFacts {
  std::string name;                // "http://host:port" or "socks5://host:port"
  bool socks = false;              // a SOCKS 5 proxy, else an HTTP proxy
  bool credentials = false;        // a user name was sent
  std::int32_t tunnel_status = 0;  // the HTTP proxy's answer to CONNECT; 0: none read
  bool socks_greeted = false;      // the SOCKS 5 greeting (and authentication) succeeded
  std::int32_t socks_reply = 0;    // the SOCKS 5 reply code; -1: no valid reply
};

// "download of URL failed: connection refused", "... failed: the server answered 404 Not
// Found", ...; `ftp` picks the wording of a server reply.
std::string FailureMessage(const std::string& url, const TDownloadResult& result, bool ftp);
// The same for a download through a proxy: a proxy that cannot be reached, wants or refuses
// credentials, or refuses the connection to the server is named as the cause; any other cause
// is followed by `detail` (the TLS plug-in's reason, if any) and "(through the proxy NAME)".
std::string FailureMessage(const std::string& url, const TDownloadResult& result,
                           const ProxyFacts& proxy, const std::string& detail);
// A path with the platform's own separators.
std::string NativePath(std::string path);

}  // namespace ov::fetch
