// THTTPDownloader: the download engine over HTTP. It names the local file (given, from the
// URL's last segment, or from a "filename=" probe), resumes a part file with a Range request,
// follows up to ten redirects (301, 302, 303, 307, 308) through the same part file, decides
// from each response head whether its body belongs in the part file, and lets the engine give
// the final name only when the part file provably holds the whole resource.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "download/downloader_engine.h"
#include "download/http_download_client.h"
#include "download/http_response_head.h"

namespace ov {

class THTTPDownloader : public TDownloaderEngine {
 public:
  static constexpr int kMaxRedirects = 10;

  explicit THTTPDownloader(TDownloader* AOwner);
  ~THTTPDownloader() override;

  void StartDownload() override;
  TDownloadResult Conclude() override;
  void HandleSocketStatus(TBlockSocket& Sender, THookSocketReason Reason,
                          const std::string& Value) override;

  THTTPSend& HTTPSend() { return *fHTTPSend; }

 protected:
  bool TransferComplete(TBlockSocket& Sender) const override;

 private:
  void ApplyProxySettings();
  std::string ProbeFileName();
  void RunRequest();
  bool DecideOnHead();
  bool AcceptWholeFile();
  bool AcceptPartialContent();
  void HandleRedirectClose(TBlockSocket& Sender, const std::string& Value);
  void SettleRangeNotSatisfiable();
  std::optional<std::int64_t> ProbeResourceSize();
  void RestartFromZero();
  void FollowRedirect();

  std::unique_ptr<HttpDownloadClient> fHTTPSend;
  bool fProbing = false;
  bool fRestarted = false;  // a part file found wrong by a 416 was started afresh
  int fRedirects = 0;
  std::string fPartName;            // local name with ".part", without the folder
  std::string fRedirectUrl;         // set by a redirect's close; followed once the request returns
  std::string fLastLocation;        // the last redirect's target, for the failure's detail
  std::int64_t fRequestedFrom = 0;  // the Range start of the running request
  std::optional<ContentRange> fRange;  // the accepted 206's range
};

}  // namespace ov
