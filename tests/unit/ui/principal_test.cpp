/*
 * Tests TFPrincipal against a RecordingView. They cover the start state per edition after
 * FormCreate, the acceptance choice gating "Instalar", and what install, cancel and close clicks
 * do when idle and when they come from inside a run: they are ignored, deferred or forwarded.
 * Further tests check the run-in-progress flag, including when a run throws, the captions of
 * message boxes and the contact links. The last tests cover the progress display and the throttled
 * message pumping driven by downloader hook events. Each test builds a fresh view and form; the
 * install and cancel actions given to SetInstallActions run inside BtnInstalarClick, so a test can
 * click again from within a run.
 */
#include "ui/principal.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "recording_view.h"

namespace ov {
namespace {

using testing_ui::RecordingView;

// Tick is only set when a clock is passed; the lambda keeps the pointer, so each call reads the
// counter as the test has last changed it.
PrincipalSettings Settings(std::uint32_t* clock = nullptr) {
  PrincipalSettings s;
  s.ExecutablePath = "C:\\Downloads\\INSTALADOR.EXE";
  s.Separators = {",", "."};
  s.WhatsAppHost = "api.whatsapp.com";
  s.VendorWhatsApp = "5511900001111";
  s.VendorSite = "www.ovilar.example";
  if (clock) s.Tick = [clock] { return *clock; };
  return s;
}

// Builds a context with a fixed install path and the given title, licence and panel colour.
InstallContext Context(LicenceKind licence, PanelRgb panel, std::string title) {
  InstallContext c;
  c.Profile.Title = std::move(title);
  c.Profile.Licence = licence;
  c.Profile.PanelColour = panel;
  c.InstallPath = "C:\\Ovilar_Conserto\\";
  return c;
}

TEST(Principal, StartStatePerEdition) {
  struct Case {
    int selector;
    bool free_visible, demo_visible;
    Rgb panel;
    std::string title;
  } cases[] = {
      {-1, true, false, kRed, "Sistema OVILAR COM\xC3\x89RCIO\r\n Para Representantes"},
      {0, true, false, kGreen, "Emissor Gratuito de \r\nNota Fiscal Eletr\xC3\xB4nica"},
      {3, false, true, kRed, "Demonstrativo \r\nOvilar - Conserto"},
      {5, false, true, kRed, "Demonstrativo \r\nOvilar - Com\xC3\xA9rcio"},
      {6, false, false, kRed, ""},  // no such edition: nothing shown, red panel
  };
  for (const auto& c : cases) {
    RecordingView view;
    TFPrincipal form(view, Settings());
    InstallContext context;
    // EditionProfileOrBlank turns the selector into a profile; an unknown selector such as 6
    // yields a blank one, which the table expects to show an empty title, neither licence box and
    // a red panel.
    context.Profile = EditionProfileOrBlank(c.selector);
    form.FormCreate(context);
    EXPECT_EQ(view.visible[Control::MMLicencaUsoGratuito], c.free_visible) << c.selector;
    EXPECT_EQ(view.visible[Control::MMLicencaUsoDemo], c.demo_visible) << c.selector;
    EXPECT_EQ(view.colour[Control::PTipo], c.panel) << c.selector;
    EXPECT_EQ(view.caption[Control::LblSistema], c.title) << c.selector;
    // at() throws when the key was never set, so this checks that FormCreate explicitly disabled
    // the button rather than merely leaving it unset, which operator[] would read as false.
    EXPECT_FALSE(view.enabled.at(Control::BtnInstalar)) << c.selector;
  }
}

TEST(Principal, InstalarFollowsTheAcceptanceChoice) {
  RecordingView view;
  TFPrincipal form(view, Settings());
  form.FormCreate(Context(LicenceKind::Demo, kPanelRed, "t"));
  // Choice 1 enables the button and 0 disables it again; the third click shows the toggle works
  // repeatedly.
  form.RGAceiteClick(1);
  EXPECT_TRUE(view.enabled[Control::BtnInstalar]);
  form.RGAceiteClick(0);
  EXPECT_FALSE(view.enabled[Control::BtnInstalar]);
  form.RGAceiteClick(1);
  EXPECT_TRUE(view.enabled[Control::BtnInstalar]);
}

TEST(Principal, CancelAndCloseEndAtOnceWhenIdle) {
  RecordingView view;
  TFPrincipal form(view, Settings());
  int cancels = 0;
  form.SetInstallActions({[] {}, [&] { ++cancels; }});
  // With no run going, cancel and close each end the application at once, and the cancel action is
  // not called (cancels stays 0).
  form.BtnCancelarClick();
  EXPECT_EQ(view.ends, 1);
  form.FormClose();
  EXPECT_EQ(view.ends, 2);
  EXPECT_EQ(cancels, 0);
}

TEST(Principal, LogTakesOverTheFreeLicenceBox) {
  RecordingView view;
  TFPrincipal form(view, Settings());
  form.FormCreate(Context(LicenceKind::Demo, kPanelRed, "t"));
  // Seeding a caption lets the test see that StartLog resets the box; the view's SetCaption also
  // clears its lines.
  view.caption[Control::MMLicencaUsoGratuito] = "licence text";
  form.SetInstallActions({[&] {
                            form.StartLog();
                            form.AddLog("Aten\xC3\xA7\xC3\xA3o!!!");
                            form.AddLog("segunda linha");
                          },
                          {}});
  form.BtnInstalarClick();
  EXPECT_FALSE(view.visible[Control::MMLicencaUsoDemo]);
  EXPECT_TRUE(view.visible[Control::MMLicencaUsoGratuito]);
  EXPECT_EQ(view.caption[Control::MMLicencaUsoGratuito], "");
  EXPECT_EQ(view.lines[Control::MMLicencaUsoGratuito],
            (std::vector<std::string>{"Aten\xC3\xA7\xC3\xA3o!!!", "segunda linha"}));
  EXPECT_FALSE(view.visible[Control::RGAceite]);
  EXPECT_TRUE(view.visible[Control::ProgressBar]);
  // A run that finishes without any end request leaves the window open.
  EXPECT_EQ(view.ends, 0);
}

// Clicks that arrive while an installation runs (through the message pump of a running step).
TEST(Principal, ClicksDuringAnInstallationAreDeferredOrIgnored) {
  RecordingView view;
  TFPrincipal form(view, Settings());
  // ends_seen_inside starts at -1 so that an unset value is not mistaken for 0.
  int installs = 0, cancels = 0, ends_seen_inside = -1;
  form.SetInstallActions({[&] {
                            ++installs;
                            form.BtnInstalarClick();  // second installation: ignored
                            form.BtnCancelarClick();  // deferred, asks the workflow to stop
                            form.FormClose();
                            ends_seen_inside = view.ends;
                          },
                          [&] { ++cancels; }});
  form.BtnInstalarClick();
  EXPECT_EQ(installs, 1);
  // Both the deferred cancel and the close made inside the run are forwarded to the cancel action,
  // once each.
  EXPECT_EQ(cancels, 2);
  EXPECT_EQ(ends_seen_inside, 0) << "the window must not end inside the running step";
  // The requested end happens exactly once, after the install action has returned.
  EXPECT_EQ(view.ends, 1);
  EXPECT_FALSE(form.Installing());

  form.BtnInstalarClick();  // a later run is possible again after a declined end
  EXPECT_EQ(installs, 2);
}

// The window keeps out of the system's modal loops exactly while a run is in progress, also
// when the run ends by an exception.
TEST(Principal, TheViewKnowsWhenARunIsInProgress) {
  RecordingView view;
  TFPrincipal form(view, Settings());
  bool fail = false;
  bool seen_inside = false;
  form.SetInstallActions({[&] {
                            seen_inside = view.run_in_progress;
                            if (fail) throw std::runtime_error("step failed");
                          },
                          {}});
  EXPECT_FALSE(view.run_in_progress);
  form.BtnInstalarClick();
  EXPECT_TRUE(seen_inside);
  EXPECT_FALSE(view.run_in_progress);
  fail = true;
  seen_inside = false;
  // The exception leaves BtnInstalarClick, yet the flag is still cleared afterwards.
  EXPECT_THROW(form.BtnInstalarClick(), std::runtime_error);
  EXPECT_TRUE(seen_inside);
  EXPECT_FALSE(view.run_in_progress);
}

TEST(Principal, WorkflowEndRequestTakesEffectAfterItReturns) {
  RecordingView view;
  TFPrincipal form(view, Settings());
  int ends_inside = -1;
  form.SetInstallActions({[&] {
                            form.ShowInformation(
                                "Instala\xC3\xA7\xC3\xA3o conclu\xC3\xAD"
                                "da");
                            // Called inside the run, EndApplication is only recorded; ends stays 0
                            // until the action returns.
                            form.EndApplication();
                            ends_inside = view.ends;
                          },
                          {}});
  form.BtnInstalarClick();
  EXPECT_EQ(ends_inside, 0);
  EXPECT_EQ(view.ends, 1);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].caption, "Instalador");
}

TEST(Principal, FailingInstallationStillReleasesTheWindow) {
  RecordingView view;
  TFPrincipal form(view, Settings());
  bool fail = true;
  int installs = 0;
  form.SetInstallActions({[&] {
                            ++installs;
                            if (fail) {
                              // A cancel requested before the step throws still ends the program
                              // once the exception has left the click handler.
                              form.BtnCancelarClick();
                              throw std::runtime_error("step failed");
                            }
                          },
                          {}});
  EXPECT_THROW(form.BtnInstalarClick(), std::runtime_error);
  EXPECT_EQ(view.ends, 1);  // the cancel asked for during the run still ends the program
  fail = false;
  // The second run starts, so the running state was released despite the exception.
  form.BtnInstalarClick();
  EXPECT_EQ(installs, 2);
}

TEST(Principal, BoxesCarryTheApplicationTitle) {
  RecordingView view;
  TFPrincipal form(view, Settings());
  // With answer_yes false, AskYesNo returns false. ShowError uses the caption "Instalador", while
  // AskYesNo shows the caption it was given.
  view.answer_yes = false;
  form.ShowError("falhou");
  EXPECT_FALSE(form.AskYesNo(DecisionQuestionId::OtherSoftware, "ATEN\xC3\x87\xC3\x83O",
                             "continuar?", MessageIcon::Exclamation));
  ASSERT_EQ(view.boxes.size(), 2u);
  EXPECT_EQ(view.boxes[0].kind, "error");
  EXPECT_EQ(view.boxes[0].caption, "Instalador");
  EXPECT_EQ(view.boxes[1].caption, "ATEN\xC3\x87\xC3\x83O");
}

TEST(Principal, ContactLinks) {
  RecordingView view;
  TFPrincipal form(view, Settings());
  form.Label5Click();
  form.Label7Click();
  EXPECT_EQ(
      view.urls,
      (std::vector<std::string>{
          "https://api.whatsapp.com/send?phone=5511900001111&text="
          "Ol%C3%A1+Kovra%2C+estou+instalando+o+sistema++e+gostaria+de+informa%C3%A7%C3%B5es+",
          "https://www.ovilar.example"}));
  EXPECT_TRUE(view.boxes.empty());

  // When OpenUrl throws, the presenter catches the error and shows an information box instead of
  // letting it escape.
  view.url_fails = true;
  form.Label5Click();
  form.Label7Click();
  ASSERT_EQ(view.boxes.size(), 2u);
  for (const auto& box : view.boxes) {
    EXPECT_EQ(box.kind, "info");
    EXPECT_EQ(box.caption, "Instalador");
    EXPECT_EQ(box.text, "Erro ao Abrir navedador ");
  }
}

TEST(Principal, ProgressBarFollowsTheSocketEvents) {
  RecordingView view;
  TFPrincipal form(view, Settings());
  DownloaderState state = DownloaderState::stDownload;
  form.SetDownloaderStatusQuery([&] { return state; });

  // HR_ReadCount takes the first value (5000) as the bar maximum and the second (1200) as the
  // position.
  form.DownloaderHookStatus(nullptr, THookSocketReason::HR_ReadCount, 5000, 1200);
  EXPECT_EQ(view.progress_max, 5000);
  EXPECT_EQ(view.progress_position, 1200);
  // The status shows 3072 of 5000 bytes as "3 / 5 KB", the rate 2.5 with two decimals and 65
  // seconds as 00:01:05.
  form.DownloaderHookMonitor(nullptr, 5000, 3072, 2.5, 9, 9, 65);
  EXPECT_EQ(view.progress_position, 3072);
  EXPECT_EQ(view.status, "3 / 5 KB  -  2.50 KB/s  -  00:01:05");

  // Closing while downloading leaves the display as it is.
  form.DownloaderHookStatus(nullptr, THookSocketReason::HR_SocketClose, 0, 0);
  EXPECT_EQ(view.progress_position, 3072);
  EXPECT_EQ(view.status, "3 / 5 KB  -  2.50 KB/s  -  00:01:05");

  // On socket close while paused, only the status text changes; the position stays at 3072.
  state = DownloaderState::stPause;
  form.DownloaderHookStatus(nullptr, THookSocketReason::HR_SocketClose, 0, 0);
  EXPECT_EQ(view.status, "Download Pausado...");
  EXPECT_EQ(view.progress_position, 3072);

  // On socket close after a stop, the status changes and the position returns to 0.
  state = DownloaderState::stStop;
  form.DownloaderHookStatus(nullptr, THookSocketReason::HR_SocketClose, 0, 0);
  EXPECT_EQ(view.status, "Download Encerrado...");
  EXPECT_EQ(view.progress_position, 0);

  form.DownloaderHookStatus(nullptr, THookSocketReason::HR_ReadCount, 9000, 4000);
  // HR_WriteCount and HR_Error leave both progress values as HR_ReadCount set them.
  form.DownloaderHookStatus(nullptr, THookSocketReason::HR_WriteCount, 1, 2);
  form.DownloaderHookStatus(nullptr, THookSocketReason::HR_Error, 1, 2);
  EXPECT_EQ(view.progress_max, 9000);
  EXPECT_EQ(view.progress_position, 4000);
  form.DownloaderHookStatus(nullptr, THookSocketReason::HR_Connect, 1, 2);
  EXPECT_EQ(view.progress_position, 0);
  EXPECT_EQ(view.progress_max, 9000);  // the maximum stays until the next body starts
}

TEST(Principal, ProgressEventsPumpMessagesAFewTimesASecond) {
  RecordingView view;
  std::uint32_t clock = 0xFFFFFF00u;  // close to the wrap of the 32-bit tick
  TFPrincipal form(view, Settings(&clock));
  // The first event pumps at once, whatever the starting tick.
  form.DownloaderHookMonitor(nullptr, 100, 1, 1, 0, 0, 1);
  EXPECT_EQ(view.pumps, 1);
  for (int i = 0; i < 4; ++i) {
    clock += 20;
    form.DownloaderHookMonitor(nullptr, 100, 1, 1, 0, 0, 1);
  }
  // Four events 20 ms apart (80 ms in total) do not pump; the next one, 110 ms after the first
  // pump, does, so the interval lies between those two values.
  EXPECT_EQ(view.pumps, 1);  // 80 ms later: not yet
  clock += 30;
  form.DownloaderHookStatus(nullptr, THookSocketReason::HR_Connect, 0, 0);
  EXPECT_EQ(view.pumps, 2);
  form.DownloaderHookStatus(nullptr, THookSocketReason::HR_Wait, 0, 0);
  clock += 1000;
  // This wait carries the 32-bit tick past its wrap; HR_Wait is not a progress event and does not
  // pump either way.
  form.DownloaderHookStatus(nullptr, THookSocketReason::HR_Wait, 0, 0);  // not a progress event
  EXPECT_EQ(view.pumps, 2);
}

}  // namespace
}  // namespace ov
