// SHA-256 through OpenSSL's EVP digest interface.
#include <openssl/evp.h>

#include "crypto/sha256.h"

namespace ov::crypto {

// Wraps one EVP digest context; ok stays false once any step has failed, so Final can report a
// failure from any earlier step.
struct Sha256::State {
  // If EVP_MD_CTX_new returns null, Start leaves ok false and every later call just returns empty.
  State() : context(EVP_MD_CTX_new()) { Start(); }
  ~State() { EVP_MD_CTX_free(context); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  void Start() {
    ok = context != nullptr && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
  }

  EVP_MD_CTX* context;
  bool ok = false;
};

Sha256::Sha256() : state_(new State) {}
void Sha256::StateDeleter::operator()(State* state) const { delete state; }

void Sha256::Update(const void* data, std::size_t size) {
  // Once ok is false, later data is skipped; an empty update is skipped without calling OpenSSL.
  if (state_->ok && size > 0) state_->ok = EVP_DigestUpdate(state_->context, data, size) == 1;
}

std::optional<Sha256Digest> Sha256::Final() {
  Sha256Digest digest{};
  unsigned int length = 0;
  const bool done = state_->ok &&
                    EVP_DigestFinal_ex(state_->context, digest.data(), &length) == 1 &&
                    length == digest.size();
  // Restarting even after a failure lets the same object hash a new message, since the previous
  // one has been finalized.
  state_->Start();
  if (!done) return std::nullopt;
  return digest;
}

// Discards any input given so far.
void Sha256::Reset() { state_->Start(); }

}  // namespace ov::crypto
