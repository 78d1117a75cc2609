// SHA-256 of bytes fed in pieces of any size, so that a file can be hashed while it is received.
// The platform computes it: BCrypt on Windows, OpenSSL's libcrypto elsewhere.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "crypto/sha256_digest.h"

namespace ov::crypto {

class Sha256 {
 public:
  Sha256();
  Sha256(Sha256&&) noexcept = default;  // the moved-from hash may only be assigned or destroyed
  Sha256& operator=(Sha256&&) noexcept = default;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const void* data, std::size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // Digest of everything fed since construction or the last Final or Reset; it then starts
  // over. Empty when the platform failed at any step: never a digest of part of the input.
  std::optional<Sha256Digest> Final();
  // Forgets everything fed so far.
  void Reset();

 private:
  struct State;  // the platform's hash object
  struct StateDeleter {
    void operator()(State* state) const;
  };
  std::unique_ptr<State, StateDeleter> state_;
};

// Digest of a whole byte string; empty only when the platform fails.
std::optional<Sha256Digest> Sha256Of(std::string_view bytes);

}  // namespace ov::crypto
