// HTTP client of the download driver: THTTPSend whose sized bodies are received straight into
// the response stream in blocks of 256 KiB, so throughput is bounded by the network and the disk
// rather than by buffering, and whose driver decides about each response from its head.
#pragma once

#include <cstdint>
#include <functional>

#include "download/block_receiver.h"
#include "protocols/http_send.h"

namespace ov {

class HttpDownloadClient : public THTTPSend {
 public:
  // Asked once the final response head is read: false leaves the body unread.
  std::function<bool()> OnHead;

 protected:
  bool HeadReceived() override { return !OnHead || OnHead(); }
  bool ReadBodySized(std::int64_t size) override;

 private:
  BlockReceiver receiver_;
};

}  // namespace ov
