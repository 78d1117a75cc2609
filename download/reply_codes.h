// The server replies the download engine acts on, by name.
#pragma once

#include <cstdint>

namespace ov::reply {

// FTP: the data connection is open (or about to open) and the file is coming.
inline constexpr std::int32_t kFtpDataAlreadyOpen = 125;
inline constexpr std::int32_t kFtpFileStatusOk = 150;
// FTP: the data connection closed after a transfer the server thinks complete.
inline constexpr std::int32_t kFtpTransferComplete = 226;

inline constexpr std::int32_t kHttpOk = 200;
inline constexpr std::int32_t kHttpPartialContent = 206;
inline constexpr std::int32_t kHttpRangeNotSatisfiable = 416;

// HTTP answers that name another address for the same resource.
constexpr bool IsHttpRedirect(std::int32_t code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

}  // namespace ov::reply
