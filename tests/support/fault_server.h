// A loopback HTTP/1.1 server for download fault tests. It serves one file (at any path) with
// ranges and HEAD, and can spoil each answer with a chosen fault: cut, reset or stall the body,
// lie about its length, its range or its framing (chunks), answer a resume with an empty or a
// wrong answer, a 416 without Content-Range, a redirect, garbage or a header that never ends.
// One connection is served at a time, on a thread of its own; destroying the server ends any
// stall or endless line at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace ov::testing {

enum class HttpFault {
  None,               // a correct answer: 200, or 206 for a satisfiable range, 416 beyond the end
  CloseAfter,         // the correct answer, closed after file byte N (exclusive offset)
  ResetAfter,         // the same, with a reset instead of an orderly close
  StallAfter,         // the same, then nothing more until the server is destroyed
  LongerLength,       // Content-Length N bytes larger than the body, then an orderly close
  WholeForRange,      // 200 with the whole file, whatever range was asked for
  WrongContentRange,  // 206 whose Content-Range starts N bytes after the range asked for
  GarbageStatus,      // bytes that are no status line, then an orderly close
  EndlessHeader,      // a status line, then one header line that never ends
  // Chunked bodies (200, chunks of at most 1000 bytes):
  ChunkedBadSize,      // "ZZZZ" where the size after file byte N belongs
  ChunkedHugeSize,     // a 17-digit size after file byte N
  ChunkedHtml,         // an HTML page where the size after file byte N belongs
  ChunkedCutBetween,   // an orderly close after the chunk that ends at file byte N
  ChunkedCutInside,    // an orderly close at file byte N, inside its chunk
  ChunkedNoLastChunk,  // every chunk, then a close without the last (empty) chunk
  ChunkedTrailers,     // a correct chunked body whose last chunk carries trailer lines
  // Answers without length:
  UnframedCut11,  // HTTP/1.1 200 with neither length nor chunks, closed after byte N
  Unframed10,     // HTTP/1.0 200 with no length: the whole file, then an orderly close
  // Ranges that lie:
  RangeShortEnd,      // 206 for the asked start whose range ends N bytes into the file's rest
  RangeWrongTotal,    // 206 whose Content-Range total is N bytes more than the file's size
  RangeForFresh,      // 206 "0-(N-1)/size" with those bytes, also to a request without Range
  EmptyOk,            // 200 with Content-Length 0, whatever was asked
  EmptyPartial,       // 206 with the right Content-Range but Content-Length 0 and no body
  NoContentRange416,  // 416 without Content-Range to every Range request
  Redirect,           // a redirect with status N to "/moved" + the asked path
};

const char* HttpFaultName(HttpFault fault);

class FaultServer {
 public:
  explicit FaultServer(std::string content);
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  // The file served to the connections accepted from now on.
  void SetContent(std::string content);
  // The fault of the connections accepted from now on, and its byte count N.
  void SetFault(HttpFault fault, std::int64_t n = 0);
  std::string Url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path
  int Connections() const { return connections_; }
  // Bytes of the last request head received (for checking the Range the client sent).
  std::string LastRequest() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::atomic<int> connections_{0};
};

}  // namespace ov::testing
