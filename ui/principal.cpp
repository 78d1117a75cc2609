/*
 * Implements the installer window's behaviour on top of an InstallerView. FormCreate sets the
 * window for the edition, and BtnInstalarClick runs the workflow's Install with installing_ set. A
 * cancel or end asked for during that run only sets end_pending_, and the window is ended once
 * Install returns. The download component's hook events move the bar and the status line and pump
 * window messages, at most once every kPumpIntervalMs. In an unattended run, message boxes become
 * log lines or automatic answers.
 */
#include "ui/principal.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <utility>

#include "ui/application_title.h"
#include "ui/url_encoding.h"

namespace ov {
namespace {

// Shown both when the chat address cannot be built and when the browser refuses an address.
constexpr const char* kBrowserError = "Erro ao Abrir navedador ";

// Truncated to 32 bits, so it wraps about every 49.7 days; callers subtract in unsigned
// arithmetic, which keeps elapsed times right across the wrap.
std::uint32_t SteadyMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

Rgb ToRgb(PanelRgb colour) { return Rgb{colour.R, colour.G, colour.B}; }

}  // namespace

TFPrincipal::TFPrincipal(InstallerView& view, PrincipalSettings settings)
    : view_(view),
      settings_(std::move(settings)),
      title_(ApplicationTitle(settings_.ExecutablePath)) {
  // Calling an empty std::function throws, so the steady clock takes the place of a missing Tick.
  if (!settings_.Tick) settings_.Tick = SteadyMilliseconds;
}

void TFPrincipal::FormCreate(const InstallContext& context) {
  context_ = context;
  view_.SetVisible(Control::MMLicencaUsoGratuito, false);
  view_.SetVisible(Control::MMLicencaUsoDemo, false);
  // Red stays for LicenceKind::None. Every other kind takes the edition's colour, and only Free
  // and Demo show a licence box.
  view_.SetColour(Control::PTipo, kRed);
  if (context_.Profile.Licence == LicenceKind::Free)
    view_.SetVisible(Control::MMLicencaUsoGratuito, true);
  if (context_.Profile.Licence == LicenceKind::Demo)
    view_.SetVisible(Control::MMLicencaUsoDemo, true);
  if (context_.Profile.Licence != LicenceKind::None)
    view_.SetColour(Control::PTipo, ToRgb(context_.Profile.PanelColour));
  view_.SetCaption(Control::LblSistema, context_.Profile.Title);
  // Index 0 disables "Instalar" until the user picks acceptance.
  RGAceiteClick(0);
}

void TFPrincipal::RGAceiteClick(int selected_index) {
  view_.SetEnabled(Control::BtnInstalar, selected_index != 0);
}

void TFPrincipal::BtnCancelarClick() {
  if (!installing_) {
    view_.EndApplication();
    return;
  }
  // The running step finishes first; the end follows when the installation has returned.
  end_pending_ = true;
  // Without a RequestCancel the run goes on to its own end, and the window still closes only after
  // that.
  if (actions_.RequestCancel) actions_.RequestCancel();
}

void TFPrincipal::BtnInstalarClick() {
  if (installing_ || !actions_.Install) return;
  installing_ = true;
  // "Instalar" says by its look that a run is going on; it comes back when a run stops without
  // ending the program (a failure or a declined question), ready for the next attempt.
  view_.SetEnabled(Control::BtnInstalar, false);
  view_.SetRunInProgress(true);
  // The destructor also runs if Install throws, so installing_ is always cleared. A cancel during
  // the run ends the program here instead of enabling "Instalar" again.
  struct Finish {
    TFPrincipal& self;
    ~Finish() {
      self.installing_ = false;
      self.view_.SetRunInProgress(false);
      if (self.end_pending_) {
        self.end_pending_ = false;
        self.view_.EndApplication();
      } else {
        self.view_.SetEnabled(Control::BtnInstalar, true);
      }
    }
  } finish{*this};
  actions_.Install();
}

void TFPrincipal::OpenLink(const std::string& url) {
  try {
    view_.OpenUrl(url);
  } catch (const std::exception&) {
    // Goes through ShowInformation, so an unattended run logs this text instead of showing a box.
    ShowInformation(kBrowserError);
  }
}

void TFPrincipal::Label5Click() {
  std::string url;
  try {
    // A failure to build the address is reported the same way as a failure to open it.
    url = WhatsAppChatUrl(settings_.WhatsAppHost, settings_.VendorWhatsApp);
  } catch (const std::exception&) {
    ShowInformation(kBrowserError);
    return;
  }
  OpenLink(url);
}

void TFPrincipal::Label7Click() { OpenLink(VendorSiteUrl(settings_.VendorSite)); }

void TFPrincipal::StartLog() {
  view_.SetVisible(Control::MMLicencaUsoDemo, false);
  view_.SetVisible(Control::MMLicencaUsoGratuito, true);
  view_.SetCaption(Control::MMLicencaUsoGratuito, "");
  view_.SetVisible(Control::RGAceite, false);
  view_.SetVisible(Control::ProgressBar, true);
}

void TFPrincipal::AddLog(const std::string& line) {
  view_.AppendLine(Control::MMLicencaUsoGratuito, line);
  if (log_file_ != nullptr) log_file_->Write(line);
}

void TFPrincipal::SetStatus(const std::string& text) { view_.SetStatusText(text); }

void TFPrincipal::ShowInformation(const std::string& text) {
  if (unattended_) {
    AddLog(text);
    return;
  }
  view_.ShowInformation(title_, text);
}

bool TFPrincipal::AskYesNo(DecisionQuestionId question, const std::string& caption,
                           const std::string& text, MessageIcon icon) {
  if (!unattended_) return view_.AskYesNo(caption, text, icon);
  // The answer comes from the question's id, not from the text; both the question and the answer
  // are logged.
  const bool yes = SilentAnswer(question);
  AddLog("Pergunta \"" + caption + "\": " + text);
  AddLog(std::string("Resposta autom\u00e1tica (instala\u00e7\u00e3o silenciosa): ") +
         (yes ? "Sim" : "N\u00e3o"));
  return yes;
}

void TFPrincipal::ShowError(const std::string& text) {
  // Nothing is logged here; the header says the workflow already logs the failure.
  if (!unattended_) view_.ShowError(title_, text);
}

void TFPrincipal::ProcessMessages() { view_.ProcessMessages(); }

// Messages are pumped before each check, so a handler that sets stop ends the wait at once. With
// milliseconds 0 there is exactly one pump. With 250 the sleeps are 100, 100 and 50, then one more
// pump.
void TFPrincipal::WaitResponsive(int milliseconds, const bool& stop) {
  const std::uint32_t start = settings_.Tick();
  for (;;) {
    view_.ProcessMessages();
    const std::uint32_t waited = settings_.Tick() - start;
    if (stop || waited >= static_cast<std::uint32_t>(milliseconds)) return;
    view_.WaitForMessages(static_cast<int>(std::min<std::uint32_t>(
        kPumpIntervalMs, static_cast<std::uint32_t>(milliseconds) - waited)));
  }
}

void TFPrincipal::DownloadEnded(std::int64_t bytes_to_download, std::int64_t bytes_downloaded,
                                double average_speed, bool completed) {
  // The bar and the formatter take 32-bit counts, so larger sizes are clamped to INT32_MAX.
  const auto shown = [](std::int64_t count) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
  };
  // A paused download leaves in place the "Download Pausado..." text that the socket close already
  // showed.
  if (download_status_ && download_status_() == DownloaderState::stPause) return;
  if (completed) {
    const std::int32_t size = shown(bytes_to_download);
    view_.SetProgressMax(size);
    view_.SetProgressPosition(size);
    view_.SetStatusText(FormatProgressLine(size, size, average_speed, 0, settings_.Separators));
    return;
  }
  // Nothing known of the file (no transfer began): nothing to show.
  view_.SetStatusText(bytes_to_download > 0
                          ? FormatProgressCount(shown(bytes_to_download), shown(bytes_downloaded),
                                                settings_.Separators)
                          : std::string());
}

void TFPrincipal::EndApplication() {
  // Asked from inside an installation: the window goes once the installation has returned.
  if (installing_) {
    // This is the same deferral as "Cancelar", so the window is never destroyed under a running
    // Install.
    end_pending_ = true;
    return;
  }
  view_.EndApplication();
}

void TFPrincipal::PumpFromProgress() {
  const std::uint32_t now = settings_.Tick();
  // The first call always pumps. After that, with events at 0, 40 and 120 ms, pumps happen at 0
  // and 120 only.
  if (pumped_once_ && static_cast<std::uint32_t>(now - last_pump_) < kPumpIntervalMs) return;
  pumped_once_ = true;
  last_pump_ = now;
  view_.ProcessMessages();
}

void TFPrincipal::DownloaderHookStatus(const void* /*sender*/, THookSocketReason reason,
                                       std::int32_t bytes_to_download,
                                       std::int32_t bytes_downloaded) {
  switch (reason) {
    case THookSocketReason::HR_SocketClose: {
      const DownloaderState status =
          download_status_ ? download_status_() : DownloaderState::stNone;
      // A stop resets the bar, while a pause keeps its position so the partial progress stays
      // visible.
      if (status == DownloaderState::stStop) {
        view_.SetProgressPosition(0);
        view_.SetStatusText("Download Encerrado...");
      } else if (status == DownloaderState::stPause) {
        view_.SetStatusText("Download Pausado...");
      }
      break;
    }
    case THookSocketReason::HR_Connect:
      view_.SetProgressPosition(0);
      break;
    case THookSocketReason::HR_ReadCount:
      view_.SetProgressMax(bytes_to_download);
      view_.SetProgressPosition(bytes_downloaded);
      break;
    // Other socket reasons return before pumping, so only the three handled ones count toward the
    // pump interval.
    default:
      return;
  }
  PumpFromProgress();
}

void TFPrincipal::DownloaderHookMonitor(const void* /*sender*/, std::int32_t bytes_to_download,
                                        std::int32_t bytes_downloaded, double average_speed,
                                        std::uint16_t /*hour*/, std::uint16_t /*min*/,
                                        std::uint16_t sec) {
  // The bar's maximum is left as the last HR_ReadCount set it.
  view_.SetProgressPosition(bytes_downloaded);
  view_.SetStatusText(FormatProgressLine(bytes_to_download, bytes_downloaded, average_speed, sec,
                                         settings_.Separators));
  PumpFromProgress();
}

}  // namespace ov
