#include "net/tls_transport.h"

#include <algorithm>

#include "net/socket_binding.h"
#include "net/tcp_block_socket.h"
#include "net/time_utils.h"

namespace ov {
namespace {

// Waits are sliced so that a StopFlag raised from another thread ends them promptly.
constexpr std::int32_t kStopCheckMs = 50;
// A blocking send of more than the socket can take at once could outlast the budget.
constexpr std::size_t kSendPiece = 32 * 1024;

}  // namespace

void TlsTransport::StartOperation() { started_ = MillisecondTick(); }

std::int32_t TlsTransport::RemainingMs() const {
  const std::uint32_t now = MillisecondTick();
  // The socket's whole-operation limits (a response head's deadline, a progress watch) bound
  // the waits for records too: a peer dripping a record byte by byte keeps each wait alive.
  const std::int32_t operation = owner_->Limits().RemainingMs(now);
  const std::int32_t budget = owner_->SSLTimeout;
  if (budget < 0) return std::min(operation, kStopCheckMs);  // no limit: slices for ever
  const auto spent = static_cast<std::int64_t>(TickDifference(started_, now));
  const auto left = std::max<std::int64_t>(budget - spent, 0);
  return static_cast<std::int32_t>(std::min<std::int64_t>(left, operation));
}

TlsTransport::Status TlsTransport::WaitReady(bool reading) {
  for (;;) {
    if (owner_->StopFlag) return Status::Stopped;
    const std::int32_t remaining = RemainingMs();
    if (remaining <= 0) return Status::TimedOut;
    const int r = SelectOnce(reading, std::min(remaining, kStopCheckMs));
    if (r < 0) return Status::Failed;
    if (r > 0) return Status::Ok;
  }
}

int TlsTransport::SelectOnce(bool reading, std::int32_t ms) {
  TFDSet set;
  FdSetZero(set);
  FdSetAdd(owner_->Socket(), set);
  TTimeVal limit{ms / 1000, (ms % 1000) * 1000};
  return Entries().select(static_cast<int>(owner_->Socket() + 1), reading ? &set : nullptr,
                          reading ? nullptr : &set, nullptr, &limit);
}

bool TlsTransport::HasBytesWaiting() {
  std::uint32_t count = 0;
  return Entries().ioctlsocket(owner_->Socket(), ws::kFionRead, &count) == 0 && count > 0;
}

TlsTransport::Status TlsTransport::Receive(char* into, std::size_t room, std::size_t& got,
                                           bool wait) {
  got = 0;
  if (!HasBytesWaiting()) {
    if (!wait && SelectOnce(true, 0) <= 0) return Status::NotReady;
    const Status ready = wait ? WaitReady(true) : Status::Ok;
    if (ready != Status::Ok) return ready;
  } else if (wait) {
    // No wait needed, but the stop and the time limits hold as if there had been one: a peer
    // dripping bytes always has one waiting.
    if (owner_->StopFlag) return Status::Stopped;
    if (RemainingMs() <= 0) return Status::TimedOut;
  }
  const int most = static_cast<int>(std::min<std::size_t>(room, 0x7FFFFFFF));
  const int r = SockRecv(owner_->Socket(), into, most, 0);
  if (r == 0) return Status::Closed;
  if (r < 0) return Status::Failed;
  got = static_cast<std::size_t>(r);
  return Status::Ok;
}

TlsTransport::Status TlsTransport::Receive(std::string& into, std::size_t most, bool wait) {
  // Received into scratch space first: growing `into` by `most` would clear all of it each time.
  if (scratch_size_ < most) {
    scratch_ = std::make_unique_for_overwrite<char[]>(most);
    scratch_size_ = most;
  }
  std::size_t got = 0;
  const Status status = Receive(scratch_.get(), most, got, wait);
  into.append(scratch_.get(), got);
  return status;
}

TlsTransport::Status TlsTransport::SendAll(const char* data, std::size_t length) {
  while (length > 0) {
    const Status ready = WaitReady(false);
    if (ready != Status::Ok) return ready;
    const int chunk = static_cast<int>(std::min<std::size_t>(length, kSendPiece));
    const int r = SockSend(owner_->Socket(), data, chunk, 0);
    if (r <= 0) return Status::Failed;
    data += r;
    length -= static_cast<std::size_t>(r);
  }
  return Status::Ok;
}

const char* TlsTransport::Describe(Status status) {
  switch (status) {
    case Status::Ok:
      return "ok";
    case Status::NotReady:
      return "no data yet";
    case Status::Closed:
      return "connection closed by the server";
    case Status::TimedOut:
      return "timed out";
    case Status::Stopped:
      return "stopped";
    case Status::Failed:
      break;
  }
  return "connection error";
}

}  // namespace ov
