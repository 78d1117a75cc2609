/*
 * Plays a scripted loopback peer over TCP or UDP so tests can drive a client against exact byte
 * exchanges. The builder methods only queue steps, which are lambdas over Impl. Start runs them in
 * order on one thread, and the first step that returns false, or a stop, ends the script. The
 * thread writes received bytes, datagrams, failures and the connection count under the mutex, and
 * the test reads them through the accessors after WaitDone. Steps must be added before Start.
 * UnansweredListener fills a listener's backlog so that further connection attempts get no answer.
 */
#include "support/scripted_peer.h"

#include "support/raw_socket.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace ov::testing {
namespace {

using namespace rawnet;

// Loopback address record for `host` ("127.0.0.1" or "::1") and `port`.
sockaddr_storage MakeAddress(const std::string& host, int port, SockLen& length) {
  sockaddr_storage storage{};
  if (host.find(':') != std::string::npos) {
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&storage);
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(static_cast<unsigned short>(port));
    inet_pton(AF_INET6, host.c_str(), &a6->sin6_addr);
    length = sizeof(sockaddr_in6);
  } else {
    auto* a4 = reinterpret_cast<sockaddr_in*>(&storage);
    a4->sin_family = AF_INET;
    a4->sin_port = htons(static_cast<unsigned short>(port));
    inet_pton(AF_INET, host.c_str(), &a4->sin_addr);
    length = sizeof(sockaddr_in);
  }
  return storage;
}

// After a bind to port 0, this reads back the port the system chose.
int BoundPort(RawSocket s) {
  sockaddr_storage storage{};
  SockLen length = sizeof(storage);
  getsockname(s, reinterpret_cast<sockaddr*>(&storage), &length);
  if (storage.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
  }
  return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

// A socket of `type` bound to `host` on a free port.
RawHandle BindLoopback(const std::string& host, int type, int& port) {
  SockLen length = 0;
  // Port 0 lets the system pick a free port, which BoundPort then reports through `port`.
  sockaddr_storage address = MakeAddress(host, 0, length);
  RawHandle handle(::socket(address.ss_family, type, 0));
  if (!handle.Valid()) throw std::runtime_error("scripted peer: socket() failed");
  if (::bind(handle.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0) {
    throw std::runtime_error("scripted peer: cannot bind " + host);
  }
  port = BoundPort(handle.Get());
  return handle;
}

// Waits until `s` is readable (or writable); false after `ms` or when `stop` is set.
bool WaitReady(RawSocket s, bool write, int ms, const std::atomic<bool>& stop) {
  // select runs in 20 ms slices so a stop is seen within about one slice. The deadline is checked
  // only after an idle slice, so a 10000 ms limit means up to about 500 slices. A select error
  // returns false, and the caller records the failure.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stop) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval slice{0, 20000};
    int r = ::select(static_cast<int>(s) + 1, write ? nullptr : &set, write ? &set : nullptr,
                     nullptr, &slice);
    if (r > 0) return true;
    if (r < 0) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
  return false;
}

}  // namespace

// Holds the socket and the step list that the script thread uses, plus the results it shares with
// the test under the mutex.
struct ScriptedPeer::Impl {
  using Step = std::function<bool(Impl&)>;

  // Declared first so it is destroyed last, after both socket handles have closed.
  NetUser net;
  ScriptedPeer::Protocol protocol;
  RawHandle listener;  // the TCP listener or the UDP socket
  RawHandle connection;
  // Filled by each received datagram. A UDP Send replies to this sender.
  sockaddr_storage last_sender{};
  SockLen last_sender_length = 0;
  std::vector<Step> steps;
  // Applies to each single wait, not to a whole step. It changes only when the script reaches a
  // StepLimit step.
  int step_limit_ms = 10000;
  std::atomic<bool> stop{false};
  std::thread thread;

  // Guards done, received, datagrams, failures and connections. The fields above it are touched
  // only by the script thread once it runs.
  mutable std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;
  std::string received;
  std::vector<std::string> datagrams;
  std::vector<std::string> failures;
  int connections = 0;

  void Fail(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    failures.push_back(what);
  }

  bool EnsureConnection() {
    // TCP steps accept lazily, so a script may begin with Send or Expect without an explicit
    // Accept.
    if (protocol == ScriptedPeer::Protocol::Udp || connection.Valid()) return true;
    return AcceptNext();
  }

  bool AcceptNext() {
    // An open connection is dropped first, so an Accept in the middle of a script moves on to the
    // next client.
    connection.Reset();
    if (!WaitReady(listener.Get(), false, step_limit_ms, stop)) {
      // No failure is recorded when the wait ended because of a stop. The same holds for the other
      // waits below.
      if (!stop) Fail("no connection arrived");
      return false;
    }
    connection = RawHandle(::accept(listener.Get(), nullptr, nullptr));
    if (!connection.Valid()) {
      Fail("accept failed");
      return false;
    }
    // Every step waits for readiness first; a send never blocks beyond its step limit.
    SetNonBlocking(connection.Get(), true);
    std::lock_guard<std::mutex> lock(mutex);
    ++connections;
    return true;
  }

  bool SendBytes(const std::string& bytes) {
    if (protocol == ScriptedPeer::Protocol::Udp) {
      // A UDP send is one datagram with the whole string, and there is no partial-send loop.
      int r = ::sendto(listener.Get(), bytes.data(), static_cast<int>(bytes.size()), 0,
                       reinterpret_cast<sockaddr*>(&last_sender), last_sender_length);
      if (r < 0) Fail("sendto failed: " + std::to_string(LastNetError()));
      return r >= 0;
    }
    if (!EnsureConnection()) return false;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // A client that stops reading must not hold the peer (and the test) in a send.
      if (!WaitReady(connection.Get(), true, step_limit_ms, stop)) {
        if (!stop) Fail("send stalled after " + std::to_string(sent) + " bytes");
        return false;
      }
      // Sends go in pieces of at most 64 KiB, and `sent` moves by what each send took. For
      // example, 150000 bytes sent in full each time go out as 65536, 65536 and 18928.
      const std::size_t piece = std::min<std::size_t>(bytes.size() - sent, 65536);
      int r = ::send(connection.Get(), bytes.data() + sent, static_cast<int>(piece), kSendFlags);
      // A send that would block goes back to the writability wait, so it still obeys the step
      // limit.
      if (r < 0 && WouldBlock(LastNetError())) continue;
      if (r <= 0) {
        Fail("send failed: " + std::to_string(LastNetError()));
        return false;
      }
      sent += static_cast<std::size_t>(r);
    }
    return true;
  }

  // TCP: up to `count` bytes (all of them unless the client closes or the limit passes).
  bool ReceiveBytes(std::size_t count, std::string& out, bool until_close) {
    if (!EnsureConnection()) return false;
    char chunk[65536];
    while (until_close || out.size() < count) {
      if (!WaitReady(connection.Get(), false, step_limit_ms, stop)) {
        if (!stop) Fail("receive timed out after " + std::to_string(out.size()) + " bytes");
        return false;
      }
      // Reads no more than is still missing, so bytes beyond `count` stay in the socket for the
      // next step. In until_close mode, a recv result of zero or below ends the step as a success.
      std::size_t want = until_close ? sizeof(chunk) : std::min(sizeof(chunk), count - out.size());
      int r = ::recv(connection.Get(), chunk, static_cast<int>(want), 0);
      if (r <= 0) {
        if (until_close) return true;
        Fail("connection closed after " + std::to_string(out.size()) + " bytes");
        return false;
      }
      out.append(chunk, static_cast<std::size_t>(r));
      std::lock_guard<std::mutex> lock(mutex);
      // `received` collects every TCP byte across all steps, while `out` holds only this step's
      // bytes.
      received.append(chunk, static_cast<std::size_t>(r));
    }
    return true;
  }

  bool ReceiveDatagram(std::string& out) {
    if (!WaitReady(listener.Get(), false, step_limit_ms, stop)) {
      if (!stop) Fail("no datagram arrived");
      return false;
    }
    // 65536 bytes covers any UDP payload, so one call takes one whole datagram.
    std::string buffer(65536, '\0');
    // recvfrom treats the length as both input and output, so it is reset before each datagram.
    last_sender_length = sizeof(last_sender);
    int r = ::recvfrom(listener.Get(), buffer.data(), static_cast<int>(buffer.size()), 0,
                       reinterpret_cast<sockaddr*>(&last_sender), &last_sender_length);
    if (r < 0) {
      Fail("recvfrom failed: " + std::to_string(LastNetError()));
      return false;
    }
    out.assign(buffer.data(), static_cast<std::size_t>(r));
    std::lock_guard<std::mutex> lock(mutex);
    datagrams.push_back(out);
    return true;
  }

  bool Pause(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Sleeps in 5 ms slices so a stop ends the pause quickly. The false result on stop ends the
    // script.
    while (!stop && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !stop;
  }

  void Run() {
    for (Step& step : steps) {
      if (stop || !step(*this)) break;
    }
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    done_signal.notify_all();
  }
};

ScriptedPeer::ScriptedPeer(Protocol protocol, std::string host)
    : host_(std::move(host)), impl_(std::make_unique<Impl>()) {
  impl_->protocol = protocol;
  // The socket is bound here, in the constructor, so port_ is known before the script starts.
  // Errors throw std::runtime_error.
  impl_->listener =
      BindLoopback(host_, protocol == Protocol::Tcp ? SOCK_STREAM : SOCK_DGRAM, port_);
  if (protocol == Protocol::Tcp && ::listen(impl_->listener.Get(), 16) != 0) {
    throw std::runtime_error("scripted peer: listen failed");
  }
}

ScriptedPeer::~ScriptedPeer() {
  // Every wait and pause checks stop, so the join returns within about one wait slice, even from
  // Stall.
  impl_->stop = true;
  if (impl_->thread.joinable()) impl_->thread.join();
}

ScriptedPeer& ScriptedPeer::Accept() {
  // Like every builder method below, this only queues a step, and nothing runs until Start.
  impl_->steps.push_back([](Impl& p) { return p.AcceptNext(); });
  return *this;
}

ScriptedPeer& ScriptedPeer::Send(std::string bytes) {
  impl_->steps.push_back([bytes = std::move(bytes)](Impl& p) { return p.SendBytes(bytes); });
  return *this;
}

ScriptedPeer& ScriptedPeer::SendRepeatedly(std::string chunk, int times, int interval_ms) {
  impl_->steps.push_back([chunk = std::move(chunk), times, interval_ms](Impl& p) {
    for (int i = 0; i < times; ++i) {
      if (!p.SendBytes(chunk)) return false;
      if (interval_ms > 0 && !p.Pause(interval_ms)) return false;
    }
    return true;
  });
  return *this;
}

ScriptedPeer& ScriptedPeer::Expect(std::string bytes) {
  impl_->steps.push_back([bytes = std::move(bytes)](Impl& p) {
    std::string got;
    // A UDP step compares the whole next datagram. A TCP step reads exactly bytes.size() bytes. A
    // mismatch is recorded as a failure, but the step still returns true, so the script goes on.
    bool ok = p.protocol == Protocol::Udp ? p.ReceiveDatagram(got)
                                          : p.ReceiveBytes(bytes.size(), got, false);
    if (ok && got != bytes) p.Fail("expected \"" + bytes + "\", got \"" + got + "\"");
    return ok;
  });
  return *this;
}

ScriptedPeer& ScriptedPeer::Receive(std::size_t count) {
  impl_->steps.push_back([count](Impl& p) {
    std::string got;
    // For UDP, `count` is ignored and one datagram is taken.
    return p.protocol == Protocol::Udp ? p.ReceiveDatagram(got) : p.ReceiveBytes(count, got, false);
  });
  return *this;
}

ScriptedPeer& ScriptedPeer::ReceiveUntil(std::string terminator) {
  impl_->steps.push_back([terminator = std::move(terminator)](Impl& p) {
    std::string got;
    while (got.size() < terminator.size() ||
           got.compare(got.size() - terminator.size(), terminator.size(), terminator) != 0) {
      // Asks for only one more byte on each pass, so the step never reads past the terminator. For
      // example, with "\r\n\r\n" it stops as soon as the last four bytes match.
      if (!p.ReceiveBytes(got.size() + 1, got, false)) return false;
    }
    return true;
  });
  return *this;
}

ScriptedPeer& ScriptedPeer::ReceiveUntilClose() {
  impl_->steps.push_back([](Impl& p) {
    std::string got;
    // The count is unused because until_close reads until the client closes.
    return p.ReceiveBytes(0, got, true);
  });
  return *this;
}

ScriptedPeer& ScriptedPeer::Wait(int ms) {
  impl_->steps.push_back([ms](Impl& p) { return p.Pause(ms); });
  return *this;
}

ScriptedPeer& ScriptedPeer::Close() {
  impl_->steps.push_back([](Impl& p) {
    // With no open connection, this first accepts one and then closes it.
    if (!p.EnsureConnection()) return false;
    p.connection.Reset();
    return true;
  });
  return *this;
}

ScriptedPeer& ScriptedPeer::Reset() {
  impl_->steps.push_back([](Impl& p) {
    if (!p.EnsureConnection()) return false;
    linger option{};
    // A linger time of zero makes the close abort the connection with a reset instead of an
    // orderly shutdown.
    option.l_onoff = 1;
    option.l_linger = 0;
    setsockopt(p.connection.Get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&option),
               sizeof(option));
    p.connection.Reset();
    return true;
  });
  return *this;
}

ScriptedPeer& ScriptedPeer::Stall() {
  impl_->steps.push_back([](Impl& p) {
    if (!p.EnsureConnection()) return false;
    // Keeps the connection open without reading or writing until the peer is stopped.
    while (p.Pause(1000)) {
    }
    return true;
  });
  return *this;
}

ScriptedPeer& ScriptedPeer::StepLimit(int ms) {
  // Takes effect as a step, so it changes the limit only for the steps queued after it.
  impl_->steps.push_back([ms](Impl& p) {
    p.step_limit_ms = ms;
    return true;
  });
  return *this;
}

void ScriptedPeer::Start() {
  // The raw pointer stays valid because the destructor joins the thread before impl_ is freed.
  impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

bool ScriptedPeer::WaitDone(int ms) {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  // The predicate covers a script that finished before the wait began. The result is false when
  // `ms` passes first.
  return impl_->done_signal.wait_for(lock, std::chrono::milliseconds(ms),
                                     [this] { return impl_->done; });
}

std::string ScriptedPeer::Received() const {
  // Returns a copy made under the lock, so it can be read while the script is running. The
  // accessors below do the same.
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->received;
}

std::vector<std::string> ScriptedPeer::Datagrams() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->datagrams;
}

std::vector<std::string> ScriptedPeer::Failures() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->failures;
}

int ScriptedPeer::Connections() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->connections;
}

struct UnansweredListener::Impl {
  NetUser net;
  RawHandle listener;
  // Kept open so their queued connections keep the backlog full.
  std::vector<RawHandle> fillers;
};

UnansweredListener::UnansweredListener(std::string host)
    : host_(std::move(host)), impl_(std::make_unique<Impl>()) {
  impl_->listener = BindLoopback(host_, SOCK_STREAM, port_);
  // Backlog 0: the system keeps at most one or two finished connections waiting; once they are
  // there, it drops further connection requests without answering them.
  ::listen(impl_->listener.Get(), 0);
  SockLen length = 0;
  sockaddr_storage address = MakeAddress(host_, port_, length);
  std::atomic<bool> never{false};
  // Connects up to 16 non-blocking fillers. A connect that succeeds at once, or becomes writable
  // within 300 ms, was queued. One that stays pending marks the queue full and ends the loop. Any
  // other connect error ends the loop without setting full_.
  for (int i = 0; i < 16 && !full_; ++i) {
    RawHandle filler(::socket(address.ss_family, SOCK_STREAM, 0));
    SetNonBlocking(filler.Get(), true);
    int r = ::connect(filler.Get(), reinterpret_cast<sockaddr*>(&address), length);
    if (r != 0 && !InProgress(LastNetError())) break;
    if (r != 0 && !WaitReady(filler.Get(), true, 300, never)) full_ = true;
    impl_->fillers.push_back(std::move(filler));
  }
}

// Closes the fillers and the listener through their RawHandle destructors.
UnansweredListener::~UnansweredListener() = default;

}  // namespace ov::testing
