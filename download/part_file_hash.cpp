/*
 * Keeps a running SHA-256 of a part file with the count of bytes fed. StartWith seeds it from the
 * file's existing bytes, Add feeds later writes, and Final returns the digest and resets.
 */
#include "download/part_file_hash.h"

#include <algorithm>
#include <memory>

#include "net/stream.h"

namespace ov {
namespace {

constexpr std::size_t kReadBlock = 256 * 1024;

}  // namespace

void PartFileHash::StartWith(Stream& file, std::int64_t size) {
  Restart();
  if (size <= 0) return;
  const auto block = std::make_unique<char[]>(kReadBlock);
  file.Seek(0);
  while (bytes_ < size) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(size - bytes_, static_cast<std::int64_t>(kReadBlock)));
    const std::size_t got = file.Read(block.get(), want);
    // A read that returns nothing before `size` bytes marks the hash unreadable, so Final gives no
    // digest rather than one of a shorter prefix.
    if (got == 0) {
      unreadable_ = true;
      break;
    }
    Add(block.get(), got);
  }
  file.Seek(size);
}

void PartFileHash::Restart() {
  hash_.Reset();
  bytes_ = 0;
  unreadable_ = false;
}

void PartFileHash::Add(const char* bytes, std::size_t count) {
  hash_.Update(bytes, count);
  bytes_ += static_cast<std::int64_t>(count);
}

std::optional<crypto::Sha256Digest> PartFileHash::Final() {
  std::optional<crypto::Sha256Digest> digest = hash_.Final();
  if (unreadable_) digest.reset();
  bytes_ = 0;
  unreadable_ = false;
  return digest;
}

}  // namespace ov
