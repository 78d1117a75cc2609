#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "installer/batch_script.h"
#include "support/memory_log_files.h"
#include "unit/installer/installation_fixture.h"

namespace ov {
namespace {

class InstallationTest : public ::testing::Test, public Installation {};

TEST_F(InstallationTest, NoServerInstallsServerAndTheThreeZeroPack) {
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  EXPECT_EQ(ui.Log, (std::vector<std::string>{
                        "Aten\u00e7\u00e3o!!!", kReminder, "Criando pasta de instala\u00e7\u00e3o",
                        "Fazendo download Firebird 3.0", "Instalando Firebird 3.0",
                        "Fazendo download do arquivo RAR.exe", "Fazendo download do sistema",
                        "Fazendo download do Arquivos.rar", "Fazendo download do banco 3.0",
                        "Configurando arquivo de configura\u00e7\u00e3o.", "Registrando DLLs",
                        "Criando atalhos", "Adicionando permiss\u00e3o do Firewall", kSuccess}));
  EXPECT_TRUE(ui.Questions.empty());
  EXPECT_EQ(ui.Information, (std::vector<std::string>{kReminder, kSuccess}));
  EXPECT_EQ(ui.Events.front(), "info:" + kReminder);
  EXPECT_EQ(ui.Events[1], "start-log");
  EXPECT_EQ(ui.Events.back(), "end");
  EXPECT_EQ(ui.EndRequests, 1);
  EXPECT_TRUE(ui.Errors.empty());

  EXPECT_EQ(Urls(), (std::vector<std::string>{"Firebird3.0.exe", "RAR.exe",
                                              "Ovilar.Conserto/executavel.rar", "arquivos.rar",
                                              "Ovilar.Conserto/Banco30.rar"}));
  EXPECT_EQ(downloader.Requests[0].Folder, kIp + "Programas\\");
  EXPECT_EQ(downloader.Requests[1].Folder, kIp);
  EXPECT_EQ(RunFiles(), (std::vector<std::string>{"instalandoversao.bat", "desc.bat", "desc.bat",
                                                  "desc.bat", "instala.bat"}));
  for (const auto& run : platform.Shell.Runs)
    EXPECT_EQ(run.WorkingDir, kIp);  // scripts run in the install folder
  EXPECT_GE(ui.Pumps, 5);
  // No script is left behind: the server script holds the administrator password.
  EXPECT_FALSE(platform.Files.FileExists(kIp + "instalandoversao.bat"));
  EXPECT_FALSE(platform.Files.FileExists(kIp + "desc.bat"));
  EXPECT_EQ(platform.Files.Content(kDb), "empty 3.0 database");
  EXPECT_EQ(scripts_at_run[3], "@echo Descompactando execut\xE1vel\r\n@echo off\r\n\"" + kIp +
                                   "RAR.exe\" x \"" + kIp + "Banco30.rar\"  \"" + kIp +
                                   "\" /y\r\n@echo on\r\n");

  ASSERT_EQ(platform.Ini.Writes.size(), 1u);
  EXPECT_EQ(platform.Ini.Writes[0].File, kIp + "ConfRede.ini");
  EXPECT_EQ(platform.Ini.Writes[0].Section, "Acesso");
  EXPECT_EQ(platform.Ini.Writes[0].Key, "BancoDeDados");
  EXPECT_EQ(platform.Ini.Writes[0].Value, "C:\\Ovilar_Conserto\\DBOVILAR_KOVRA.FDB");

  ASSERT_EQ(platform.Shortcuts.Links.size(), 2u);
  EXPECT_EQ(platform.Shortcuts.Links[0].Path, "C:\\Users\\Public\\Desktop\\Ovilar.exe.lnk");
  EXPECT_EQ(platform.Shortcuts.Links[0].Target, kIp + "Ovilar.exe");
  EXPECT_EQ(platform.Shortcuts.Links[0].WorkingDir, kIp);
  EXPECT_EQ(platform.Shortcuts.Links[1].Path, "C:\\Users\\Public\\Desktop\\teamviewer.exe.lnk");
  ASSERT_EQ(platform.FirewallRules.Ports.size(), 1u);
  EXPECT_EQ(platform.FirewallRules.Ports[0].Name, "Firebird");
  EXPECT_EQ(platform.FirewallRules.Ports[0].Number, 3050);
  EXPECT_EQ(platform.FirewallRules.Ports[0].Scope, FirewallScope::LocalSubnet);
  EXPECT_TRUE(platform.Shell.Hidden.empty());
}

// Beyond the window's lines, the log file gets every download with its size, every program with
// its exit code and the outcome; the server's setup password never reaches it.
TEST_F(InstallationTest, TheLogFileGetsDownloadsProgramsAndOutcome) {
  test::MemoryAppender files;
  test::FixedClock clock;
  files.Folders.insert(kIp);
  InstallLogFile log(files, clock, kIp, "");
  workflow.SetLogFile(&log);
  instala_exit = 5;  // a warning, the run still completes
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  const std::string& text = files.Files[kIp + "instalacao.log"];
  for (const std::string& line :
       {"Download " + kBase + "RAR.exe: 15 bytes em ",  // "body of RAR.exe"
        "Download " + kBase + "Ovilar.Conserto/executavel.rar: 38 bytes em ",
        "Executado " + kIp + "instalandoversao.bat: c\u00f3digo de sa\u00edda 0\r\n",
        "Executado " + kIp + "desc.bat: c\u00f3digo de sa\u00edda 0\r\n",
        "Executado " + kIp + "instala.bat: c\u00f3digo de sa\u00edda 5\r\n",
        std::string("Resultado: instalado (c\u00f3digo de sa\u00edda 0).\r\n")})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_NE(text.find(" - conclu\u00eddo\r\n"), std::string::npos);
  EXPECT_EQ(text.find(kFirebirdAdminPassword), std::string::npos);
}

TEST_F(InstallationTest, OldServerOneFiveAnsweredYesYesUninstallsFirst) {
  ServiceAndUninstallEntry("FirebirdServerDefaultInstance",
                           "C:\\Program Files\\Firebird\\Firebird_1_5\\unins000.exe");
  ui.Answers = {true, true};
  platform.System.Os = {2, 6, 1};  // Windows 7: the firewall rule goes through netsh
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  EXPECT_EQ(ui.Log, (std::vector<std::string>{
                        "Aten\u00e7\u00e3o!!!", kReminder, "Criando pasta de instala\u00e7\u00e3o",
                        "Desinstalando Firebird Antigo", "Desinstalando versao 1.5 ou 2.1",
                        "Fazendo download Firebird 3.0", "Instalando Firebird 3.0",
                        "Fazendo download do arquivo RAR.exe", "Fazendo download do sistema",
                        "Fazendo download do Arquivos.rar", "Fazendo download do banco 3.0",
                        "Configurando arquivo de configura\u00e7\u00e3o.", "Registrando DLLs",
                        "Criando atalhos", "Adicionando permiss\u00e3o do Firewall", kSuccess}));
  EXPECT_EQ(RunFiles().front(), "desinstalandobanco.bat");
  EXPECT_EQ(
      scripts_at_run[0],
      "@echo Desinstalando a versao antiga\r\n@echo off\r\n"
      "C:\\Program Files\\Firebird\\Firebird_1_5\\unins000.exe /SP /SILENT /CLEAN\r\n@echo on\r\n");
  EXPECT_FALSE(platform.Files.FileExists(kIp + "desinstalandobanco.bat"));
  EXPECT_EQ(scripts_at_run[1],
            "@echo Instalando a versao 3.0\r\n@echo off\r\n\"" + kIp +
                "Programas\\Firebird3.0.exe\" /SP- /SILENT /MERGETASKS=\"CopyFbClientAsGds32Task\" "
                "/PASSWORD=pinebrook\r\n@echo on\r\n");
  EXPECT_TRUE(platform.FirewallRules.Ports.empty());
  ASSERT_EQ(platform.Shell.Hidden.size(), 2u);
  EXPECT_EQ(platform.Shell.Hidden[1].first, "netsh.exe");
  EXPECT_EQ(platform.Shell.Hidden[1].second,
            "advfirewall firewall add rule name = \"Firebird\" dir = in action = allow protocol = "
            "TCP localport = 3050 remoteip = localsubnet");
}

TEST_F(InstallationTest, TwoFiveAnsweredNoKeepsTheServerAndFetchesTheTwoOnePack) {
  ServiceAndUninstallEntry("Firebird", "C:\\Firebird\\Firebird_2_5\\unins000.exe");
  ui.Answers = {false};
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  EXPECT_EQ(Urls(), (std::vector<std::string>{"RAR.exe", "Ovilar.Conserto/executavel.rar",
                                              "arquivos.rar", "Ovilar.Conserto/Banco21.rar"}));
  EXPECT_FALSE(AnyContains(ui.Log, "Desinstalando"));
  EXPECT_FALSE(AnyContains(ui.Log, "Instalando"));
  EXPECT_TRUE(Contains(ui.Log, "Fazendo download do banco 2.1"));
  EXPECT_FALSE(Contains(ui.Log, "Fazendo download do banco 3.0"));
  EXPECT_EQ(platform.Files.Content(kDb), "empty 2.1 database");
}

TEST_F(InstallationTest, ThreeZeroServerInstallsWithoutQuestionsOrServerSteps) {
  ServiceAndUninstallEntry("Firebird", "C:\\Program Files\\Firebird\\Firebird_3_0\\unins000.exe");
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  EXPECT_TRUE(ui.Questions.empty());
  EXPECT_EQ(RunFiles(),
            (std::vector<std::string>{"desc.bat", "desc.bat", "desc.bat", "instala.bat"}));
  EXPECT_TRUE(Contains(ui.Log, "Fazendo download do banco 3.0"));
}

TEST_F(InstallationTest, ServerSetupFromAnEarlierRunIsNotDownloadedAgain) {
  platform.Files.Put(kIp + "Programas\\Firebird3.0.exe", "setup");
  platform.Files.Put(kIp + "RAR.exe", "old rar");
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  EXPECT_FALSE(Contains(ui.Log, "Fazendo download Firebird 3.0"));
  EXPECT_TRUE(Contains(ui.Log, "Instalando Firebird 3.0"));
  EXPECT_EQ(Urls().front(), "RAR.exe");  // RAR.exe is fetched on every run
}

TEST_F(InstallationTest, DecliningLeavesTheComputerUnchangedAndAClickStartsOver) {
  ServiceAndUninstallEntry("Firebird", "C:\\Firebird\\Firebird_1_5\\unins000.exe");
  ui.Answers = {false};
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Declined);
  EXPECT_EQ(ui.Log, (std::vector<std::string>{"Aten\u00e7\u00e3o!!!", kReminder}));
  EXPECT_TRUE(platform.Files.Files.empty());
  EXPECT_TRUE(platform.Files.Folders.empty());
  EXPECT_EQ(ui.EndRequests, 0);
  EXPECT_FALSE(workflow.IsRunning());

  ui.Answers = {true, true};
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  EXPECT_EQ(ui.Information.size(), 3u);  // the reminder again, then success
}

// A failed step stops the run with a log line naming the file and an error box; never success.
TEST_F(InstallationTest, FailedStepsStopTheRunAndAreReported) {
  struct Case {
    const char* Name;
    std::function<void(Installation&)> Break;
    std::string LogPart;
  };
  const std::vector<Case> cases = {
      {"download cut off four times",
       [](Installation& t) { t.downloader.Served.erase(kBase + "arquivos.rar"); },
       "Falha no download de arquivos.rar (" + kBase +
           "arquivos.rar): a conex\u00e3o foi interrompida antes do fim do arquivo."},
      {"component error",
       [](Installation& t) { t.downloader.RaisedError = "Erro ao criar arquivo"; },
       "Falha no download de Firebird3.0.exe (" + kBase +
           "Firebird3.0.exe): Erro ao criar arquivo"},
      {"no main program",
       [](Installation& t) {
         t.archives["executavel.rar"].erase(t.archives["executavel.rar"].begin());
       },
       "O arquivo " + kIp +
           "Ovilar.exe n\u00e3o foi encontrado ap\u00f3s descompactar os arquivos do sistema."},
      {"no database", [](Installation& t) { t.archives["Banco30.rar"].clear(); },
       "Falha ao descompactar Banco30.rar: nenhum arquivo foi extra\u00eddo."},
      {"RAR fails", [](Installation& t) { t.rar_exit = 7; },
       "Falha ao descompactar executavel.rar: RAR.exe terminou com o c\u00f3digo 7."},
      {"server setup fails", [](Installation& t) { t.setup_exit = 2; },
       "Falha na instala\u00e7\u00e3o do Firebird 3.0 (" + kIp +
           "Programas\\Firebird3.0.exe): o instalador terminou com o c\u00f3digo 2."},
      {"server setup leaves no service", [](Installation& t) { t.setup_registers_service = false; },
       "o servi\u00e7o do Firebird n\u00e3o existe ap\u00f3s a instala\u00e7\u00e3o."},
      {"script not writable",
       [](Installation& t) { t.platform.Files.WriteErrors[kIp + "desc.bat"] = 5; },
       "Falha ao gravar o arquivo " + kIp + "desc.bat: File access denied"},
      {"ini not writable",
       [](Installation& t) { t.platform.Ini.Error = "Unable to write to " + kIp + "ConfRede.ini"; },
       "Unable to write to " + kIp + "ConfRede.ini"},
      {"shortcut object",
       [](Installation& t) {
         t.platform.Shortcuts.Result = {ShortcutResult::Status::ObjectFailed,
                                        "CoCreateInstance falhou"};
       },
       "Ovilar.exe.lnk: CoCreateInstance falhou"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Installation t;
    c.Break(t);
    EXPECT_EQ(t.workflow.BtnInstalarClick(), InstallOutcome::Failed);
    EXPECT_FALSE(Contains(t.ui.Log, kSuccess));
    EXPECT_TRUE(AnyContains(t.ui.Log, c.LogPart)) << t.ui.Log.back();
    ASSERT_EQ(t.ui.Errors.size(), 1u);
    EXPECT_NE(t.ui.Errors[0].find(c.LogPart), std::string::npos);
    EXPECT_NE(t.ui.Errors[0].find("Execute o instalador novamente"), std::string::npos);
    EXPECT_EQ(t.ui.EndRequests, 0);
    EXPECT_EQ(t.ui.Information.size(), 1u);  // only the reminder
    EXPECT_FALSE(t.workflow.IsRunning());
  }
}

TEST_F(InstallationTest, LaterStepsDoNotRunAfterAFailureAndARerunCompletes) {
  downloader.Served.erase(kBase + "Ovilar.Conserto/executavel.rar");
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Failed);
  EXPECT_EQ(ui.Log.back(), "Falha no download de executavel.rar (" + kBase +
                               "Ovilar.Conserto/executavel.rar): a conex\u00e3o foi interrompida "
                               "antes do fim do arquivo.");
  EXPECT_TRUE(platform.Files.FileExists(kIp + "executavel.rar.part"));
  EXPECT_TRUE(platform.Ini.Writes.empty());
  EXPECT_TRUE(platform.Shortcuts.Links.empty());

  downloader.Served[kBase + "Ovilar.Conserto/executavel.rar"] = "body";
  downloader.Requests.clear();
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  EXPECT_EQ(Urls().front(), "RAR.exe");  // the server setup from the first run is kept
  EXPECT_EQ(ui.EndRequests, 1);
}

TEST_F(InstallationTest, RerunKeepsTheCustomersDatabaseAndABackup) {
  platform.Files.Put(kDb, "customer invoices");
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  const std::string backup = kDb + ".20261210-031500.bak";
  EXPECT_EQ(platform.Files.Content(kDb), "customer invoices");
  EXPECT_EQ(platform.Files.Content(backup), "customer invoices");
  EXPECT_TRUE(Contains(ui.Log, "C\u00f3pia de seguran\u00e7a do banco de dados: " + backup));
  EXPECT_TRUE(Contains(ui.Log, "Banco de dados existente mantido: " + kDb));
  EXPECT_TRUE(Contains(ui.Log, kSuccess));
}

TEST_F(InstallationTest, RerunStopsWhenTheBackupCannotBeMade) {
  platform.Files.Put(kDb, "customer invoices");
  platform.Files.UncopyablePaths.insert(kDb + ".20261210-031500.bak");
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Failed);
  EXPECT_EQ(platform.Files.Content(kDb), "customer invoices");
  EXPECT_TRUE(platform.Shell.Runs.size() == 1 &&
              RunFiles()[0] == "instalandoversao.bat");  // nothing unpacked
}

TEST_F(InstallationTest, FirstInstallationMakesNoBackup) {
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  EXPECT_FALSE(AnyContains(ui.Log, "C\u00f3pia de seguran\u00e7a"));
  EXPECT_FALSE(platform.Files.FileExists(kDb + ".20261210-031500.bak"));
}

TEST_F(InstallationTest, SecondInstalarDuringARunIsIgnored) {
  std::vector<InstallOutcome> nested;
  ui.OnPump = [&] { nested.push_back(workflow.BtnInstalarClick()); };
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  ASSERT_FALSE(nested.empty());
  for (InstallOutcome o : nested) EXPECT_EQ(o, InstallOutcome::AlreadyRunning);
  EXPECT_EQ(ui.Information.size(), 2u);
  EXPECT_EQ(std::count(ui.Log.begin(), ui.Log.end(), kReminder), 1);
}

TEST_F(InstallationTest, CancelDuringAScriptStopsAfterThatStepAndEndsAtTheTop) {
  bool running_at_end = true;
  ui.OnPump = [&] {
    if (platform.Shell.Runs.size() == 1) {
      EXPECT_FALSE(workflow.RequestCancel());
    }
  };
  int end_calls_inside = 0;
  platform.Shell.OnRun = [&](const std::string&) {
    end_calls_inside += ui.EndRequests;
    platform.Services.Names = std::vector<std::string>{"FirebirdServerDefaultInstance"};
    return 0u;
  };
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Cancelled);
  running_at_end = workflow.IsRunning();
  EXPECT_FALSE(running_at_end);
  EXPECT_EQ(end_calls_inside, 0);
  EXPECT_EQ(ui.EndRequests, 1);
  EXPECT_EQ(ui.Log.back(), "Instala\u00e7\u00e3o interrompida a pedido do usu\u00e1rio.");
  EXPECT_EQ(ui.Log[ui.Log.size() - 3], "Instalando Firebird 3.0");  // the running step finished
  EXPECT_EQ(ui.Log[ui.Log.size() - 2], "Cancelando\u2026 aguardando o fim de instalandoversao.bat");
  EXPECT_EQ(RunFiles(), std::vector<std::string>{"instalandoversao.bat"});
  EXPECT_FALSE(Contains(ui.Log, kSuccess));
}

TEST_F(InstallationTest, CancelDuringADownloadPausesItAndARerunResumes) {
  downloader.DuringTransfer = [&] {
    if (downloader.Requests.back().Name == "executavel.rar") {
      EXPECT_FALSE(workflow.RequestCancel());
    }
  };
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Cancelled);
  EXPECT_TRUE(platform.Files.FileExists(kIp + "executavel.rar.part"));
  EXPECT_FALSE(platform.Files.FileExists(kIp + "executavel.rar"));
  EXPECT_TRUE(AnyContains(ui.Log, "Download de executavel.rar pausado"));
  EXPECT_TRUE(ui.Errors.empty());
  EXPECT_EQ(ui.EndRequests, 1);

  downloader.DuringTransfer = nullptr;
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  EXPECT_TRUE(platform.Files.FileExists(kIp + "executavel.rar"));
  EXPECT_FALSE(platform.Files.FileExists(kIp + "executavel.rar.part"));
}

TEST_F(InstallationTest, CancelWhenIdleEndsAtOnce) { EXPECT_TRUE(workflow.RequestCancel()); }

TEST_F(InstallationTest, UnstartableExtractionScriptStopsTheRun) {
  platform.Shell.Unstartable.insert(kIp + "desc.bat");
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Failed);
  EXPECT_EQ(ui.Log.back(),
            "Falha ao descompactar executavel.rar: n\u00e3o foi poss\u00edvel executar " + kIp +
                "desc.bat.");
  EXPECT_TRUE(platform.Ini.Writes.empty());
}

// Files an earlier run left in the folder must not pass for an extraction that wrote nothing.
TEST_F(InstallationTest, RerunWhoseExtractionWritesNothingFailsDespiteEarlierFiles) {
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  platform.Shell.OnRun = [this](const std::string& file) {
    return file == kIp + "desc.bat" ? 0u : RunProgram(file);  // "succeeds", unpacks nothing
  };
  test::RecordingUi rerun_ui;
  InstallationWorkflow rerun{context, platform.Bundle(), rerun_ui, downloader};
  EXPECT_EQ(rerun.BtnInstalarClick(), InstallOutcome::Failed);
  EXPECT_EQ(rerun_ui.Log.back(),
            "Falha ao descompactar executavel.rar: nenhum arquivo foi extra\u00eddo.");
  EXPECT_FALSE(Contains(rerun_ui.Log, kSuccess));
  EXPECT_EQ(rerun_ui.Errors.size(), 1u);
}

TEST_F(InstallationTest, ProductFilesMayComeFromAnyProductArchive) {
  archives["executavel.rar"] = {{"instala.bat", "regsvr32 ..."}};
  archives["arquivos.rar"] = {{"teamviewer.exe", "tv"}, {"Ovilar.exe", "program"}};
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  EXPECT_EQ(ui.Log.back(), kSuccess);
}

// The product's registration script and the firewall rule do not decide whether the program
// works on this computer: their failures are warnings and the final message says so.
TEST_F(InstallationTest, RegistrationAndFirewallFailuresAreWarnings) {
  instala_exit = 1;
  platform.FirewallRules.Error = "GloballyOpenPorts.Add: 0x80070005";
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  EXPECT_TRUE(Contains(
      ui.Log, "Aviso: o registro das DLLs falhou (instala.bat terminou com o c\u00f3digo 1)."));
  EXPECT_TRUE(Contains(ui.Log,
                       "Aviso: n\u00e3o foi poss\u00edvel liberar a porta 3050 no Firewall "
                       "(GloballyOpenPorts.Add: 0x80070005)."));
  const std::string warned =
      "Instala\u00e7\u00e3o conclu\u00edda com avisos. Veja as linhas \"Aviso\" no registro acima.";
  EXPECT_EQ(ui.Log.back(), warned);
  EXPECT_EQ(ui.Information.back(), warned);
  EXPECT_FALSE(Contains(ui.Log, kSuccess));
  EXPECT_TRUE(ui.Errors.empty());
  EXPECT_EQ(ui.EndRequests, 1);
}

TEST_F(InstallationTest, RerunAddsNoSecondFirewallRuleAndScopeFollowsTheSetting) {
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  workflow.SetFirewallScope(FirewallScope::Any);
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  ASSERT_EQ(platform.FirewallRules.Ports.size(), 1u);
  EXPECT_TRUE(Contains(ui.Log, "A porta 3050 j\u00e1 estava liberada no Firewall."));

  Installation other;
  other.workflow.SetFirewallScope(FirewallScope::Any);
  EXPECT_EQ(other.workflow.BtnInstalarClick(), InstallOutcome::Completed);
  ASSERT_EQ(other.platform.FirewallRules.Ports.size(), 1u);
  EXPECT_EQ(other.platform.FirewallRules.Ports[0].Scope, FirewallScope::Any);
}

TEST_F(InstallationTest, CutDownloadsResumeByThemselvesWithGrowingPauses) {
  const std::string url = kBase + "Ovilar.Conserto/executavel.rar";
  downloader.Failures[url] = {DownloadResult::Failure(DownloadCause::ConnectionCut),
                              DownloadResult::Failure(DownloadCause::TimedOut)};
  downloader.Failures[url][1].Seconds = 90;
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  EXPECT_EQ(std::count_if(downloader.Requests.begin(), downloader.Requests.end(),
                          [&](const auto& r) { return r.Url == url; }),
            3);
  EXPECT_EQ(ui.Status,
            (std::vector<std::string>{"Reconectando (1/3)\u2026", "Reconectando (2/3)\u2026"}));
  EXPECT_EQ(ui.Waits, (std::vector<int>{1000, 2000}));
  EXPECT_TRUE(Contains(ui.Log,
                       "Download de executavel.rar interrompido: o servidor srv.test "
                       "n\u00e3o respondeu em 90 segundos. Tentando de novo (2/3)."));
  EXPECT_EQ(platform.Files.Content(kIp + "executavel.rar"),
            "body of Ovilar.Conserto/executavel.rar");
  EXPECT_EQ(ui.Log.back(), kSuccess);
}

// What retrying cannot cure stops at once, with the cause in plain words.
TEST_F(InstallationTest, FailuresByCauseStopAtOnceWithTheirOwnText) {
  const std::string url = kBase + "RAR.exe";
  auto server = DownloadResult::Failure(DownloadCause::ServerError);
  server.HttpCode = 404;
  server.HttpReason = "Not Found";
  auto busy = DownloadResult::Failure(DownloadCause::ServerError);
  busy.HttpCode = 503;
  busy.HttpReason = "Service Unavailable";
  auto write_error = DownloadResult::Failure(DownloadCause::WriteFailed);
  write_error.SystemError = 1117;
  // Causes that come back on every run until someone mends them: the box does not promise that
  // running again resumes the installation.
  struct Case {
    DownloadResult Result;
    WriteProblem Disk;
    std::string Text;
    bool NeedsAMend = false;
  } cases[] = {
      {server, WriteProblem::None, "arquivo n\u00e3o encontrado no servidor (HTTP 404 Not Found)."},
      {busy, WriteProblem::None, "o servidor respondeu com o erro HTTP 503 Service Unavailable."},
      {DownloadResult::Failure(DownloadCause::NameNotFound), WriteProblem::None,
       "o servidor srv.test n\u00e3o foi encontrado. Verifique a conex\u00e3o com a internet."},
      {DownloadResult::Failure(DownloadCause::ConnectionRefused), WriteProblem::None,
       "o servidor srv.test recusou a conex\u00e3o."},
      {DownloadResult::Failure(DownloadCause::ConnectionCut), WriteProblem::DiskFull,
       "n\u00e3o h\u00e1 espa\u00e7o livre no disco da pasta " + kIp + "."},
      {DownloadResult::Failure(DownloadCause::AccessDenied), WriteProblem::InUse,
       "o arquivo " + kIp + "RAR.exe est\u00e1 em uso por outro programa. Feche esse programa."},
      {DownloadResult::Failure(DownloadCause::AccessDenied), WriteProblem::None,
       "sem permiss\u00e3o para gravar na pasta " + kIp + "."},
      {DownloadResult::Failure(DownloadCause::DiskFull), WriteProblem::None,
       "n\u00e3o h\u00e1 espa\u00e7o livre no disco da pasta " + kIp + "."},
      {write_error, WriteProblem::None,
       "n\u00e3o foi poss\u00edvel gravar o arquivo " + kIp + "RAR.exe (erro 1117 do sistema)."},
      {DownloadResult::Failure(DownloadCause::CertificateUntrusted), WriteProblem::None,
       "o certificado de seguran\u00e7a do servidor srv.test n\u00e3o \u00e9 "
       "confi\u00e1vel. O download foi recusado para proteger este computador.",
       true},
      {DownloadResult::Failure(DownloadCause::CertificateOutOfDate), WriteProblem::None,
       "o certificado de seguran\u00e7a do servidor srv.test est\u00e1 vencido ou ainda "
       "n\u00e3o \u00e9 v\u00e1lido. Confira a data e a hora deste computador.",
       true},
      {DownloadResult::Failure(DownloadCause::CertificateNameMismatch), WriteProblem::None,
       "o certificado de seguran\u00e7a apresentado n\u00e3o pertence ao servidor srv.test. "
       "O download foi recusado para proteger este computador.",
       true},
      {DownloadResult::Failure(DownloadCause::SecureConnectionFailed), WriteProblem::None,
       "n\u00e3o foi poss\u00edvel estabelecer uma conex\u00e3o segura (HTTPS) com o "
       "servidor srv.test.",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Installation t;
    t.platform.Files.Put(kIp + "Programas\\Firebird3.0.exe", "setup");
    t.downloader.Failures[url] = {c.Result, c.Result, c.Result, c.Result};
    if (c.Disk != WriteProblem::None) t.platform.Files.Problems[kIp] = c.Disk;
    EXPECT_EQ(t.workflow.BtnInstalarClick(), InstallOutcome::Failed);
    EXPECT_EQ(t.downloader.Requests.size(), 1u);
    EXPECT_TRUE(t.ui.Waits.empty());
    EXPECT_EQ(t.ui.Log.back(), "Falha no download de RAR.exe (" + url + "): " + c.Text);
    ASSERT_EQ(t.ui.Errors.size(), 1u);
    EXPECT_NE(t.ui.Errors[0].find(c.Text), std::string::npos);
    EXPECT_EQ(t.ui.Errors[0].find(kRerunResumes) == std::string::npos, c.NeedsAMend);
    EXPECT_EQ(t.ui.Errors[0].find(kRerunNeedsAMend) != std::string::npos, c.NeedsAMend);
  }
}

TEST_F(InstallationTest, CancelDuringTheReconnectPauseStopsWithThePartKept) {
  const std::string url = kBase + "RAR.exe";
  downloader.Failures[url] = {DownloadResult::Failure(DownloadCause::ConnectionCut)};
  ui.OnWait = [&] { EXPECT_FALSE(workflow.RequestCancel()); };
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Cancelled);
  EXPECT_TRUE(platform.Files.FileExists(kIp + "RAR.exe.part"));
  EXPECT_TRUE(AnyContains(ui.Log, "Download de RAR.exe pausado"));
  EXPECT_TRUE(ui.Errors.empty());
  EXPECT_EQ(ui.EndRequests, 1);
}

// A step that fails after "Cancelar" (the setup was running when the user clicked) is logged,
// but no error box holds the window the user is closing.
TEST_F(InstallationTest, FailureOfTheStepRunningWhenCancelledEndsWithoutAnErrorBox) {
  setup_exit = 1;
  ui.OnPump = [&] {
    if (platform.Shell.Runs.size() == 1) workflow.RequestCancel();
  };
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Cancelled);
  EXPECT_TRUE(AnyContains(ui.Log, "o instalador terminou com o c\u00f3digo 1"));
  EXPECT_EQ(ui.Log.back(), "Instala\u00e7\u00e3o interrompida a pedido do usu\u00e1rio.");
  EXPECT_TRUE(ui.Errors.empty());
  EXPECT_EQ(ui.EndRequests, 1);
}

}  // namespace
}  // namespace ov
