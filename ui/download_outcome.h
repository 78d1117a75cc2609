// How one start of the download component ended, told in the installer's terms. The window's
// adapter gathers what the component shows after a start (the socket's last error, the reply
// code, the files on disk) and this one function decides the cause.
#pragma once

#include <cstdint>
#include <string>

#include "installer/file_downloader.h"

namespace ov {

struct StartFacts {
  std::string Raised;            // the component's error message, empty when it raised none
  bool Paused = false;           // the installer paused the transfer
  bool Connected = false;        // a connection to the server was made
  std::int32_t SocketError = 0;  // the socket's last error (Winsock numbering)
  std::int32_t ReplyCode = 0;    // the HTTP status line's code
  std::string ReplyText;         // its reason phrase; empty when no status line arrived
  bool FinalFile = false;        // the final file is there and no ".part" left
};

// `connect_seconds` and `read_seconds` are the time limits a time-out refers to.
DownloadResult ResultFromStart(const StartFacts& facts, int connect_seconds, int read_seconds);

}  // namespace ov
