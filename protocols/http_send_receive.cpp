// Response side of THTTPSend: status line, header lines and the three body framings.
#include <string>
#include <vector>

#include "net/ansi.h"
#include "net/tcp_block_socket.h"
#include "net/text_utils.h"
#include "protocols/http_send.h"
#include "protocols/http_socket.h"
#include "protocols/http_text.h"

namespace ov {

std::string THTTPSend::ReceiveLine() {
  if (HeadOverBudget()) return {};
  std::string line = FSock->RecvString(Timeout);
  FHeadBytes += static_cast<std::int64_t>(line.size()) + 2;
  HeadOverBudget();
  return line;
}

std::string THTTPSend::ReceiveNonEmptyLine() {
  std::string line;
  while (line.empty() && FSock->LastError() == 0) line = ReceiveLine();
  return line;
}

bool THTTPSend::HeadOverBudget() {
  if (FHeadBytes <= kMaxHeadBytes) return false;
  if (FSock->LastError() == 0) FSock->SetLastError(10055);
  return true;
}

bool THTTPSend::ReceiveResponse(std::string_view method, const std::string& first_line) {
  Clear();
  std::int64_t size = -1;
  FTransferEncoding = TE_UNKNOWN;
  ReadStatusLine(first_line);
  // A request that asked for the connection's close closes it whatever the answer says.
  bool close_after = Protocol != "1.1" || !KeepAlive;
  bool head_fits = FSock->LastError() == 0;
  if (!FHeaders.empty() && head_fits) head_fits = ReadHeaderLines(size, close_after);
  if (!FHeaders.empty() && FResultCode == 0) FMalformed = true;
  if (!head_fits || FMalformed || FSock->LastError() != 0 || !HeadReceived()) {
    FConnectionBroken = true;
    DropConnection();
    return false;
  }
  FSock->DisarmDeadline();  // the head is in: the body has the progress limit
  bool result = true;
  if (method != "HEAD" && FResultCode != 204 && FResultCode != 304) {
    result = ReadBody(size);
  } else {
    FBodyComplete = FResultCode >= 100;  // no body belongs to this answer
  }
  ResponseStream().Seek(0);
  // A body that failed leaves the connection in an unknown state: it is never reused.
  if (close_after || !result || FConnectionBroken) DropConnection();
  CollectCookies();
  return result;
}

void THTTPSend::ReadStatusLine(const std::string& first_line) {
  std::string line = first_line;
  for (;;) {
    if (line.empty()) line = ReceiveNonEmptyLine();
    if (FSock->LastError() != 0) return;
    if (UpperAscii(line.substr(0, 5)) != "HTTP/") {
      // No status line: an old-style answer whose every byte is body.
      WriteBytesToStream(ResponseStream(), line + "\r\n");
      FResultCode = 0;
      return;
    }
    FHeaders.push_back(AnsiToUtf8(line));
    DecodeStatus(FHeaders.back());
    FReplyIs10 = StartsWith(UpperAscii(line), "HTTP/1.0 ");
    // The status line given by the caller already had its header lines read.
    if (FResultCode < 100 || FResultCode > 199 || !first_line.empty()) return;
    SkipInterimHeadLines();
    line.clear();
  }
}

void THTTPSend::SkipInterimHeadLines() {
  // An interim answer's own header lines end with an empty line; they frame nothing.
  while (FSock->LastError() == 0 && !ReceiveLine().empty()) {
  }
}

bool THTTPSend::ReadHeaderLines(std::int64_t& size, bool& close_after) {
  std::vector<std::string> lines;
  for (const std::string& line : FEarlyHeadLines) lines.push_back(AnsiToUtf8(line));
  FEarlyHeadLines.clear();
  while (lines.empty() || !lines.back().empty()) {
    const std::string line = ReceiveLine();
    if (FSock->LastError() != 0) break;
    lines.push_back(AnsiToUtf8(line));
  }
  if (HeadOverBudget()) return false;
  for (std::size_t index = 0; index < lines.size();) {
    const std::string line = UnfoldHeaderLine(lines, index);
    FHeaders.push_back(line);
    ApplyHeaderLine(line, size, close_after);
  }
  return true;
}

void THTTPSend::ApplyHeaderLine(const std::string& line, std::int64_t& size, bool& close_after) {
  const std::string upper = UpperAscii(line);
  if (StartsWith(upper, "CONTENT-LENGTH:")) {
    ApplyContentLength(TextAfter(line, ":"), size);
  } else if (StartsWith(upper, "CONTENT-TYPE:")) {
    MimeType = TrimSpaces(TextAfter(line, ":"));
  } else if (StartsWith(upper, "TRANSFER-ENCODING:") &&
             TrimSpaces(TextAfter(upper, ":")).find("CHUNKED") != std::string::npos) {
    FTransferEncoding = TE_CHUNKED;
  }
  const bool has_close = upper.find("CLOSE") != std::string::npos;
  if (FUseProxy) {
    if (StartsWith(upper, "PROXY-CONNECTION:") && has_close) close_after = true;
  } else if (StartsWith(upper, "CONNECTION:") && has_close) {
    close_after = true;
  }
}

// Every Content-Length value (a line may list several, comma-separated) must be the same
// decimal number; anything else leaves the body's end unknowable and fails the request.
void THTTPSend::ApplyContentLength(const std::string& value, std::int64_t& size) {
  std::string_view rest = value;
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::optional<std::int64_t> length = ParseDecimalLength(rest.substr(0, comma));
    if (!length || (FContentLength >= 0 && *length != FContentLength)) {
      FMalformed = true;
      return;
    }
    FContentLength = *length;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  size = FContentLength;
  if (FTransferEncoding == TE_UNKNOWN) FTransferEncoding = TE_IDENTITY;
}

bool THTTPSend::ReadBody(std::int64_t size) {
  bool result = false;
  switch (FTransferEncoding) {
    case TE_IDENTITY:
      result = ReadBodySized(size);
      FBodyComplete = result;
      return result;
    case TE_CHUNKED:
      result = ReadBodyChunked();
      FBodyComplete = result;
      return result;
    case TE_UNKNOWN:
      break;
  }
  result = ReadBodyToClose();
  // Only an HTTP/1.0 answer may end its body by closing: an HTTP/1.1 server frames every
  // body it means to finish, so a close there may be a cut.
  FBodyComplete = result && FReplyIs10;
  return result;
}

bool THTTPSend::ReadBodyToClose() {
  Stream& out = ResponseStream();
  for (;;) {
    const std::string packet = FSock->RecvPacket(Timeout);
    // A stream that takes fewer bytes than offered (a full disk) has lost part of the body.
    if (out.Write(packet.data(), packet.size()) != packet.size()) return false;
    if (FSock->LastError() != 0) break;
  }
  // Both an orderly close and a reset arrive as 10054; only the orderly one ends the body.
  if (FSock->LastError() == 10054 && BodyMayEndAtClose() && PeerClosedGracefully()) {
    FSock->ResetLastError();
    return true;
  }
  return false;
}

bool THTTPSend::PeerClosedGracefully() {
  // A reset leaves an error pending on the handle (or reported by the next receive); an
  // orderly close leaves none, and a receive then returns 0 bytes.
  if (FSock->PendingSocketError() != 0) return false;
  char probe = 0;
  const std::int32_t got = FSock->PeekBuffer(&probe, 1);
  return got == 0 && FSock->LastError() == 0;
}

bool THTTPSend::ReadBodySized(std::int64_t size) {
  if (size <= 0) return true;
  FDownloadSize = size;
  Stream& out = ResponseStream();
  const std::int64_t start = out.Position();
  FSock->RecvStreamSize(out, Timeout, size);
  // A stream that took fewer bytes than offered (a full disk) has lost part of the body.
  const bool stored = out.Position() - start == size;
  out.Seek(out.Size());
  return FSock->LastError() == 0 && stored;
}

bool THTTPSend::ReadBodyChunked() {
  for (;;) {
    // Blank lines before a size line share one budget per chunk.
    FHeadBytes = 0;
    const std::string line = ReceiveNonEmptyLine();
    if (FSock->LastError() != 0) return false;
    const std::string field = TrimSpaces(TextBefore(TrimSpaces(TextBefore(line, " ")), ";"));
    const std::optional<std::int64_t> chunk = ParseChunkSize(field);
    if (!chunk) {
      FMalformed = true;
      FConnectionBroken = true;  // the rest of the stream cannot be framed
      return false;
    }
    if (*chunk == 0) return ReadChunkTrailer();
    // A socket failure, or a stream that took fewer bytes than offered (a full disk).
    if (!ReadBodySized(*chunk)) return false;
  }
}

bool THTTPSend::ReadChunkTrailer() {
  // Trailer lines up to the empty line belong to this response: the body is known to be
  // complete, and the connection clean for the next request, only once they are read.
  FHeadBytes = 0;
  for (;;) {
    const std::string line = ReceiveLine();
    if (FSock->LastError() != 0) {
      FConnectionBroken = true;
      return false;
    }
    if (line.empty()) return true;
  }
}

}  // namespace ov
