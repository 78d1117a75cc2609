/*
 * Reads and writes whole small files, failing whenever a file is absent, too big or not completely
 * written. Private files go through POSIX open, so exclusivity and mode are set in the call that
 * creates them.
 */
#include "tools/ovsign/ovsign_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace ov::ovsign {

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > limit) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // An empty file inserts nothing, which sets failbit, so a failed copy only counts when bytes
  // were expected.
  if (!(content << in.rdbuf()) && size > 0) return std::nullopt;
  return content.str();
}

bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

bool CreatePrivateFile(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    ok = written > 0;
    if (ok) bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // close runs before ok is tested, so the descriptor is always released, and an error that close
  // reports also fails the call.
  return ::close(fd) == 0 && ok;
}

}  // namespace ov::ovsign
