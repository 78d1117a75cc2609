#include "ui/component_downloader.h"

#include <algorithm>

#include "download/http_downloader.h"
#include "net/stream.h"
#include "net/tcp_block_socket.h"
#include "ui/download_outcome.h"

namespace ov {

ComponentDownloader::ComponentDownloader(TFPrincipal& form) : form_(form) {
  downloader_.SetSizeRecvBuffer(0);
  downloader_.Proxy().ProxyTimeout = 90000;
  downloader_.Proxy().ConnectTimeout = kConnectTimeoutMs;
  downloader_.FTP().FtpTimeout = 300000;
  downloader_.SetProtocolo(protHTTP);
  downloader_.SetOnHookStatus([this](TBlockSocket& sender, THookSocketReason reason,
                                     std::int32_t to_download, std::int32_t downloaded) {
    if (reason == HR_Connect && sender.LastError() == 0) connected_ = true;
    form_.DownloaderHookStatus(&sender, reason, to_download, downloaded);
  });
  downloader_.SetOnHookMonitor([this](TBlockSocket& sender, std::int32_t to_download,
                                      std::int32_t downloaded, double speed, std::uint16_t hour,
                                      std::uint16_t min, std::uint16_t sec) {
    form_.DownloaderHookMonitor(&sender, to_download, downloaded, speed, hour, min, sec);
  });
  downloader_.SetOnBeforeDownload([this](TDownloaderEngine& engine) { PrepareSocket(engine); });
  form.SetDownloaderStatusQuery(
      [this] { return static_cast<DownloaderState>(downloader_.DownloadStatus()); });
}

THTTPDownloader* ComponentDownloader::HttpEngine() {
  return dynamic_cast<THTTPDownloader*>(&downloader_.Engine());
}

// The socket waits in short slices and lets the window handle its messages between them, so
// the window answers during a connect, a silent server or a stalled transfer; a connect that
// nobody answers gives up after kConnectTimeoutMs.
void ComponentDownloader::PrepareSocket(TDownloaderEngine& engine) {
  auto* http = dynamic_cast<THTTPDownloader*>(&engine);
  if (http == nullptr) return;
  TTCPBlockSocket& sock = http->HTTPSend().Sock();
  sock.HeartbeatRate = kHeartbeatMs;
  sock.OnHeartbeat = [this](TBlockSocket&) { form_.PumpWhileWaiting(); };
}

DownloadResult ComponentDownloader::Download(const std::string& url, const std::string& folder,
                                             const std::string& name) {
  connected_ = false;
  paused_ = false;
  const std::optional<ProxyAddress> proxy = UseProxyFor(url);
  downloader_.SetDownloadUrl(url);
  downloader_.SetDownloadDest(folder);
  downloader_.SetDownloadNomeArq(name);
  std::string raised;
  try {
    downloader_.StartDownload();
  } catch (const EDownloadError& error) {
    raised = error.what();
  }
  DownloadResult result = ResultFromStart(FactsAfterStart(raised), kConnectTimeoutMs / 1000,
                                          downloader_.Proxy().ProxyTimeout / 1000);
  if (proxy) result = BlameProxy(result, *proxy, connected_);
  TDownloaderEngine& engine = downloader_.Engine();
  if (result.Completed()) {
    // The counters include the reply's head; the file on disk is what the user asked for.
    const auto file = FileStream::Open(folder + name, FileStream::Mode::OpenRead, nullptr);
    const std::int64_t size = file ? file->Size() : engine.BytesToDownload();
    form_.DownloadEnded(size, size, engine.AverageSpeed(), true);
    result.Bytes = static_cast<std::uint64_t>(size);
  } else {
    form_.DownloadEnded(engine.BytesToDownload(), engine.BytesDownloaded(), engine.AverageSpeed(),
                        false);
    result.Bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(engine.BytesDownloaded(), 0));
  }
  return result;
}

// The component's proxy settings for this download: the planned proxy, or none.
std::optional<ProxyAddress> ComponentDownloader::UseProxyFor(const std::string& url) {
  std::optional<ProxyAddress> proxy;
  if (planner_) proxy = planner_(url);
  downloader_.Proxy().ProxyHost = proxy ? proxy->Host : std::string();
  downloader_.Proxy().ProxyPort = proxy ? std::to_string(proxy->Port) : std::string();
  return proxy;
}

StartFacts ComponentDownloader::FactsAfterStart(const std::string& raised) {
  StartFacts facts;
  facts.Last = downloader_.LastResult();
  facts.Raised = raised;
  facts.Paused = paused_;
  facts.Connected = connected_;
  return facts;
}

// The component hashes each file while it arrives and asks the check before the final name.
void ComponentDownloader::SetFileCheck(FileCheck check) {
  downloader_.SetOnVerifyFile(std::move(check));
}

void ComponentDownloader::Pause() {
  paused_ = true;
  downloader_.SetDownloadStatus(stPause);
  // A server that sends nothing raises no data event to close on: stop the socket's wait too.
  if (THTTPDownloader* http = HttpEngine()) http->HTTPSend().Abort();
}

}  // namespace ov
