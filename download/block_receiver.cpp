/*
 * Copies a body from a block socket into a stream. The body is `count` bytes, or runs until the
 * connection ends when count is negative. Bytes the socket already buffered go first, then blocks
 * are read into one buffer kept across calls.
 */
#include "download/block_receiver.h"

#include <algorithm>
#include <string>

#include "net/block_socket.h"
#include "net/stream.h"

namespace ov {

ReceiveEnd BlockReceiver::TakeBuffered(TBlockSocket& sock, Stream& out, std::int64_t& left) {
  const std::string buffered = sock.LineBuffer();
  if (buffered.empty()) return ReceiveEnd::Complete;
  std::size_t take = buffered.size();
  if (left >= 0)
    take = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(take)));
  // Buffered bytes beyond the body are put back for the socket's next reader.
  sock.SetLineBuffer(buffered.substr(take));
  if (out.Write(buffered.data(), take) != take) return ReceiveEnd::WriteFailed;
  if (left >= 0) left -= static_cast<std::int64_t>(take);
  return ReceiveEnd::Complete;
}

ReceiveEnd BlockReceiver::Receive(TBlockSocket& sock, Stream& out, std::int64_t count,
                                  std::int32_t timeout) {
  std::int64_t left = count;
  if (TakeBuffered(sock, out, left) == ReceiveEnd::WriteFailed) return ReceiveEnd::WriteFailed;
  const std::int32_t size = sock.MaxRecvBandwidth > 0 ? kThrottledBlock : kBlock;
  if (left != 0 && !block_) block_ = std::make_unique<char[]>(static_cast<std::size_t>(kBlock));
  while (left != 0) {
    if (!sock.CanRead(timeout)) return ReceiveEnd::Closed;
    // With 3000 bytes left, the last read asks for 3000 bytes rather than a full block.
    const std::int32_t want =
        left < 0 ? size : static_cast<std::int32_t>(std::min<std::int64_t>(left, size));
    const std::int32_t got = sock.RecvBuffer(block_.get(), want);
    if (got <= 0) return ReceiveEnd::Closed;
    const auto stored = static_cast<std::size_t>(got);
    if (out.Write(block_.get(), stored) != stored) return ReceiveEnd::WriteFailed;
    // A negative `left` never changes, so an unbounded body ends only with Closed or WriteFailed,
    // never with Complete.
    if (left > 0) left -= got;
  }
  return ReceiveEnd::Complete;
}

}  // namespace ov
