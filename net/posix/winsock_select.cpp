// select over the 64-entry socket sets with Winsock semantics, carried out with poll so that any
// descriptor number works.
#include <algorithm>
#include <climits>
#include <vector>

#include "net/posix/winsock_adapters.h"

namespace ov::posix {
namespace {

// Indexes both Watched::in and the sets array, in read, write, except order.
enum SetKind { kRead, kWrite, kExcept };

// One entry per distinct socket. in[k] tells whether the socket was listed in set k, and fd is its
// int form for poll.
struct Watched {
  int fd;
  TSocket socket;
  bool in[3];
};

// A null set counts as empty. fd_count is capped at kFdSetSize so that a larger count never reads
// past fd_array.
std::uint32_t Count(const TFDSet* set) { return set ? std::min(set->fd_count, kFdSetSize) : 0; }

// Each socket once, with the sets it was asked about; false when one is no descriptor.
bool Collect(TFDSet* const (&sets)[3], std::vector<Watched>& watched) {
  // Duplicates within or across sets merge into one entry. A socket listed in both the read and
  // write sets gives one entry with in[kRead] and in[kWrite] set, and entries keep the order in
  // which they first appear.
  for (int kind = 0; kind < 3; ++kind) {
    for (std::uint32_t i = 0; i < Count(sets[kind]); ++i) {
      const TSocket socket = sets[kind]->fd_array[i];
      if (socket > static_cast<TSocket>(INT_MAX)) return false;
      Watched* found = nullptr;
      for (Watched& w : watched) {
        if (w.socket == socket) found = &w;
      }
      if (!found) {
        watched.push_back(Watched{static_cast<int>(socket), socket, {false, false, false}});
        found = &watched.back();
      }
      found->in[kind] = true;
    }
  }
  return true;
}

// Milliseconds for poll: -1 waits without limit; false for a negative time.
bool PollTimeout(const TTimeVal* timeout, int& ms) {
  if (!timeout) {
    ms = -1;
    return true;
  }
  if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return false;
  // Microseconds round up to whole milliseconds and the total is capped at INT_MAX. For example,
  // {0, 1500} gives 2 and {1, 0} gives 1000.
  const long long total =
      static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
  ms = total > INT_MAX ? INT_MAX : static_cast<int>(total);
  return true;
}

// Winsock's readiness: readable includes a closed or failed connection; a failed connect
// shows in the exception set, not as writable.
bool Ready(SetKind kind, short revents) {
  switch (kind) {
    case kRead:
      return revents & (POLLIN | POLLHUP | POLLERR);
    case kWrite:
      return (revents & POLLOUT) && !(revents & POLLERR);
    case kExcept:
      return revents & (POLLPRI | POLLERR);
  }
  return false;
}

int Fail(int code) {
  SetLastWinsockError(code);
  return ws::kSocketError;
}

}  // namespace

// nfds is ignored. The sets are collected, one pollfd is built per distinct socket, poll waits,
// and the sets are then rewritten in place.
int Select(int, TFDSet* read, TFDSet* write, TFDSet* except, const TTimeVal* timeout) {
  TFDSet* const sets[3] = {read, write, except};
  std::vector<Watched> watched;
  if (!Collect(sets, watched)) return Fail(ws::kWsaENotSock);
  // With every set null or empty, the call fails with kWsaEInval instead of just waiting.
  if (watched.empty()) return Fail(ws::kWsaEInval);
  int ms = 0;
  if (!PollTimeout(timeout, ms)) return Fail(ws::kWsaEInval);
  std::vector<pollfd> fds;
  for (const Watched& w : watched) {
    const short events = static_cast<short>(
        (w.in[kRead] ? POLLIN : 0) | (w.in[kWrite] ? POLLOUT : 0) | (w.in[kExcept] ? POLLPRI : 0));
    fds.push_back(pollfd{w.fd, events, 0});
  }
  // Libc().poll must have been loaded; kAdapters offers select only when it was.
  if (Libc().poll(fds.data(), fds.size(), ms) < 0) return FailFromErrno();
  for (const pollfd& p : fds) {
    // One invalid descriptor fails the whole call and leaves every set unchanged.
    if (p.revents & POLLNVAL) return Fail(ws::kWsaENotSock);
  }
  int total = 0;
  for (int kind = 0; kind < 3; ++kind) {
    if (!sets[kind]) continue;
    std::uint32_t kept = 0;
    for (std::size_t i = 0; i < watched.size(); ++i) {
      // Each set is compacted to its ready sockets in first-appearance order. A socket ready in
      // two sets adds 2 to the total.
      if (watched[i].in[kind] && Ready(static_cast<SetKind>(kind), fds[i].revents)) {
        sets[kind]->fd_array[kept++] = watched[i].socket;
      }
    }
    sets[kind]->fd_count = kept;
    total += static_cast<int>(kept);
  }
  return total;
}

int Poll(TPollFd* fds, std::uint32_t count, int timeout) {
  // A null array or a count of 0 fails with kWsaEInval without calling poll.
  if (fds == nullptr || count == 0) return Fail(ws::kWsaEInval);
  std::vector<pollfd> polled;
  for (std::uint32_t i = 0; i < count; ++i) {
    // A handle too wide for a descriptor fails the whole call with not-a-socket before anything is
    // polled.
    if (fds[i].fd > static_cast<TSocket>(INT_MAX)) return Fail(ws::kWsaENotSock);
    // Winsock reports the peer's orderly close as a hang-up; here that is POLLRDHUP.
    const short events =
        static_cast<short>((fds[i].events & ws::kPollRdNorm ? POLLIN | POLLRDHUP : 0) |
                           (fds[i].events & ws::kPollWrNorm ? POLLOUT : 0));
    polled.push_back(pollfd{static_cast<int>(fds[i].fd), events, 0});
  }
  // Any negative timeout becomes -1, which makes poll wait without limit.
  const int ready = Libc().poll(polled.data(), polled.size(), timeout < 0 ? -1 : timeout);
  if (ready < 0) return FailFromErrno();
  for (std::uint32_t i = 0; i < count; ++i) {
    const short r = polled[i].revents;
    fds[i].revents = static_cast<std::int16_t>(
        (r & POLLIN ? ws::kPollRdNorm : 0) | (r & POLLOUT ? ws::kPollWrNorm : 0) |
        (r & POLLERR ? ws::kPollErr : 0) | (r & (POLLHUP | POLLRDHUP) ? ws::kPollHup : 0) |
        (r & POLLNVAL ? ws::kPollNval : 0));
  }
  return ready;
}

// Linear search of the capped count; the set is never written.
int FdIsSet(TSocket socket, TFDSet* set) {
  for (std::uint32_t i = 0; i < Count(set); ++i) {
    if (set->fd_array[i] == socket) return 1;
  }
  return 0;
}

}  // namespace ov::posix
