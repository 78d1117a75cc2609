// The installer window's behaviour, independent of the windowing toolkit: start state per
// edition, licence acceptance, buttons, contact links, installation log and download progress.
// It drives an InstallerView and serves the installation workflow as its InstallerUi.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "installer/install_context.h"
#include "installer/install_log_file.h"
#include "installer/installer_ui.h"
#include "net/block_socket_types.h"
#include "ui/downloader_state.h"
#include "ui/installer_view.h"
#include "ui/progress_format.h"

namespace ov {

// What the window needs from the workflow behind "Instalar" and "Cancelar".
struct InstallActions {
  // Runs one installation (decision and steps) and returns when it has ended.
  std::function<void()> Install;
  // Asked while an installation runs: pause a running download and stop after the running step.
  std::function<void()> RequestCancel;
};

struct PrincipalSettings {
  std::string ExecutablePath;   // gives the message boxes' caption
  NumberSeparators Separators;  // the locale's, read once at start
  std::string WhatsAppHost;     // click-to-chat host
  std::string VendorWhatsApp;   // international digits
  std::string VendorSite;       // web-site host name
  // Millisecond clock; pumps window messages from progress events at most every
  // kPumpIntervalMs. Empty: the steady clock.
  std::function<std::uint32_t()> Tick;
};

class TFPrincipal : public InstallerUi {
 public:
  // Messages are handled at least this often while a download runs (progress events and the
  // socket's heartbeat), so the window answers well within a quarter of a second.
  static constexpr std::uint32_t kPumpIntervalMs = 100;

  TFPrincipal(InstallerView& view, PrincipalSettings settings);

  // Applies the edition to the window: licence box, panel colour, title, "Instalar" disabled.
  void FormCreate(const InstallContext& context);
  const InstallContext& Context() const { return context_; }

  void SetInstallActions(InstallActions actions) { actions_ = std::move(actions); }
  // Reads the download component's status (stStop/stPause decide what a socket close shows).
  void SetDownloaderStatusQuery(std::function<DownloaderState()> query) {
    download_status_ = std::move(query);
  }

  // Every line the window's log shows goes to this file as well; none by default. Must outlive
  // the presenter.
  void SetLogFile(InstallLogFile* log_file) { log_file_ = log_file; }

  // A run that nobody watches (/SILENT, /VERYSILENT): no box is shown. Information becomes a
  // log line, each Yes/No question takes its unattended answer (logged with the question), and
  // a failure is only logged, as the workflow already does.
  void SetUnattended(bool unattended) { unattended_ = unattended; }

  // "Instalar" is enabled exactly when "Aceito" (index 1) is selected.
  void RGAceiteClick(int selected_index);
  // Ends the application; during an installation the end waits until the running step is over.
  void BtnCancelarClick();
  // The window's close box: the same as "Cancelar".
  void FormClose() { BtnCancelarClick(); }
  // Runs one installation; ignored while one already runs.
  void BtnInstalarClick();
  void Label5Click();  // chat with the vendor
  void Label7Click();  // the vendor's web site

  bool Installing() const { return installing_; }
  const std::string& Title() const { return title_; }

  // From the socket's heartbeat while a transfer waits for the network.
  void PumpWhileWaiting() { PumpFromProgress(); }
  // The end of one download: a complete one shows its real size (bytes_to_download, the file's
  // size) on the bar and the status line, where the last progress event may have come one block
  // short; a failed one keeps its count and drops speed and time, which no longer mean anything.
  void DownloadEnded(std::int64_t bytes_to_download, std::int64_t bytes_downloaded,
                     double average_speed, bool completed);

  // Download progress, from the download component's events.
  void DownloaderHookStatus(const void* sender, THookSocketReason reason,
                            std::int32_t bytes_to_download, std::int32_t bytes_downloaded);
  void DownloaderHookMonitor(const void* sender, std::int32_t bytes_to_download,
                             std::int32_t bytes_downloaded, double average_speed,
                             std::uint16_t hour, std::uint16_t min, std::uint16_t sec);

  // InstallerUi
  void StartLog() override;
  void AddLog(const std::string& line) override;
  void SetStatus(const std::string& text) override;
  void ShowInformation(const std::string& text) override;
  bool AskYesNo(DecisionQuestionId question, const std::string& caption, const std::string& text,
                MessageIcon icon) override;
  void ShowError(const std::string& text) override;
  void ProcessMessages() override;
  void WaitResponsive(int milliseconds, const bool& stop) override;
  void EndApplication() override;

 private:
  void OpenLink(const std::string& url);
  void PumpFromProgress();

  InstallerView& view_;
  PrincipalSettings settings_;
  std::string title_;
  InstallContext context_;
  InstallActions actions_;
  std::function<DownloaderState()> download_status_;
  InstallLogFile* log_file_ = nullptr;
  bool unattended_ = false;
  bool installing_ = false;
  bool end_pending_ = false;
  bool pumped_once_ = false;
  std::uint32_t last_pump_ = 0;
};

}  // namespace ov
