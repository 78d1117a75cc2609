// The window's download component as the installation workflow uses it: one TDownloader set
// up as the window has it (HTTP, proxy time-out 90 s, FTP time-out 300 s), its progress
// events shown by the window's presenter, a socket heartbeat that keeps the window answering
// while the transfer waits, a connect time limit, and a pause that keeps the ".part" for a later
// run.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "download/downloader.h"
#include "installer/file_downloader.h"
#include "ui/download_outcome.h"
#include "ui/principal.h"

namespace ov {

class THTTPDownloader;

class ComponentDownloader : public FileDownloader {
 public:
  static constexpr int kConnectTimeoutMs = 15000;
  static constexpr int kHeartbeatMs = 50;

  // `form` must outlive this object; its progress handlers and status query are attached here.
  explicit ComponentDownloader(TFPrincipal& form);
  ComponentDownloader(const ComponentDownloader&) = delete;
  ComponentDownloader& operator=(const ComponentDownloader&) = delete;

  // The proxy for one download's address, or none (straight to the server). Without a planner
  // every download goes straight to its server.
  using ProxyPlanner = std::function<std::optional<ProxyAddress>(const std::string& url)>;
  void SetProxyPlanner(ProxyPlanner planner) { planner_ = std::move(planner); }

  DownloadResult Download(const std::string& url, const std::string& folder,
                          const std::string& name) override;
  void Pause() override;
  void SetFileCheck(FileCheck check) override;

 private:
  THTTPDownloader* HttpEngine();
  void PrepareSocket(TDownloaderEngine& engine);
  StartFacts FactsAfterStart(const std::string& raised);
  std::optional<ProxyAddress> UseProxyFor(const std::string& url);

  TFPrincipal& form_;
  TDownloader downloader_;
  ProxyPlanner planner_;
  bool connected_ = false;
  bool paused_ = false;
};

}  // namespace ov
