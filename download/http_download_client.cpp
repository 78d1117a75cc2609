/*
 * Reads a sized response body into the response stream through the block receiver.
 */
#include "download/http_download_client.h"

#include "net/tcp_block_socket.h"

namespace ov {

bool HttpDownloadClient::ReadBodySized(std::int64_t size) {
  // A size of 0 or less has nothing to read and counts as success.
  if (size <= 0) return true;
  return receiver_.Receive(Sock(), ResponseStream(), size, Timeout) == ReceiveEnd::Complete;
}

}  // namespace ov
