// Program entry of Instalador.exe: starts the socket interface, COM for this thread, the window
// and the installation workflow, runs the message loop, then releases them in reverse order.
#include <windows.h>
// after windows.h
#include <objbase.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "installer/command_line.h"
#include "installer/download_proxy.h"
#include "installer/install_context.h"
#include "installer/install_log_file.h"
#include "installer/install_log_lines.h"
#include "installer/installation_workflow.h"
#include "net/socket_interface.h"
#include "net/ssl_client.h"
#include "net/unicode.h"
#include "ov/build_config.h"
#include "platform/win32/process_guards.h"
#include "platform/win32/win32_file_appender.h"
#include "platform/win32/win32_local_clock.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_system_info.h"
#include "platform/win32/win32_system_proxy.h"
#include "ui/application_title.h"
#include "ui/component_downloader.h"
#include "ui/principal.h"
#include "ui/win32/principal_window.h"
#include "ui/win32/window_content.h"
#ifdef OV_SAMPLE_SITE_BASE_URL
#include "sample_site_config.h"
#endif

namespace {

// COM for the GUI thread as a single-threaded apartment (shell links, firewall objects).
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

std::string ExecutablePath() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return ov::Narrow(path);
}

// The sample-site build is this program downloading from the sample site on loopback instead
// of the configured server.
ov::InstallContext InstallContextOfThisBuild(const ov::SystemInfo& system) {
#ifdef OV_SAMPLE_SITE_BASE_URL
  ov::InstallContext context =
      ov::MakeInstallContext(ov::build_config::kEditionSelector, OV_SAMPLE_SITE_BASE_URL, system);
  context.SigningKeyPem = *ov::sample_site::kSigningKeyPem != '\0'
                              ? ov::sample_site::kSigningKeyPem
                              : ov::build_config::kSigningKeyPem;
  return context;
#else
  return ov::MakeBuildInstallContext(system);
#endif
}

// The sample-site build trusts the sample site's test CA, and only it, for every download; the
// product's build keeps the CA of OV_CA_CERT or the system's roots.
void TrustTheCAOfThisBuild() {
#ifdef OV_SAMPLE_SITE_BASE_URL
  if (*ov::sample_site::kCaCertPem != '\0') ov::DefaultCertCA = ov::sample_site::kCaCertPem;
#endif
}

// What followed the program's name, without the blanks in between.
std::string CommandLineArguments() {
  std::string_view arguments = ov::ArgumentsAfterProgramName(ov::Narrow(GetCommandLineW()));
  while (!arguments.empty() && (arguments.front() == ' ' || arguments.front() == '\t'))
    arguments.remove_prefix(1);
  return std::string(arguments);
}

void ShowBox(const std::string& text, UINT icon) {
  const std::wstring caption = ov::Widen(ov::ApplicationTitle(ExecutablePath()));
  MessageBoxW(nullptr, ov::Widen(text).c_str(), caption.c_str(), MB_OK | icon);
}

void ShowStartError(const std::string& text) { ShowBox(text, MB_ICONERROR); }

const char* const kAlreadyRunningText =
    "O instalador j\u00e1 est\u00e1 em execu\u00e7\u00e3o neste computador. "
    "Aguarde o fim da instala\u00e7\u00e3o em andamento.";

int Ended(ov::InstallLogFile& log_file, ov::ExitCode code) {
  log_file.Write(ov::OutcomeLogLine(code));
  return static_cast<int>(code);
}

// Bad arguments, the help, or a silent run without /ACEITO: the run ends before anything is
// touched, with a box unless no window may be shown.
int EndBeforeInstalling(const ov::CommandLine& command_line, ov::ExitCode code,
                        ov::InstallLogFile& log_file) {
  const bool no_window = command_line.Options.Mode == ov::WindowMode::VerySilent;
  switch (command_line.State) {
    case ov::CommandLine::Status::BadArguments:
      log_file.Write(command_line.Error);
      if (!no_window) ShowStartError(command_line.Error);
      break;
    case ov::CommandLine::Status::Help:
      if (!no_window)
        ShowBox(ov::CommandLineHelpText(log_file.Paths().front()), MB_ICONINFORMATION);
      break;
    case ov::CommandLine::Status::Run:
      log_file.Write(ov::kLicenceNotAcceptedText);
      break;
  }
  return Ended(log_file, code);
}

int Run(HINSTANCE instance, int show, const ov::CommandLine& command_line) {
  const ov::CommandLineOptions& options = command_line.Options;
  const ov::InstallContext context = InstallContextOfThisBuild(ov::Win32SystemInfo());
  ov::Win32FileAppender log_appender;
  ov::Win32LocalClock log_clock;
  ov::InstallLogFile log_file(log_appender, log_clock, context.InstallPath, options.LogPath);
  for (const std::string& line : ov::RunStartLogLines(
           ov::build_config::kVersion, ov::Win32SystemInfo().Version(), CommandLineArguments()))
    log_file.Write(line);
  if (const auto code = ov::ExitBeforeInstalling(command_line))
    return EndBeforeInstalling(command_line, *code, log_file);

  // Two installers in one folder would download into and unpack over each other's files.
  const ov::SingleInstance only_one(ov::kInstallerMutexName);
  if (!only_one.Acquired()) {
    log_file.Write(kAlreadyRunningText);
    if (!ov::IsSilent(options.Mode)) ShowStartError(kAlreadyRunningText);
    return Ended(log_file, ov::ExitCode::AlreadyRunning);
  }
  ov::SocketInterfaceGuard sockets;
  ComApartment com;
  auto window =
      ov::win32::PrincipalWindow::Create(instance, ov::win32::LoadWindowContent(instance));
  ov::Win32Platform platform([&window] { return window->Handle(); });

  ov::PrincipalSettings settings;
  settings.ExecutablePath = ExecutablePath();
  settings.Separators = ov::win32::ReadLocaleSeparators();
  settings.WhatsAppHost = ov::build_config::kWhatsAppHost;
  settings.VendorWhatsApp = ov::build_config::kVendorWhatsApp;
  settings.VendorSite = ov::build_config::kVendorSite;
  ov::TFPrincipal form(*window, settings);
  window->SetErrorCaption(form.Title());
  form.FormCreate(context);
  form.SetLogFile(&log_file);
  form.SetUnattended(ov::IsSilent(options.Mode));

  ov::ComponentDownloader downloader(form);
  // The user's proxy settings as they are when the run starts; the log says once what they
  // decide, and again only when a download is decided otherwise.
  const ov::SystemProxySettings system_proxy = ov::Win32SystemProxyReader().CurrentUserSettings();
  std::string proxy_line;
  downloader.SetProxyPlanner([&](const std::string& url) {
    ov::DownloadProxyPlan plan = ov::PlanDownloadProxy(options, system_proxy, url);
    if (plan.LogLine != proxy_line) log_file.Write(proxy_line = plan.LogLine);
    return plan.Proxy;
  });
  ov::InstallationWorkflow workflow(form.Context(), platform.Services(), form, downloader);
  workflow.SetLogFile(&log_file);
  std::optional<ov::InstallOutcome> outcome;  // of the last installation, if any ran
  form.SetInstallActions({[&workflow, &outcome] { outcome = workflow.BtnInstalarClick(); },
                          [&workflow] { workflow.RequestCancel(); }});
  window->SetEvents({
      .BtnCancelarClick = [&form] { form.BtnCancelarClick(); },
      .BtnInstalarClick = [&form] { form.BtnInstalarClick(); },
      .Close = [&form] { form.FormClose(); },
      .RGAceiteClick = [&form](int index) { form.RGAceiteClick(index); },
      .Label5Click = [&form] { form.Label5Click(); },
      .Label7Click = [&form] { form.Label7Click(); },
  });

  if (options.Mode != ov::WindowMode::VerySilent) {
    ShowWindow(window->Handle(), show == SW_HIDE ? SW_SHOWNORMAL : show);
    UpdateWindow(window->Handle());
  }
  if (ov::IsSilent(options.Mode)) {
    // /ACEITO stands for the licence choice; the run goes from start to end by itself.
    form.RGAceiteClick(1);
    form.BtnInstalarClick();
    return static_cast<int>(ov::ExitCodeOf(outcome.value_or(ov::InstallOutcome::Failed)));
  }
  const int loop_result = window->RunMessageLoop();
  return outcome ? static_cast<int>(ov::ExitCodeOf(*outcome)) : loop_result;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  ov::RestrictDllSearchToSystem();  // before anything loads a DLL by name
  const ov::CommandLine command_line = ov::ParseCommandLine(ov::Narrow(GetCommandLineW()));
  TrustTheCAOfThisBuild();
  try {
    return Run(instance, show, command_line);
  } catch (const std::exception& error) {
    // Start-up failures (the socket interface first of all) come before any window exists.
    if (command_line.Options.Mode != ov::WindowMode::VerySilent) ShowStartError(error.what());
    return static_cast<int>(ov::ExitCode::Failed);
  }
}
