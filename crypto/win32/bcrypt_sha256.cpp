// SHA-256 through BCrypt's hash objects (the object buffer is ours, as Vista requires).
#include <windows.h>

#include <bcrypt.h>

#include <vector>

#include "crypto/sha256.h"

namespace ov::crypto {

// Owns the provider, the hash handle and the buffer for the hash object. `ok` turns false at the
// first BCrypt call that fails and stays false until Start succeeds, so Update skips work and
// Final returns nothing.
struct Sha256::State {
  State() {
    ok = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0;
    DWORD object_size = 0;
    ULONG written = 0;
    ok = ok &&
         BCryptGetProperty(algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&object_size),
                           sizeof object_size, &written, 0) == 0;
    // The buffer is sized to the object length the provider reports and is handed to
    // BCryptCreateHash in Start.
    if (ok) object.resize(object_size);
    Start();
  }
  ~State() {
    CloseHash();
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  void CloseHash() {
    if (hash != nullptr) BCryptDestroyHash(hash);
    hash = nullptr;
  }
  // Destroys any current hash and creates a fresh one in the same buffer. Both Final and Reset
  // come here, which lets one Sha256 hash several inputs in turn.
  void Start() {
    CloseHash();
    ok = algorithm != nullptr && !object.empty() &&
         BCryptCreateHash(algorithm, &hash, object.data(), static_cast<ULONG>(object.size()),
                          nullptr, 0, 0) == 0;
  }

  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::vector<UCHAR> object;
  bool ok = false;
};

Sha256::Sha256() : state_(new State) {}
void Sha256::StateDeleter::operator()(State* state) const { delete state; }

void Sha256::Update(const void* data, std::size_t size) {
  // BCrypt takes at most a ULONG's worth at a time.
  auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));
  while (state_->ok && size > 0) {
    // Feeds pieces of at most 0x40000000 bytes: a size of 0x50000000 goes as 0x40000000, then
    // 0x10000000.
    const ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
    state_->ok = BCryptHashData(state_->hash, bytes, piece, 0) == 0;
    bytes += piece;
    size -= piece;
  }
}

std::optional<Sha256Digest> Sha256::Final() {
  Sha256Digest digest{};
  const bool done = state_->ok && BCryptFinishHash(state_->hash, digest.data(),
                                                   static_cast<ULONG>(digest.size()), 0) == 0;
  // Restarts even when finishing failed, so the next input never begins from a broken hash.
  state_->Start();
  if (!done) return std::nullopt;
  return digest;
}

void Sha256::Reset() { state_->Start(); }

}  // namespace ov::crypto
