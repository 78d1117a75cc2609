#include "installer/installation_workflow.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "installer/batch_script.h"
#include "installer/desktop_integration.h"
#include "installer/download_failure_text.h"
#include "installer/install_log_lines.h"
#include "installer/server_decision.h"
#include "installer/server_detection.h"
#include "installer/signed_payload.h"
#include "net/flag_scope.h"
#include "ov/build_config.h"

namespace ov {
namespace {

const std::string kAdminReminder =
    "N\u00c3O ESQUE\u00c7A DE EXECUTAR ESTE INSTALADOR COM PERMISS\u00c3O DE ADMINISTRADOR";
const std::string kSuccess = "Instala\u00e7\u00e3o concluida com sucesso.";
const std::string kSuccessWithWarnings =
    "Instala\u00e7\u00e3o conclu\u00edda com avisos. Veja as linhas \"Aviso\" no registro acima.";
const std::string kCancelled = "Instala\u00e7\u00e3o interrompida a pedido do usu\u00e1rio.";
const std::string kNotVouched = " n\u00e3o confere com a assinatura digital do fornecedor.";

// A step that failed: its log line says what and which file. Some failures come back on every
// run until someone mends their cause (the server's certificate or files, this computer's clock).
struct StepFailure {
  std::string What;
  bool RerunAloneHelps = true;
};
// The user asked to stop; raised at the next step boundary.
struct CancelledRun {};

std::uint64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

FirewallScope BuildFirewallScope() {
  return std::strcmp(build_config::kFirewallScope, "any") == 0 ? FirewallScope::Any
                                                               : FirewallScope::LocalSubnet;
}

std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

// "terminou com o código 3" for a program that ended badly, or why it did not run.
std::string RunFailureText(const RunResult& run, const std::string& program) {
  if (run.State == RunResult::Status::NotStarted)
    return "n\u00e3o foi poss\u00edvel executar " + program;
  if (run.State == RunResult::Status::NoProcess)
    return "n\u00e3o foi poss\u00edvel saber como " + program + " terminou";
  return program + " terminou com o c\u00f3digo " + std::to_string(run.ExitCode);
}

// Files written or replaced between two looks at a folder, other than `ignored`.
bool AnyFileWritten(const FileMarks& before, const FileMarks& after, const std::string& ignored) {
  return std::any_of(after.begin(), after.end(), [&](const auto& entry) {
    if (entry.first == ignored) return false;
    const auto old = before.find(entry.first);
    return old == before.end() || old->second != entry.second;
  });
}

}  // namespace

class InstallationWorkflow::Steps {
 public:
  Steps(InstallationWorkflow& w, const InstallRequest& request)
      : w_(w),
        request_(request),
        ip_(w.context_.InstallPath),
        base_(w.context_.BaseUrl),
        sub_(w.context_.Profile.DownloadSubfolder),
        database_(ip_ + w.context_.Profile.DatabaseFile),
        payload_(w.context_.SigningKeyPem, base_) {}

  // The download component's check refers to this run: it ends with it.
  ~Steps() { w_.downloader_.SetFileCheck({}); }
  Steps(const Steps&) = delete;
  Steps& operator=(const Steps&) = delete;

  void Run() {
    database_existed_ = files().FileExists(database_);
    CreateInstallFolder();
    if (payload_.Enabled()) AcceptSignedManifest();
    if (request_.UninstallOld) UninstallOldServer();
    if (request_.InstallServer) InstallServer();
    Begin("Fazendo download do arquivo RAR.exe");
    DownloadFile(base_ + "RAR.exe", ip_, "RAR.exe");
    Begin("Fazendo download do sistema");
    DownloadAndExtract(base_ + sub_ + "executavel.rar", "executavel.rar");
    Begin("Fazendo download do Arquivos.rar");
    DownloadAndExtract(base_ + "arquivos.rar", "arquivos.rar");
    if (request_.DatabasePack == "2.1")
      FetchDatabasePack("Fazendo download do banco 2.1", "Banco21.rar");
    if (request_.DatabasePack == "3.0")
      FetchDatabasePack("Fazendo download do banco 3.0", "Banco30.rar");
    // Which archive carries which file is the server's business: check once all are unpacked.
    RequireFile(ip_ + w_.context_.Profile.MainExecutable);
    RequireFile(database_);
    Configure();
    RegisterProduct();
    CreateShortcuts();
    OpenFirewallPort();
  }

  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  FileSystem& files() { return w_.platform_.Files; }

  void CheckCancel() {
    if (w_.cancel_requested_) throw CancelledRun{};
  }

  // Every step starts with its log line, unless the user asked to stop after the previous one.
  void Begin(const std::string& log_line) {
    CheckCancel();
    w_.ui_.AddLog(log_line);
  }

  // Something went wrong that does not make the installation unusable: logged, and the final
  // message says the installation completed with warnings.
  void Warn(const std::string& text) {
    warnings_.push_back(text);
    w_.ui_.AddLog("Aviso: " + text);
  }

  void CreateInstallFolder() {
    Begin("Criando pasta de instala\u00e7\u00e3o");
    if (!files().DirectoryExists(ip_) && !files().CreateDirectories(ip_)) {
      throw StepFailure{"N\u00e3o foi poss\u00edvel criar a pasta " + ip_ + "."};
    }
  }

  void UninstallOldServer() {
    Begin("Desinstalando Firebird Antigo");
    w_.ui_.AddLog("Desinstalando versao 1.5 ou 2.1");
    const RunResult run =
        RunScriptOnce(ip_ + "desinstalandobanco.bat",
                      UninstallScript(FindUninstallString(w_.platform_.Registry, "Firebird")));
    // The server's own setup that follows tells whether the old server is really in the way.
    if (!run.Succeeded())
      Warn("a desinstala\u00e7\u00e3o do Firebird antigo falhou (" +
           RunFailureText(run, "desinstalandobanco.bat") + ").");
  }

  void InstallServer() {
    const std::string setup = ip_ + "Programas\\Firebird3.0.exe";
    const std::string setup_url = base_ + "Firebird3.0.exe";
    if (files().FileExists(setup)) DiscardIfNotVouched(setup, setup_url);
    if (!files().FileExists(setup)) {
      Begin("Fazendo download Firebird 3.0");
      DownloadFile(setup_url, ip_ + "Programas\\", "Firebird3.0.exe");
    }
    Begin("Instalando Firebird 3.0");
    RequireVouched(setup, setup_url);
    const RunResult run =
        RunScriptOnce(ip_ + "instalandoversao.bat", ServerSetupScript(ip_, request_.DatabasePack));
    const std::string failed = "Falha na instala\u00e7\u00e3o do Firebird 3.0 (" + setup + "): ";
    if (!run.Succeeded()) throw StepFailure{failed + RunFailureText(run, "o instalador") + "."};
    if (!FirebirdServicePresent(w_.platform_.Services)) {
      throw StepFailure{
          failed + "o servi\u00e7o do Firebird n\u00e3o existe ap\u00f3s a instala\u00e7\u00e3o."};
    }
  }

  void FetchDatabasePack(const std::string& log_line, const std::string& archive) {
    Begin(log_line);
    DownloadAndExtract(base_ + sub_ + archive, archive);
    if (backup_made_) w_.ui_.AddLog("Banco de dados existente mantido: " + database_);
  }

  void Configure() {
    Begin("Configurando arquivo de configura\u00e7\u00e3o.");
    const std::string error =
        w_.platform_.Ini.WriteString(ip_ + "ConfRede.ini", "Acesso", "BancoDeDados", database_);
    if (!error.empty()) throw StepFailure{"Falha ao gravar a configura\u00e7\u00e3o: " + error};
  }

  // The product's own script: the installer does not know what its exit code promises, so a
  // non-zero one is reported as a warning, not as a failed installation.
  void RegisterProduct() {
    Begin("Registrando DLLs");
    const RunResult run = RunAndWait(ip_ + "instala.bat");
    if (!run.Succeeded())
      Warn("o registro das DLLs falhou (" + RunFailureText(run, "instala.bat") + ").");
  }

  void CreateShortcuts() {
    Begin("Criando atalhos");
    const ShortcutServices services{w_.platform_.Shortcuts, w_.platform_.Registry,
                                    w_.platform_.System, files()};
    for (const std::string& name :
         {w_.context_.Profile.MainExecutable, std::string("teamviewer.exe")}) {
      const ShortcutResult result = CreateDesktopShortcut(services, ip_ + name, "", ip_, name);
      if (result.State == ShortcutResult::Status::ObjectFailed) {
        throw StepFailure{"Falha ao criar o atalho " + name + ".lnk: " + result.Error};
      }
      if (result.State == ShortcutResult::Status::SaveFailed) {
        Warn("o atalho " + name + ".lnk n\u00e3o p\u00f4de ser gravado na \u00e1rea de trabalho.");
      }
    }
  }

  // The program works on this computer without the rule; only other computers need it, and an
  // administrator can add it by hand. So a refused rule is a warning, not a failed installation.
  void OpenFirewallPort() {
    Begin("Adicionando permiss\u00e3o do Firewall");
    const int code = WindowsVersionCode(w_.platform_.System.Version());
    const FirewallResult result =
        AddFirewallPort(w_.platform_.FirewallRules, w_.platform_.Shell, "Firebird", 3050, code,
                        w_.firewall_scope_, [this] { w_.ui_.ProcessMessages(); });
    if (result.State == FirewallResult::Status::AlreadyOpen)
      w_.ui_.AddLog("A porta 3050 j\u00e1 estava liberada no Firewall.");
    if (result.State == FirewallResult::Status::Failed)
      Warn("n\u00e3o foi poss\u00edvel liberar a porta 3050 no Firewall (" + result.Error + ").");
  }

  // Before anything is taken from the server: its manifest, fetched afresh, must carry the
  // vendor's signature; from then on every download is judged against it while it arrives.
  void AcceptSignedManifest() {
    Begin("Conferindo a assinatura digital dos arquivos do servidor");
    const std::string manifest = FetchAfresh(std::string(crypto::kManifestName));
    const std::string signature = FetchAfresh(std::string(crypto::kManifestSignatureName));
    if (const auto refused = payload_.Accept(manifest, signature))
      throw StepFailure{*refused, false};
    w_.downloader_.SetFileCheck([this](const std::string&, const crypto::Sha256Digest& digest) {
      return payload_.Vouches(current_url_, digest);
    });
  }

  // A file of the server's folder downloaded anew (never one an earlier run left) and read.
  std::string FetchAfresh(const std::string& name) {
    const std::string path = ip_ + name;
    for (const std::string& old : {path, path + ".part"})
      if (files().FileExists(old)) files().RemoveFile(old);
    try {
      DownloadFile(base_ + name, ip_, name);
    } catch (const StepFailure& failure) {
      throw StepFailure{failure.What +
                            " Sem a lista de arquivos assinada pelo fornecedor nenhum arquivo "
                            "\u00e9 baixado nem executado.",
                        failure.RerunAloneHelps};
    }
    const std::optional<std::string> bytes = files().ReadFile(path, crypto::kMaxManifestBytes);
    if (!bytes) {
      throw StepFailure{"N\u00e3o foi poss\u00edvel ler o arquivo " + path +
                        " (a lista de arquivos assinada pelo fornecedor)."};
    }
    return *bytes;
  }

  // A file an earlier run left, about to be reused instead of downloaded: one the vendor's
  // signature does not vouch for (stale, damaged, planted) is deleted and downloaded again.
  void DiscardIfNotVouched(const std::string& path, const std::string& url) {
    if (!payload_.Enabled() || payload_.Vouches(url, files().Sha256OfFile(path))) return;
    if (!files().RemoveFile(path)) {
      throw StepFailure{"O arquivo " + path + kNotVouched +
                            " Ele n\u00e3o foi executado e n\u00e3o p\u00f4de ser apagado.",
                        false};
    }
    w_.ui_.AddLog("O arquivo " + path + kNotVouched +
                  " Ele n\u00e3o ser\u00e1 usado; uma nova c\u00f3pia ser\u00e1 baixada.");
  }

  // Right before a program runs: hashed again, so that nothing changed since it was checked.
  void RequireVouched(const std::string& path, const std::string& url) {
    if (!payload_.Enabled() || payload_.Vouches(url, files().Sha256OfFile(path))) return;
    throw StepFailure{
        "O arquivo " + path + kNotVouched +
            " Ele n\u00e3o foi executado: foi alterado depois do download, ou os "
            "arquivos do servidor n\u00e3o correspondem aos que o fornecedor assinou.",
        false};
  }

  // One download, resumed by itself after a cut or a stall; the final file must be there and no
  // ".part" left, else the run stops with the cause.
  void DownloadFile(const std::string& url, const std::string& folder, const std::string& name) {
    if (!files().DirectoryExists(folder)) files().CreateDirectories(folder);
    const std::string path = folder + name;
    for (int attempt = 1;; ++attempt) {
      DownloadResult result = DownloadOnce(url, folder, name);
      if (result.Completed() && files().FileExists(path) && !files().FileExists(path + ".part"))
        return;
      if (result.Completed()) {
        result.State = DownloadResult::Status::Failed;
        result.Cause = DownloadCause::Other;
      }
      RefineByDisk(result, path + ".part");
      if (!RetryCanHelp(result.Cause) || attempt > kDownloadRetries)
        throw StepFailure{"Falha no download de " + name + " (" + url +
                              "): " + DownloadFailureText(result, url, path),
                          !NeedsAMend(result.Cause)};
      w_.ui_.AddLog("Download de " + name + " interrompido: " +
                    DownloadFailureText(result, url, path) + " Tentando de novo (" +
                    std::to_string(attempt) + "/" + std::to_string(kDownloadRetries) + ").");
      w_.ui_.SetStatus("Reconectando (" + std::to_string(attempt) + "/" +
                       std::to_string(kDownloadRetries) + ")\u2026");
      w_.ui_.WaitResponsive(1000 * attempt, w_.cancel_requested_);
      StopIfCancelled(name);
    }
  }

  DownloadResult DownloadOnce(const std::string& url, const std::string& folder,
                              const std::string& name) {
    current_url_ = url;
    w_.downloading_ = true;
    const auto start = std::chrono::steady_clock::now();
    const DownloadResult result = w_.downloader_.Download(url, folder, name);
    w_.downloading_ = false;
    w_.FileLog(DownloadLogLine(url, result.Bytes, MillisecondsSince(start),
                               DownloadResultText(result, url, folder + name)));
    StopIfCancelled(name);
    return result;
  }

  static std::string DownloadResultText(const DownloadResult& result, const std::string& url,
                                        const std::string& path) {
    if (result.Completed()) return "conclu\u00eddo";
    if (result.State == DownloadResult::Status::Paused) return "pausado";
    return DownloadFailureText(result, url, path);
  }

  void StopIfCancelled(const std::string& name) {
    if (!w_.cancel_requested_) return;
    w_.ui_.AddLog("Download de " + name +
                  " pausado; a pr\u00f3xima execu\u00e7\u00e3o continua de onde parou.");
    throw CancelledRun{};
  }

  // A transfer that ended without a network cause may have hit the disk: ask the disk.
  void RefineByDisk(DownloadResult& result, const std::string& part) {
    if (result.Cause != DownloadCause::Other && result.Cause != DownloadCause::ConnectionCut &&
        result.Cause != DownloadCause::AccessDenied)
      return;
    switch (files().ProbeWrite(part)) {
      case WriteProblem::DiskFull:
        result.Cause = DownloadCause::DiskFull;
        break;
      case WriteProblem::AccessDenied:
        result.Cause = DownloadCause::AccessDenied;
        break;
      case WriteProblem::InUse:
        result.Cause = DownloadCause::FileInUse;
        break;
      case WriteProblem::None:
        break;
    }
  }

  void DownloadAndExtract(const std::string& url, const std::string& archive) {
    DownloadFile(url, ip_, archive);
    ExtractArchive(ip_ + archive);
  }

  // RAR's exit code must be 0 and files must have been written by this extraction: files an
  // earlier run left behind cannot stand in for an extraction that did nothing.
  void ExtractArchive(const std::string& archive_path) {
    if (!files().FileExists(ip_ + "RAR.exe")) DownloadFile(base_ + "RAR.exe", ip_, "RAR.exe");
    RequireVouched(ip_ + "RAR.exe", base_ + "RAR.exe");
    BackUpDatabase();
    const std::string script = ip_ + "desc.bat";
    WriteOrFail(script, ExtractionScript(ip_, archive_path));
    const FileMarks before = files().MarkFiles(ip_);
    const RunResult run = RunAndWait(script);
    const bool written = AnyFileWritten(before, files().MarkFiles(ip_), script);
    if (files().FileExists(script)) files().RemoveFile(script);
    RestoreDatabase();
    const std::string failed = "Falha ao descompactar " + FileNameOf(archive_path) + ": ";
    if (run.State == RunResult::Status::NotStarted)
      throw StepFailure{failed + "n\u00e3o foi poss\u00edvel executar " + script + "."};
    if (run.State == RunResult::Status::Ended && run.ExitCode != 0)
      throw StepFailure{failed + "RAR.exe terminou com o c\u00f3digo " +
                        std::to_string(run.ExitCode) + "."};
    if (!written) throw StepFailure{failed + "nenhum arquivo foi extra\u00eddo."};
  }

  // A rerun must not let an archive's empty database replace the customer's one.
  void BackUpDatabase() {
    if (!database_existed_ || backup_made_) return;
    backup_ = database_ + "." + files().TimestampText() + ".bak";
    if (!files().DuplicateFile(database_, backup_, false)) {
      throw StepFailure{"N\u00e3o foi poss\u00edvel copiar o banco de dados " + database_ +
                        " para " + backup_ + "."};
    }
    backup_made_ = true;
    w_.ui_.AddLog("C\u00f3pia de seguran\u00e7a do banco de dados: " + backup_);
  }

  void RestoreDatabase() {
    if (backup_made_ && !files().DuplicateFile(backup_, database_, true)) {
      throw StepFailure{"N\u00e3o foi poss\u00edvel restaurar o banco de dados " + database_ +
                        "; a c\u00f3pia de seguran\u00e7a est\u00e1 em " + backup_ + "."};
    }
  }

  void RequireFile(const std::string& path) {
    if (!files().FileExists(path)) {
      throw StepFailure{"O arquivo " + path +
                        " n\u00e3o foi encontrado ap\u00f3s descompactar os arquivos do sistema."};
    }
  }

  void WriteOrFail(const std::string& path, const std::vector<std::string>& lines) {
    const int code = WriteScript(files(), path, lines);
    if (code != 0)
      throw StepFailure{"Falha ao gravar o arquivo " + path + ": " + IoErrorText(code)};
  }

  // A script that is needed once and may hold a password: deleted as soon as it has run.
  RunResult RunScriptOnce(const std::string& path, const std::vector<std::string>& lines) {
    WriteOrFail(path, lines);
    const RunResult run = RunAndWait(path);
    if (files().FileExists(path)) files().RemoveFile(path);
    return run;
  }

  RunResult RunAndWait(const std::string& path) {
    w_.running_script_ = FileNameOf(path);
    const auto pump = [this] { w_.ui_.ProcessMessages(); };
    const RunResult run = w_.platform_.Shell.RunAndWait(path, ip_, pump);
    w_.running_script_.clear();
    w_.FileLog(run.State == RunResult::Status::Ended
                   ? ProgramLogLine(path, run.ExitCode)
                   : "Execu\u00e7\u00e3o: " + RunFailureText(run, path));
    return run;
  }

  InstallationWorkflow& w_;
  const InstallRequest& request_;
  const std::string ip_, base_, sub_, database_;
  SignedPayload payload_;
  std::string current_url_;  // the address of the running download, which its check judges
  bool database_existed_ = false;
  bool backup_made_ = false;
  std::string backup_;
  std::vector<std::string> warnings_;
};

InstallationWorkflow::InstallationWorkflow(const InstallContext& context, PlatformServices platform,
                                           InstallerUi& ui, FileDownloader& downloader)
    : context_(context),
      platform_(platform),
      ui_(ui),
      downloader_(downloader),
      firewall_scope_(BuildFirewallScope()) {}

InstallOutcome InstallationWorkflow::BtnInstalarClick() {
  if (running_) return InstallOutcome::AlreadyRunning;
  InstallOutcome outcome;
  {
    cancel_requested_ = false;
    FlagScope busy(running_);
    outcome = DecideAndInstall();
  }
  return Finish(outcome);
}

InstallOutcome InstallationWorkflow::RunInstallation(const InstallRequest& request) {
  if (running_) return InstallOutcome::AlreadyRunning;
  InstallOutcome outcome;
  {
    cancel_requested_ = false;
    FlagScope busy(running_);
    outcome = Execute(request);
  }
  return Finish(outcome);
}

bool InstallationWorkflow::RequestCancel() {
  if (!running_) return true;
  if (!cancel_requested_ && !running_script_.empty())
    ui_.AddLog("Cancelando\u2026 aguardando o fim de " + running_script_);
  cancel_requested_ = true;
  if (downloading_) downloader_.Pause();
  return false;
}

InstallOutcome InstallationWorkflow::DecideAndInstall() {
  ui_.ShowInformation(kAdminReminder);
  ui_.StartLog();
  ui_.AddLog("Aten\u00e7\u00e3o!!!");
  ui_.AddLog(kAdminReminder);
  const bool present = FirebirdServicePresent(platform_.Services);
  const std::string tag = present ? FirebirdVersionTag(platform_.Registry) : std::string();
  const auto request = DecideInstallRequest(present, tag, context_.Profile.Title, ui_);
  if (!request) return InstallOutcome::Declined;
  if (cancel_requested_) return InstallOutcome::Cancelled;
  return Execute(*request);
}

InstallOutcome InstallationWorkflow::Execute(const InstallRequest& request) {
  Steps steps(*this, request);
  try {
    steps.Run();
  } catch (const StepFailure& failure) {
    ui_.AddLog(failure.What);
    // The user is leaving: the failure is in the log, and no box holds the window open.
    if (cancel_requested_) {
      ui_.AddLog(kCancelled);
      return InstallOutcome::Cancelled;
    }
    ui_.ShowError(ErrorBoxText(failure.What, failure.RerunAloneHelps));
    return InstallOutcome::Failed;
  } catch (const CancelledRun&) {
    ui_.AddLog(kCancelled);
    return InstallOutcome::Cancelled;
  }
  const std::string& final_text = steps.Warnings().empty() ? kSuccess : kSuccessWithWarnings;
  ui_.AddLog(final_text);
  ui_.ShowInformation(final_text);
  return InstallOutcome::Completed;
}

ExitCode ExitCodeOf(InstallOutcome outcome) {
  switch (outcome) {
    case InstallOutcome::Completed:
      return ExitCode::Installed;
    case InstallOutcome::Declined:
    case InstallOutcome::Cancelled:
      return ExitCode::Declined;
    case InstallOutcome::AlreadyRunning:
      return ExitCode::AlreadyRunning;
    case InstallOutcome::Failed:
      break;
  }
  return ExitCode::Failed;
}

void InstallationWorkflow::SetLogFile(InstallLogFile* log_file) {
  log_file_ = log_file;
  // The server's setup script carries the administrator password; it never reaches the file.
  if (log_file_ != nullptr) log_file_->AddSecret(kFirebirdAdminPassword);
}

void InstallationWorkflow::FileLog(const std::string& line) {
  if (log_file_ != nullptr) log_file_->Write(line);
}

std::string InstallationWorkflow::ErrorBoxText(const std::string& what,
                                               bool rerun_alone_helps) const {
  std::string text = "A instala\u00e7\u00e3o n\u00e3o foi conclu\u00edda.\r\n\r\n" + what;
  text += rerun_alone_helps
              ? "\r\n\r\nExecute o instalador novamente: a instala\u00e7\u00e3o continua de onde "
                "parou."
              : "\r\n\r\nExecutar o instalador novamente n\u00e3o resolve enquanto o problema "
                "acima n\u00e3o for corrigido. Se precisar de ajuda, fale com o suporte.";
  if (log_file_ != nullptr && !log_file_->Paths().empty())
    text += "\r\n\r\n" + LogLocationText(log_file_->Paths().front());
  return text;
}

// Ends the application from the top of the click, after the run has fully unwound.
InstallOutcome InstallationWorkflow::Finish(InstallOutcome outcome) {
  FileLog(OutcomeLogLine(ExitCodeOf(outcome)));
  if (outcome == InstallOutcome::Completed || cancel_requested_) ui_.EndApplication();
  return outcome;
}

}  // namespace ov
