// How one start of the download component ended, told in the installer's terms. The component
// records the outcome of each start and its cause; the window's adapter adds what only it knows
// (whether it paused the transfer, whether a connection was made, the component's own message)
// and this one function turns that into the installer's result.
#pragma once

#include <cstdint>
#include <string>

#include "download/downloader_types.h"
#include "installer/file_downloader.h"
#include "platform/proxy_settings.h"

namespace ov {

struct StartFacts {
  TDownloadResult Last;    // what the component recorded of the start
  std::string Raised;      // the component's error message, empty when it raised none
  bool Paused = false;     // the installer paused the transfer
  bool Connected = false;  // a connection to the server was made
};

// `connect_seconds` and `read_seconds` are the time limits a time-out refers to.
DownloadResult ResultFromStart(const StartFacts& facts, int connect_seconds, int read_seconds);

// The result of a download that went through `proxy`: a proxy that could not be reached (no
// connection was made: its name unknown, refused, no route, no answer) or that asked for
// credentials (407) is named in the result's Detail, as a cause no new attempt cures; any
// other result stays as it is.
DownloadResult BlameProxy(DownloadResult result, const ProxyAddress& proxy, bool connected);

}  // namespace ov
