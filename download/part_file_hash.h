// The SHA-256 of a part file, kept while the file is written, so that a finished download can
// be judged without reading it a second time: the bytes a resumed part file already holds are
// read once when it is opened, every byte written after them is fed as it goes, and a restart
// of the file starts the hash over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "crypto/sha256.h"
#include "crypto/sha256_digest.h"

namespace ov {

class Stream;

class PartFileHash {
 public:
  // Starts over with the first `size` bytes of `file`, read from its start in 256 KiB blocks;
  // the file's position is at `size` afterwards.
  void StartWith(Stream& file, std::int64_t size);
  // Starts over with nothing hashed.
  void Restart();
  void Add(const char* bytes, std::size_t count);
  // Bytes hashed since the last start.
  std::int64_t Bytes() const { return bytes_; }
  // Digest of the bytes hashed since the last start, and a fresh start; empty when the file's
  // bytes could not be read or the platform failed to hash.
  std::optional<crypto::Sha256Digest> Final();

 private:
  crypto::Sha256 hash_;
  std::int64_t bytes_ = 0;
  bool unreadable_ = false;
};

}  // namespace ov
