// The encrypted byte path under a TLS plug-in: raw sends and receives on its socket's handle,
// past the socket's own counters and events (those see the plaintext). Every wait is bounded
// by the socket's SSLTimeout and cut short by its StopFlag, which is observed, never cleared:
// the socket consumes it after the plug-in gives up, and so reports the stop as its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ov {

class TTCPBlockSocket;

class TlsTransport {
 public:
  enum class Status : std::uint8_t { Ok, NotReady, Closed, TimedOut, Stopped, Failed };

  // The socket is not owned; it must be set before any transfer.
  explicit TlsTransport(TTCPBlockSocket* owner) : owner_(owner) {}

  // Starts the time budget of one bounded operation (a handshake, one record read, one send).
  void StartOperation();
  // Receives what arrives (at least one byte, at most `room`) at `into` and sets `got`; Closed
  // when the peer ended the stream. Without `wait` only what is there already is taken
  // (NotReady: nothing).
  Status Receive(char* into, std::size_t room, std::size_t& got, bool wait = true);
  // The same, appended to `into`.
  Status Receive(std::string& into, std::size_t most, bool wait = true);
  // Sends all `length` bytes.
  Status SendAll(const char* data, std::size_t length);

  // The text of a status other than Ok, as a failure reason.
  static const char* Describe(Status status);

 private:
  // True when the system already holds received bytes: a receive then cannot block, and the
  // readiness wait (a round trip through the server under Wine) is not needed.
  bool HasBytesWaiting();
  // Waits until the handle is readable (or writable) within the operation's budget.
  Status WaitReady(bool reading);
  // One select on the handle for reading (or writing) of at most `ms`: >0 ready, 0 not, <0 error.
  int SelectOnce(bool reading, std::int32_t ms);
  std::int32_t RemainingMs() const;

  TTCPBlockSocket* owner_;
  std::uint32_t started_ = 0;
  std::unique_ptr<char[]> scratch_;
  std::size_t scratch_size_ = 0;
};

}  // namespace ov
