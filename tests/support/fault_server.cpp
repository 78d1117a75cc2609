#include "support/fault_server.h"

#include "support/raw_socket.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

namespace ov::testing {
namespace {

using namespace rawnet;

// Waits up to `ms` for `s` to be readable; false on time-out or when `stop` is set.
bool WaitReadable(RawSocket s, int ms, const std::atomic<bool>& stop) {
  // Polls in 50 ms steps so a set `stop` is noticed within about 50 ms; any `ms` of 1..50 still
  // gets one poll, while `ms` <= 0 returns false at once. A closed peer also counts as readable.
  for (int waited = 0; waited < ms && !stop; waited += 50) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{0, 50 * 1000};
    if (::select(static_cast<int>(s) + 1, &set, nullptr, nullptr, &tv) > 0) return true;
  }
  return false;
}

bool SendAll(RawSocket s, std::string_view bytes) {
  while (!bytes.empty()) {
    // At most 64 KiB per call; a partial send drops the bytes sent and loops, e.g. 100000 bytes go
    // as 65536 then 34464. A result of 0 or less (error or closed peer) stops with false.
    const int n = ::send(s, bytes.data(),
                         static_cast<int>(std::min<std::size_t>(bytes.size(), 65536)), kSendFlags);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The request head, up to its empty line (at most 64 KiB); empty when none came.
std::string ReadHead(RawSocket s, const std::atomic<bool>& stop) {
  std::string head;
  char buffer[4096];
  // The head may also hold bytes past the empty line. Past 64 KiB without an empty line, the bytes
  // read so far (up to 4095 more) are returned anyway.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    // Five seconds of silence, a closed peer or `stop` yields an empty head, which Serve treats as
    // no request.
    if (!WaitReadable(s, 5000, stop)) return {};
    const int n = ::recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    head.append(buffer, static_cast<std::size_t>(n));
  }
  return head;
}

// The start of "Range: bytes=S-" in a request head, -1 when there is none.
std::int64_t RangeStart(const std::string& head) {
  // A lower-case copy keeps every offset, so the match position also indexes the original head.
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::size_t at = lower.find("\r\nrange: bytes=");
  if (at == std::string::npos) return -1;
  // 15 is the length of "\r\nrange: bytes="; a value that does not start with digits parses as 0,
  // a range from the first byte.
  return std::strtoll(head.c_str() + at + 15, nullptr, 10);
}

// The request's method and path ("GET", "/files/setup.bin").
std::pair<std::string, std::string> RequestLine(const std::string& head) {
  const std::size_t space = head.find(' ');
  const std::size_t end = head.find(' ', space + 1);
  // With no space at all, `space + 1` wraps to 0, the second find fails too, and both strings come
  // back empty.
  if (space == std::string::npos || end == std::string::npos) return {};
  return {head.substr(0, space), head.substr(space + 1, end - space - 1)};
}

// Lower-case hex without prefix, as chunk sizes are written: 1000 gives "3e8".
std::string Hex(std::size_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%zx", value);
  return text;
}

}  // namespace

const char* HttpFaultName(HttpFault fault) {
  switch (fault) {
    case HttpFault::None:
      return "None";
    case HttpFault::CloseAfter:
      return "CloseAfter";
    case HttpFault::ResetAfter:
      return "ResetAfter";
    case HttpFault::StallAfter:
      return "StallAfter";
    case HttpFault::LongerLength:
      return "LongerLength";
    case HttpFault::WholeForRange:
      return "WholeForRange";
    case HttpFault::WrongContentRange:
      return "WrongContentRange";
    case HttpFault::GarbageStatus:
      return "GarbageStatus";
    case HttpFault::EndlessHeader:
      return "EndlessHeader";
    case HttpFault::ChunkedBadSize:
      return "ChunkedBadSize";
    case HttpFault::ChunkedHugeSize:
      return "ChunkedHugeSize";
    case HttpFault::ChunkedHtml:
      return "ChunkedHtml";
    case HttpFault::ChunkedCutBetween:
      return "ChunkedCutBetween";
    case HttpFault::ChunkedCutInside:
      return "ChunkedCutInside";
    case HttpFault::ChunkedNoLastChunk:
      return "ChunkedNoLastChunk";
    case HttpFault::ChunkedTrailers:
      return "ChunkedTrailers";
    case HttpFault::UnframedCut11:
      return "UnframedCut11";
    case HttpFault::Unframed10:
      return "Unframed10";
    case HttpFault::RangeShortEnd:
      return "RangeShortEnd";
    case HttpFault::RangeWrongTotal:
      return "RangeWrongTotal";
    case HttpFault::RangeForFresh:
      return "RangeForFresh";
    case HttpFault::EmptyOk:
      return "EmptyOk";
    case HttpFault::EmptyPartial:
      return "EmptyPartial";
    case HttpFault::NoContentRange416:
      return "NoContentRange416";
    case HttpFault::Redirect:
      return "Redirect";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

// `content`, `fault`, `n` and `last_request` are shared with the test's thread and guarded by
// `lock`. `port` is written once, before the thread starts.
struct FaultServer::Impl {
  NetUser net;
  std::string content;
  RawHandle listener{::socket(AF_INET, SOCK_STREAM, 0)};
  int port = 0;
  std::atomic<bool> stop{false};
  std::mutex lock;
  HttpFault fault = HttpFault::None;
  // The fault's byte count N, read by Answer together with `fault`.
  std::int64_t n = 0;
  std::string last_request;
  std::thread thread;

  void Serve(FaultServer& owner);
  void Answer(RawSocket s, const std::string& head);
  void SendFileAnswer(RawSocket s, const std::string& file, std::int64_t start, HttpFault f,
                      std::int64_t count);
  void SendChunked(RawSocket s, const std::string& file, HttpFault f, std::int64_t count);
  bool SendSpoiltRange(RawSocket s, const std::string& file, std::int64_t start, HttpFault f,
                       std::int64_t count);
  void Abort(RawSocket s);
};

FaultServer::FaultServer(std::string content) : impl_(std::make_unique<Impl>()) {
  Impl& p = *impl_;
  p.content = std::move(content);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  SockLen len = sizeof a;
  // Port 0 lets the kernel choose; getsockname reads the chosen port back into `a`.
  if (p.listener.Get() == kInvalid ||
      ::bind(p.listener.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(p.listener.Get(), 8) != 0 ||
      ::getsockname(p.listener.Get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    // Thrown before the thread exists, so nothing is left to join.
    throw std::runtime_error("fault server: cannot listen on 127.0.0.1");
  }
  p.port = ntohs(a.sin_port);
  // Started last, once `port` is known; the lambda reaches the owner's connection counter through
  // `this`.
  p.thread = std::thread([this] { impl_->Serve(*this); });
}

FaultServer::~FaultServer() {
  // Setting stop first makes every wait in Serve, ReadHead, the stall and the endless header
  // return, so join ends.
  impl_->stop = true;
  impl_->thread.join();
}

void FaultServer::SetContent(std::string content) {
  // Answer copies the content under this lock when it starts, so an answer already being sent
  // keeps its old file.
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->content = std::move(content);
}

void FaultServer::SetFault(HttpFault fault, std::int64_t n) {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->fault = fault;
  impl_->n = n;
}

std::string FaultServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

std::string FaultServer::LastRequest() const {
  std::lock_guard<std::mutex> guard(impl_->lock);
  return impl_->last_request;
}

void FaultServer::Impl::Serve(FaultServer& owner) {
  while (!stop) {
    // The 100 ms wait on the listener keeps `stop` checked while no client connects.
    if (!WaitReadable(listener.Get(), 100, stop)) continue;
    RawHandle connection(::accept(listener.Get(), nullptr, nullptr));
    if (connection.Get() == kInvalid) continue;
    // Counts every accepted connection, including ones that never send a head.
    ++owner.connections_;
    // One request per connection: every answer ends with the connection's close.
    const std::string head = ReadHead(connection.Get(), stop);
    if (head.empty()) continue;
    {
      std::lock_guard<std::mutex> guard(lock);
      last_request = head;
    }
    Answer(connection.Get(), head);
  }
}

void FaultServer::Impl::Answer(RawSocket s, const std::string& head) {
  HttpFault f;
  std::int64_t count;
  std::string file;
  {
    std::lock_guard<std::mutex> guard(lock);
    f = fault;
    count = n;
    file = content;
  }
  const std::int64_t range = RangeStart(head);
  const std::int64_t start = range < 0 ? 0 : range;
  const auto [method, path] = RequestLine(head);
  // HEAD gets the true length whatever the fault, so a client's size probe always succeeds.
  if (method == "HEAD") {
    SendAll(s, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(file.size()) +
                   "\r\nConnection: close\r\n\r\n");
    return;
  }
  // The prefix test keeps the follow-up request for "/moved/..." from being redirected again:
  // "/a.bin" goes to "/moved/a.bin" with status N, e.g. 301 or 307, and the follow-up gets the
  // file.
  if (f == HttpFault::Redirect && path.rfind("/moved/", 0) != 0) {
    SendAll(s, "HTTP/1.1 " + std::to_string(count) + " Moved\r\nLocation: /moved" + path +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  // The range faults take precedence over the cases below.
  if (SendSpoiltRange(s, file, range, f, count)) return;
  switch (f) {
    case HttpFault::ChunkedBadSize:
    case HttpFault::ChunkedHugeSize:
    case HttpFault::ChunkedHtml:
    case HttpFault::ChunkedCutBetween:
    case HttpFault::ChunkedCutInside:
    case HttpFault::ChunkedNoLastChunk:
    case HttpFault::ChunkedTrailers:
      SendChunked(s, file, f, count);
      return;
    case HttpFault::UnframedCut11:
    case HttpFault::Unframed10: {
      const bool cut = f == HttpFault::UnframedCut11;
      // N is clamped to the file: on a 300-byte file, N = 500 sends all 300 bytes.
      const std::size_t end = cut ? static_cast<std::size_t>(std::clamp<std::int64_t>(
                                        count, 0, static_cast<std::int64_t>(file.size())))
                                  : file.size();
      SendAll(s,
              std::string(cut ? "HTTP/1.1" : "HTTP/1.0") + " 200 OK\r\n\r\n" + file.substr(0, end));
      return;
    }
    case HttpFault::GarbageStatus:
      SendAll(s, "\x16\x03\x01 this is not HTTP at all\r\n\r\n<html>portal</html>");
      return;
    case HttpFault::EndlessHeader: {
      SendAll(s, "HTTP/1.1 200 OK\r\nX-Endless: ");
      const std::string filler(16384, 'a');
      // Until the client gives up (the send fails) or the server is destroyed; 256 MiB at most.
      for (int i = 0; i < 16384 && !stop && SendAll(s, filler); ++i) {
      }
      return;
    }
    case HttpFault::WholeForRange:
      SendFileAnswer(s, file, 0, HttpFault::None, 0);
      return;
    default:
      // -1 tells SendFileAnswer that no Range came, so a plain 200 is sent.
      SendFileAnswer(s, file, range < 0 ? -1 : start, f, count);
  }
}

// The answer for a request starting at `start` (-1: no range asked), spoilt by `f`.
void FaultServer::Impl::SendFileAnswer(RawSocket s, const std::string& file, std::int64_t start,
                                       HttpFault f, std::int64_t count) {
  const auto size = static_cast<std::int64_t>(file.size());
  // Without a range `start` is -1, so an empty file still gets a 200 with length 0; a Range at or
  // past the end gets 416.
  if (start >= size) {
    SendAll(s, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                   std::to_string(size) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  const std::int64_t from = std::max<std::int64_t>(start, 0);
  std::int64_t claimed_from = from;
  // The claim starts N bytes late but never past the last byte: size 1000, asked 100, N 50 gives
  // "bytes 150-999/1000" while the body still starts at byte 100.
  if (f == HttpFault::WrongContentRange) claimed_from = std::min(from + count, size - 1);
  std::string head = start < 0 ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 206 Partial Content\r\n";
  // WrongContentRange forces a 206 even when no Range was asked.
  if (start >= 0 || f == HttpFault::WrongContentRange) {
    head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(claimed_from) +
           "-" + std::to_string(size - 1) + "/" + std::to_string(size) + "\r\n";
  }
  std::int64_t length = size - from;
  if (f == HttpFault::LongerLength) length += count;
  head += "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
  if (!SendAll(s, head)) return;
  const bool cut =
      f == HttpFault::CloseAfter || f == HttpFault::ResetAfter || f == HttpFault::StallAfter;
  // N is an absolute file offset clamped to [from, size]: from 200 and N 500 send bytes 200..499;
  // an N below `from` sends the head alone.
  const std::int64_t end = cut ? std::clamp<std::int64_t>(count, from, size) : size;
  if (!SendAll(s, std::string_view(file).substr(static_cast<std::size_t>(from),
                                                static_cast<std::size_t>(end - from)))) {
    return;
  }
  // With linger 0 the close that follows in Serve sends a reset instead of an orderly end.
  if (f == HttpFault::ResetAfter) Abort(s);
  if (f == HttpFault::StallAfter) {
    // Waits in 100 ms steps until the client closes or sends more, or the server is being
    // destroyed.
    while (!stop && !WaitReadable(s, 100, stop)) {
    }
    // Readable means the client closed (or sent more): the stall ends with it.
  }
}

// The whole file from its first byte in chunks of at most 1000 bytes, spoilt by `f` at file
// byte `count`. A resume gets it too: servers that stream may ignore ranges.
void FaultServer::Impl::SendChunked(RawSocket s, const std::string& file, HttpFault f,
                                    std::int64_t count) {
  std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  // N is clamped to the file; an N of the file's size puts the fault after the last data chunk.
  const auto at = static_cast<std::size_t>(
      std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(file.size())));
  std::size_t done = 0;
  while (done < file.size()) {
    // Chunks end at file byte `at` so that a fault there falls between two chunks.
    std::size_t size = std::min<std::size_t>(1000, file.size() - done);
    // Shortens the chunk that would straddle `at`: with a 2500-byte file and N 1500, the chunks
    // are 1000, 500 and 1000 bytes.
    if (done < at && done + size > at) size = at - done;
    // The size line announces the whole chunk but only the bytes before `at` follow; with N at a
    // chunk start, the size line comes with no data at all. With N at the file's size this never
    // matches and the body is complete.
    if (f == HttpFault::ChunkedCutInside && done <= at && at < done + size) {
      out += Hex(size) + "\r\n" + file.substr(done, at - done);
      SendAll(s, out);
      return;
    }
    // At N 0 the fault comes before the first chunk; at N of the file's size it is never reached
    // here.
    if (done == at) {
      if (f == HttpFault::ChunkedBadSize) out += "ZZZZ\r\n";
      if (f == HttpFault::ChunkedHugeSize) out += "12345678901234567\r\n";
      if (f == HttpFault::ChunkedHtml) out += "<html><body>Gateway Timeout</body></html>\r\n";
      if (f == HttpFault::ChunkedBadSize || f == HttpFault::ChunkedHugeSize ||
          f == HttpFault::ChunkedHtml) {
        // The rest of the file follows the bad size line raw, with no chunk framing.
        SendAll(s, out + file.substr(done));
        return;
      }
      if (f == HttpFault::ChunkedCutBetween) {
        SendAll(s, out);
        return;
      }
    }
    out += Hex(size) + "\r\n" + file.substr(done, size) + "\r\n";
    done += size;
  }
  // This is also how ChunkedCutBetween ends when N is the file's size.
  if (f == HttpFault::ChunkedNoLastChunk || f == HttpFault::ChunkedCutBetween) {
    SendAll(s, out);
    return;
  }
  out += f == HttpFault::ChunkedTrailers ? "0\r\nX-Checksum: none\r\nX-More: yes\r\n\r\n"
                                         : "0\r\n\r\n";
  SendAll(s, out);
}

// The range faults; false when `f` is none of them.
bool FaultServer::Impl::SendSpoiltRange(RawSocket s, const std::string& file, std::int64_t range,
                                        HttpFault f, std::int64_t count) {
  const auto size = static_cast<std::int64_t>(file.size());
  // A missing range (-1) counts as a start at byte 0, and a start past the end as the end.
  const std::int64_t from = std::clamp<std::int64_t>(range, 0, size);
  const auto partial = [&](std::int64_t first, std::int64_t last, std::int64_t total,
                           std::int64_t length, std::int64_t sent) {
    SendAll(s, "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) +
                   "-" + std::to_string(last) + "/" + std::to_string(total) +
                   "\r\nContent-Length: " + std::to_string(length) +
                   "\r\nConnection: close\r\n\r\n" +
                   file.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(sent)));
  };
  switch (f) {
    case HttpFault::RangeShortEnd: {
      // Size 1000, start 200 and N 300 give "bytes 200-499/1000" with those 300 bytes; N 0
      // announces an empty range (last = start - 1).
      const std::int64_t last = std::min(from + count, size) - 1;
      partial(from, last, size, last - from + 1, last - from + 1);
      return true;
    }
    case HttpFault::RangeWrongTotal:
      // The body and Content-Length are right; only the total after "/" is N bytes too big.
      partial(from, size - 1, size + count, size - from, size - from);
      return true;
    case HttpFault::RangeForFresh:
      // Ignores the asked start: N 100 announces and sends "0-99/size", to fresh requests and
      // resumes alike.
      partial(0, count - 1, size, count, count);
      return true;
    case HttpFault::EmptyOk:
      SendAll(s, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return true;
    case HttpFault::EmptyPartial:
      // Content-Range claims the whole rest of the file, yet the answer ends after its head.
      partial(from, size - 1, size, 0, 0);
      return true;
    case HttpFault::NoContentRange416:
      // A request without Range gets the normal answer from the switch in Answer.
      if (range < 0) return false;
      SendAll(s,
              "HTTP/1.1 416 Requested Range Not Satisfiable\r\nContent-Length: 0\r\n"
              "Connection: close\r\n\r\n");
      return true;
    default:
      return false;
  }
}

// An abortive close: the client sees a reset.
void FaultServer::Impl::Abort(RawSocket s) {
  // l_onoff 1 with l_linger 0 is the standard setting for an abortive close.
  linger option{};
  option.l_onoff = 1;
  option.l_linger = 0;
  ::setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&option), sizeof option);
}

}  // namespace ov::testing
