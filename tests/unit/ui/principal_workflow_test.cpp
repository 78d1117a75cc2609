// The window presenter driving the real installation workflow over in-memory platform fakes.
#include <gtest/gtest.h>

#include <algorithm>

#include "installer/installation_workflow.h"
#include "recording_view.h"
#include "support/fake_downloader.h"
#include "support/fake_platform.h"
#include "support/memory_log_files.h"
#include "ui/principal.h"

namespace ov {
namespace {

using testing_ui::RecordingView;

struct WindowWithWorkflow {
  WindowWithWorkflow() {
    PrincipalSettings settings;
    settings.ExecutablePath = "C:\\Temp\\Instalador.exe";
    // Time passes only while the window waits for messages.
    settings.Tick = [this] { return static_cast<std::uint32_t>(view.waited_ms); };
    form = std::make_unique<TFPrincipal>(view, settings);
    form->FormCreate(MakeInstallContext(3, "http://srv.test/instalador/", platform.System));
    workflow = std::make_unique<InstallationWorkflow>(form->Context(), platform.Bundle(), *form,
                                                      downloader);
    form->SetInstallActions(
        {[this] { workflow->BtnInstalarClick(); }, [this] { workflow->RequestCancel(); }});
  }
  const std::vector<std::string>& Log() { return view.lines[Control::MMLicencaUsoGratuito]; }

  RecordingView view;
  test::FakePlatform platform;
  test::FakeDownloader downloader{platform.Files};
  std::unique_ptr<TFPrincipal> form;
  std::unique_ptr<InstallationWorkflow> workflow;
};

TEST(PrincipalWorkflow, StartStateOfTheBuiltEdition) {
  WindowWithWorkflow w;
  EXPECT_EQ(w.view.caption[Control::LblSistema], "Demonstrativo \r\nOvilar - Conserto");
  EXPECT_TRUE(w.view.visible[Control::MMLicencaUsoDemo]);
  EXPECT_FALSE(w.view.visible[Control::MMLicencaUsoGratuito]);
  EXPECT_EQ(w.view.colour[Control::PTipo], kRed);
  EXPECT_FALSE(w.view.enabled[Control::BtnInstalar]);
  EXPECT_EQ(w.form->Context().InstallPath, "C:\\Ovilar_Conserto\\");
}

TEST(PrincipalWorkflow, InstalarShowsTheReminderAndTurnsTheLicenceBoxIntoTheLog) {
  WindowWithWorkflow w;
  w.form->RGAceiteClick(1);
  w.form->BtnInstalarClick();
  ASSERT_FALSE(w.view.boxes.empty());
  EXPECT_EQ(w.view.boxes[0].kind, "info");
  EXPECT_EQ(w.view.boxes[0].caption, "Instalador");
  EXPECT_EQ(w.view.boxes[0].text,
            "N\xC3\x83O ESQUE\xC3\x87"
            "A DE EXECUTAR ESTE INSTALADOR COM PERMISS\xC3\x83O DE ADMINISTRADOR");
  ASSERT_GE(w.Log().size(), 2u);
  EXPECT_EQ(w.Log()[0], "Aten\xC3\xA7\xC3\xA3o!!!");
  EXPECT_FALSE(w.view.visible[Control::MMLicencaUsoDemo]);
  EXPECT_TRUE(w.view.visible[Control::MMLicencaUsoGratuito]);
  EXPECT_FALSE(w.view.visible[Control::RGAceite]);
  EXPECT_TRUE(w.view.visible[Control::ProgressBar]);
}

// The user clicks while a file downloads (the progress events pump the window's messages).
TEST(PrincipalWorkflow, ClicksDuringADownloadPauseItAndEndOnlyAfterTheRun) {
  WindowWithWorkflow w;
  int transfers = 0, ends_inside = -1;
  w.downloader.DuringTransfer = [&] {
    if (++transfers > 1) return;
    w.form->BtnInstalarClick();  // a second installation must not start
    w.form->FormClose();
    ends_inside = w.view.ends;
  };
  w.form->BtnInstalarClick();
  ASSERT_EQ(w.downloader.Requests.size(), 1u);
  const auto& first = w.downloader.Requests[0];
  EXPECT_TRUE(w.platform.Files.FileExists(first.Folder + first.Name + ".part"));
  EXPECT_FALSE(w.platform.Files.FileExists(first.Folder + first.Name));
  EXPECT_EQ(ends_inside, 0);
  EXPECT_EQ(w.view.ends, 1);
  EXPECT_EQ(w.Log().back(), "Instala\xC3\xA7\xC3\xA3o interrompida a pedido do usu\xC3\xA1rio.");
  EXPECT_FALSE(w.form->Installing());
}

// "Instalar" is greyed out while a run goes on and comes back only when a failed run stops.
TEST(PrincipalWorkflow, InstalarIsDisabledDuringARunAndBackAfterAFailure) {
  WindowWithWorkflow w;
  w.form->RGAceiteClick(1);
  std::vector<bool> enabled_during;
  w.downloader.DuringTransfer = [&] {
    enabled_during.push_back(w.view.enabled[Control::BtnInstalar]);
  };
  w.form->BtnInstalarClick();  // nothing is served: the first download fails
  ASSERT_FALSE(enabled_during.empty());
  EXPECT_TRUE(std::none_of(enabled_during.begin(), enabled_during.end(), [](bool e) { return e; }));
  EXPECT_EQ(std::count_if(w.view.boxes.begin(), w.view.boxes.end(),
                          [](const auto& b) { return b.kind == "error"; }),
            1);
  EXPECT_TRUE(w.view.enabled[Control::BtnInstalar]);
  EXPECT_EQ(w.view.ends, 0);
  EXPECT_EQ(w.view.status, "Reconectando (3/3)\u2026");  // the automatic attempts were shown
  EXPECT_EQ(w.view.waited_ms, 1000 + 2000 + 3000);       // the growing pauses between them
}

// The log file holds what the window's log showed, each download attempt and the outcome, and
// the failure box says where it is.
TEST(PrincipalWorkflow, TheLogFileKeepsTheWindowsLinesDownloadsAndOutcome) {
  WindowWithWorkflow w;
  test::MemoryAppender files;
  test::FixedClock clock;
  files.Folders.insert("C:\\Ovilar_Conserto\\");
  InstallLogFile log(files, clock, w.form->Context().InstallPath, "");
  w.form->SetLogFile(&log);
  w.workflow->SetLogFile(&log);
  w.form->RGAceiteClick(1);
  w.form->BtnInstalarClick();  // nothing is served: the first download fails

  const std::string& text = files.Files["C:\\Ovilar_Conserto\\instalacao.log"];
  ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  std::vector<std::string> lines;
  for (std::size_t at = 3, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at + 20, end - at - 20));  // past "2026-03-07 09:05:01 "
  const std::vector<std::string> window = w.Log();
  ASSERT_EQ(lines.size(), window.size() + 4 + 1);  // four attempts and the outcome
  EXPECT_EQ(lines.front(), window.front());
  EXPECT_EQ(lines[lines.size() - 2], window.back());  // the failure, then the outcome
  EXPECT_EQ(lines.back(), "Resultado: falhou (c\u00f3digo de sa\u00edda 1).");
  const auto attempts = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("Download http://srv.test/instalador/Firebird3.0.exe: ", 0) == 0;
  });
  EXPECT_EQ(attempts, 1 + InstallationWorkflow::kDownloadRetries);
  ASSERT_FALSE(w.view.boxes.empty());
  EXPECT_EQ(w.view.boxes.back().kind, "error");
  const std::string where =
      "O registro da instala\u00e7\u00e3o est\u00e1 em C:\\Ovilar_Conserto\\instalacao.log.";
  EXPECT_EQ(w.view.boxes.back().text.substr(w.view.boxes.back().text.size() - where.size()), where);
}

// Nobody watches a silent run: no box at all; each question takes the answer that leaves the
// server as it is, logged beside the question.
TEST(PrincipalWorkflow, AnUnattendedRunShowsNoBoxAndLogsEachQuestionsAnswer) {
  struct Case {
    const char* uninstall;
    const char* answer;
    bool goes_on;  // the run goes on to its downloads, keeping the server
  };
  const Case cases[] = {
      {"C:\\Firebird\\Firebird_1_5\\unins000.exe", "N\u00e3o", false},  // remove it? no
      {"C:\\Firebird\\Firebird_2_5\\unins000.exe", "N\u00e3o", true},   // replace it? no
      {"C:\\Outro\\unins000.exe", "Sim", true},  // install beside an unknown one? yes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uninstall);
    WindowWithWorkflow w;
    w.platform.Services.Names = std::vector<std::string>{"FirebirdServerDefaultInstance"};
    w.platform.Registry.AddUninstallEntry("FB", "Firebird Server", c.uninstall);
    w.form->SetUnattended(true);
    w.form->RGAceiteClick(1);
    w.form->BtnInstalarClick();  // nothing is served: a run that goes on fails at its download
    EXPECT_TRUE(w.view.boxes.empty());
    const std::vector<std::string>& log = w.Log();
    const auto asked = std::find_if(log.begin(), log.end(), [](const std::string& line) {
      return line.rfind("Pergunta \"", 0) == 0;
    });
    ASSERT_NE(asked, log.end());
    ASSERT_NE(asked + 1, log.end());
    EXPECT_EQ(*(asked + 1), std::string("Resposta autom\u00e1tica (instala\u00e7\u00e3o "
                                        "silenciosa): ") +
                                c.answer);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("Pergunta", 0) == 0; }),
              1);
    EXPECT_EQ(w.downloader.Requests.empty(), !c.goes_on);
    if (c.goes_on) {
      EXPECT_EQ(w.downloader.Requests[0].Url, "http://srv.test/instalador/RAR.exe");
    }
    EXPECT_EQ(w.view.ends, 0);
    w.form->ShowInformation("Instala\u00e7\u00e3o conclu\u00edda.");  // an information box
    EXPECT_TRUE(w.view.boxes.empty());
    EXPECT_EQ(w.Log().back(), "Instala\u00e7\u00e3o conclu\u00edda.");
  }
}

}  // namespace
}  // namespace ov
