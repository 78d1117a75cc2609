#pragma once
// What "Instalar" and "Cancelar" do: the administrator reminder, the server decision and the
// thirteen installation steps, over the platform seam, the window and the download component.

#include <optional>
#include <string>

#include "installer/exit_code.h"
#include "installer/file_downloader.h"
#include "installer/install_context.h"
#include "installer/install_log_file.h"
#include "installer/install_request.h"
#include "installer/installer_ui.h"
#include "platform/platform_services.h"

namespace ov {

enum class InstallOutcome {
  Completed,       // every step ran (perhaps with warnings); the final box was shown and the
                   // application asked to end
  Declined,        // the user said No to a question; nothing was installed
  Failed,          // a step failed; logged, error box shown, the window stays open for a rerun
  Cancelled,       // "Cancelar"/close during the run; stopped after the step that was running
  AlreadyRunning,  // a second "Instalar" while an installation runs; ignored
};

// The program's exit code for the outcome of a run. Cancelar counts as declined: the user chose
// to stop, nothing failed.
ExitCode ExitCodeOf(InstallOutcome outcome);

class InstallationWorkflow {
 public:
  // All references must outlive the workflow.
  InstallationWorkflow(const InstallContext& context, PlatformServices platform, InstallerUi& ui,
                       FileDownloader& downloader);

  // The workflow part of the "Instalar" click: reminder box, log start, server detection,
  // questions, then RunInstallation. Ignored (AlreadyRunning) while an installation runs.
  InstallOutcome BtnInstalarClick();

  // The installation steps for a decided request. Ends the application after the success box;
  // on failure logs the file or step, shows an error box and leaves the window open.
  InstallOutcome RunInstallation(const InstallRequest& request);

  // "Cancelar" or closing the window. True when nothing runs: the caller ends the application
  // now. While an installation runs: remembers the request, pauses a running download (its
  // ".part" stays for a later run), returns false; the workflow stops once the running step has
  // ended and then asks the application to end from the top of its own call.
  bool RequestCancel();

  bool IsRunning() const { return running_; }

  // The log file that also receives what only the file keeps (each download and program, the
  // outcome) and that the failure box names; none by default. Must outlive the workflow.
  void SetLogFile(InstallLogFile* log_file);

  // Who may reach the database port through the firewall rule; the build's choice by default.
  void SetFirewallScope(FirewallScope scope) { firewall_scope_ = scope; }

  // New attempts after a cut, reset or stalled download, each resuming its ".part".
  static constexpr int kDownloadRetries = 3;

 private:
  class Steps;  // the steps of one run
  InstallOutcome DecideAndInstall();
  InstallOutcome Execute(const InstallRequest& request);
  InstallOutcome Finish(InstallOutcome outcome);
  void FileLog(const std::string& line);
  std::string ErrorBoxText(const std::string& what, bool rerun_alone_helps) const;

  const InstallContext& context_;
  PlatformServices platform_;
  InstallerUi& ui_;
  FileDownloader& downloader_;
  bool running_ = false;
  bool cancel_requested_ = false;
  bool downloading_ = false;
  std::string running_script_;  // file name of the script being waited for, if any
  FirewallScope firewall_scope_;
  InstallLogFile* log_file_ = nullptr;
};

}  // namespace ov
