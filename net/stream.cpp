/*
 * Implements in-memory streams over a std::string with a position that may lie past the end, and
 * the helpers that read or write a byte count in a loop. Each helper keeps calling Read or Write
 * on whatever part is left until it is done or a call moves zero bytes.
 */
#include "net/stream.h"

#include <algorithm>
#include <cstring>

namespace ov {

Stream::~Stream() = default;

MemoryStream::MemoryStream(std::string data) : data_(std::move(data)) {}

std::int64_t MemoryStream::Size() const { return static_cast<std::int64_t>(data_.size()); }

std::int64_t MemoryStream::Position() const { return position_; }

// A negative position becomes 0; a position past the end is kept, and later reads return 0 there.
void MemoryStream::Seek(std::int64_t position) { position_ = std::max<std::int64_t>(position, 0); }

std::size_t MemoryStream::Read(void* buffer, std::size_t count) {
  if (position_ >= Size()) return 0;
  const auto start = static_cast<std::size_t>(position_);
  // With 10 bytes, position 7 and count 5: n is 3 and the position ends at 10.
  const std::size_t n = std::min(count, data_.size() - start);
  if (n > 0) std::memcpy(buffer, data_.data() + start, n);
  position_ += static_cast<std::int64_t>(n);
  return n;
}

std::size_t MemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  const auto start = static_cast<std::size_t>(position_);
  // With 10 bytes, writing 3 at position 12 resizes to 15, and bytes 10 and 11 become zeros.
  if (data_.size() < start + count) data_.resize(start + count);  // a gap reads as zeros
  std::memcpy(data_.data() + start, buffer, count);
  position_ += static_cast<std::int64_t>(count);
  return count;
}

void MemoryStream::SetSize(std::int64_t size) {
  data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  // A position past the new end moves back to it: size 4 with position 9 leaves position 4.
  position_ = std::min(position_, Size());
}

const std::string& MemoryStream::Data() const { return data_; }

std::string& MemoryStream::Data() { return data_; }

void MemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void FileStream::KeepWriteError(std::int32_t system_code) {
  write_error_.What = WriteErrorKind(system_code);
  write_error_.Code = system_code;
}

std::string ReadBytesFromStream(Stream& s, std::size_t count) {
  // The full count is allocated up front; the caller sets the limit.
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    const std::size_t n = s.Read(bytes.data() + got, count - got);
    if (n == 0) break;
    got += n;
  }
  // Trims to what arrived: asking for 100 from a stream holding 60 gives 60 bytes.
  bytes.resize(got);
  return bytes;
}

void WriteBytesToStream(Stream& s, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t n = s.Write(bytes.data() + done, bytes.size() - done);
    // A write that stores nothing ends the loop, so fewer bytes than asked may be stored, and no
    // count is returned.
    if (n == 0) break;
    done += n;
  }
}

}  // namespace ov
