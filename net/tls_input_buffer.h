// Encrypted bytes taken off the socket and not yet decrypted, held in one growing block so
// that a receive lands in place and a record is decrypted where it lies: the bytes in front of
// Data() (records already decrypted in place) stay untouched until the next Space().
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

namespace ov {

class TlsInputBuffer {
 public:
  char* Data() { return block_.get() + begin_; }
  std::size_t Size() const { return end_ - begin_; }
  bool Empty() const { return begin_ == end_; }

  // Room for at least `room` more bytes after the held ones; the held bytes move to the front
  // first, so anything in front of Data() is overwritten.
  char* Space(std::size_t room) {
    const std::size_t held = Size();
    if (begin_ > 0) {
      std::memmove(block_.get(), block_.get() + begin_, held);
      begin_ = 0;
      end_ = held;
    }
    if (capacity_ - end_ < room) {
      auto bigger = std::make_unique_for_overwrite<char[]>(held + room);
      if (held > 0) std::memcpy(bigger.get(), block_.get(), held);
      block_ = std::move(bigger);
      capacity_ = held + room;
    }
    return block_.get() + end_;
  }
  // Adds the `count` bytes just written at Space().
  void Commit(std::size_t count) { end_ += count; }
  // Drops `count` bytes from the front (decrypted ones).
  void Consume(std::size_t count) {
    begin_ += count < Size() ? count : Size();
    if (begin_ == end_) begin_ = end_ = 0;
  }
  void Clear() { begin_ = end_ = 0; }

 private:
  std::unique_ptr<char[]> block_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace ov
