#pragma once
// One computer, window and download server for the installation workflow's tests.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "installer/installation_workflow.h"
#include "support/fake_downloader.h"
#include "support/fake_platform.h"
#include "unit/installer/recording_ui.h"

namespace ov {

inline const std::string kIp = "C:\\Ovilar_Conserto\\";
inline const std::string kBase = "http://srv.test/instalador/";
inline const std::string kDb = kIp + "DBOVILAR_KOVRA.FDB";
inline const std::string kReminder =
    "N\u00c3O ESQUE\u00c7A DE EXECUTAR ESTE INSTALADOR COM PERMISS\u00c3O DE ADMINISTRADOR";
inline const std::string kSuccess = "Instala\u00e7\u00e3o concluida com sucesso.";
// How a failure box ends: running again resumes, or only helps once the cause is mended.
inline const std::string kRerunResumes =
    "Execute o instalador novamente: a instala\u00e7\u00e3o continua de onde parou.";
inline const std::string kRerunNeedsAMend =
    "Executar o instalador novamente n\u00e3o resolve enquanto o problema acima n\u00e3o for "
    "corrigido.";

inline bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

inline bool AnyContains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// One computer, window and download server for a run; the tests use it directly, and the
// failure tables make a fresh one per case.
struct Installation {
  Installation() {
    for (const char* path :
         {"Firebird3.0.exe", "RAR.exe", "Ovilar.Conserto/executavel.rar", "arquivos.rar",
          "Ovilar.Conserto/Banco21.rar", "Ovilar.Conserto/Banco30.rar"}) {
      downloader.Served[kBase + path] = std::string("body of ") + path;
    }
    archives["executavel.rar"] = {{"Ovilar.exe", "program"}, {"instala.bat", "regsvr32 ..."}};
    archives["arquivos.rar"] = {{"teamviewer.exe", "tv"}};
    archives["Banco21.rar"] = {{"DBOVILAR_KOVRA.FDB", "empty 2.1 database"}};
    archives["Banco30.rar"] = {{"DBOVILAR_KOVRA.FDB", "empty 3.0 database"}};
    platform.Shell.OnRun = [this](const std::string& file) { return RunProgram(file); };
  }

  // What the scripts' programs do: RAR.exe unpacks the archive named in desc.bat's command line
  // (exit 3 when it cannot read it, as RAR does), the server's setup registers its service.
  std::uint32_t RunProgram(const std::string& file) {
    scripts_at_run.push_back(platform.Files.Content(file));
    if (file == kIp + "instalandoversao.bat") {
      if (setup_exit == 0 && setup_registers_service && platform.Services.Names->empty())
        ServiceAndUninstallEntry("FirebirdServerDefaultInstance",
                                 "C:\\Program Files\\Firebird\\Firebird_3_0\\unins000.exe");
      return setup_exit;
    }
    if (file == kIp + "instala.bat") return instala_exit;
    if (file != kIp + "desc.bat") return 0;
    const std::string command = platform.Files.Content(file);
    const std::size_t open = command.find("x \"") + 3;
    const std::string archive_path = command.substr(open, command.find('"', open) - open);
    const std::string archive = archive_path.substr(archive_path.rfind('\\') + 1);
    if (command.find(kIp + "RAR.exe\"") == std::string::npos ||
        !platform.Files.FileExists(kIp + "RAR.exe") || !platform.Files.FileExists(archive_path))
      return 3;
    if (rar_exit != 0) return rar_exit;
    for (const auto& [name, bytes] : archives[archive]) platform.Files.Put(kIp + name, bytes);
    return 0;
  }

  void ServiceAndUninstallEntry(const std::string& service, const std::string& uninstall) {
    platform.Services.Names = std::vector<std::string>{service};
    platform.Registry.AddUninstallEntry("FB", "Firebird Server", uninstall);
  }

  std::vector<std::string> Urls() const {
    std::vector<std::string> urls;
    for (const auto& r : downloader.Requests) urls.push_back(r.Url.substr(kBase.size()));
    return urls;
  }

  std::vector<std::string> RunFiles() const {
    std::vector<std::string> files;
    for (const auto& r : platform.Shell.Runs) files.push_back(r.File.substr(kIp.size()));
    return files;
  }

  test::FakePlatform platform;
  test::FakeDownloader downloader{platform.Files};
  test::RecordingUi ui;
  InstallContext context = MakeInstallContext(3, kBase, platform.System);
  InstallationWorkflow workflow{context, platform.Bundle(), ui, downloader};
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> archives;
  std::vector<std::string> scripts_at_run;
  std::uint32_t setup_exit = 0, rar_exit = 0, instala_exit = 0;
  bool setup_registers_service = true;
};

}  // namespace ov
