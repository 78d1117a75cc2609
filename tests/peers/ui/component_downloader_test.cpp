// The window's download component against a real nginx and scripted peers: the file arrives
// under its name and the window shows all of it; a pause from the window leaves the ".part" for
// a later run; failures come back with their cause; a silent server never stops the window.
#include "ui/component_downloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../unit/ui/recording_view.h"
#include "installer/download_proxy.h"
#include "support/bound_sockets.h"
#include "support/nginx_server.h"
#include "support/requirements.h"
#include "support/scripted_peer.h"
#include "support/slow_lookup.h"

namespace ov {
namespace {

[[maybe_unused]] std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
  return bytes;
}

[[maybe_unused]] std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class ComponentDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OV_REQUIRE_PROGRAM(nginx, testing::NginxServer::ProgramName(), "nginx-light");
    std::string error;
    server = testing::NginxServer::Start(nginx, &error);
    ASSERT_NE(server, nullptr) << error;
    body = Pattern(3 * 1024 * 1024);
    std::ofstream(server->Root() + "/Banco30.rar", std::ios::binary) << body;
    folder = std::filesystem::path(server->Folder()) / "destino";
    std::filesystem::create_directories(folder);
  }

  std::unique_ptr<testing::NginxServer> server;
  std::string body;
  std::filesystem::path folder;
  testing_ui::RecordingView view;
  TFPrincipal form{view, Settings()};

  // A clock that lets every progress event pump the window's messages.
  static PrincipalSettings Settings() {
    PrincipalSettings settings;
    settings.Tick = [t = 0u]() mutable { return t += 1000; };
    return settings;
  }
};

TEST_F(ComponentDownloaderTest, FileArrivesAndTheWindowShowsTheTransfer) {
  ComponentDownloader downloader(form);
  EXPECT_TRUE(downloader.Download(server->Url("/Banco30.rar"), folder.string() + "/", "Banco30.rar")
                  .Completed());
  EXPECT_EQ(ReadFile(folder / "Banco30.rar"), body);
  EXPECT_FALSE(std::filesystem::exists(folder / "Banco30.rar.part"));
  // The display ends on the whole file, not one block short.
  EXPECT_EQ(view.progress_max, static_cast<int>(body.size()));
  EXPECT_EQ(view.progress_position, static_cast<int>(body.size()));
  EXPECT_EQ(view.status.rfind("3,072 / 3,072 KB  -  ", 0), 0u) << view.status;
  EXPECT_NE(view.status.find(" KB/s  -  "), std::string::npos) << view.status;
  EXPECT_GE(view.pumps, 1) << "the window must get to repaint during the transfer";
}

TEST_F(ComponentDownloaderTest, PauseFromTheWindowKeepsThePartAndAStartResumes) {
  ComponentDownloader downloader(form);
  bool paused = false;
  // The user's "Cancelar" arrives through the message pump of a progress event.
  view.on_pump = [&] {
    if (!paused && view.progress_position > 0) {
      paused = true;
      downloader.Pause();
    }
  };
  downloader.Download(server->Url("/Banco30.rar"), folder.string() + "/", "Banco30.rar");
  ASSERT_TRUE(paused);
  EXPECT_FALSE(std::filesystem::exists(folder / "Banco30.rar"));
  ASSERT_TRUE(std::filesystem::exists(folder / "Banco30.rar.part"));
  EXPECT_LT(std::filesystem::file_size(folder / "Banco30.rar.part"), body.size());
  EXPECT_EQ(view.status, "Download Pausado...");

  view.on_pump = nullptr;
  EXPECT_TRUE(downloader.Download(server->Url("/Banco30.rar"), folder.string() + "/", "Banco30.rar")
                  .Completed());
  EXPECT_EQ(ReadFile(folder / "Banco30.rar"), body);
}

TEST_F(ComponentDownloaderTest, SmallFileShowsItsRealSize) {
  std::ofstream(server->Root() + "/RAR.exe", std::ios::binary) << Pattern(5000);
  ComponentDownloader downloader(form);
  EXPECT_TRUE(
      downloader.Download(server->Url("/RAR.exe"), folder.string() + "/", "RAR.exe").Completed());
  EXPECT_EQ(view.progress_max, 5000);
  EXPECT_EQ(view.progress_position, 5000);
  EXPECT_EQ(view.status.rfind("5 / 5 KB  -  ", 0), 0u) << view.status;
}

TEST_F(ComponentDownloaderTest, FailuresComeBackWithTheirCause) {
  ComponentDownloader downloader(form);
  DownloadResult missing =
      downloader.Download(server->Url("/naoexiste.rar"), folder.string() + "/", "naoexiste.rar");
  EXPECT_EQ(missing.State, DownloadResult::Status::Failed);
  EXPECT_EQ(missing.Cause, DownloadCause::ServerError);
  EXPECT_EQ(missing.HttpCode, 404);
  EXPECT_EQ(missing.HttpReason, "Not Found");
  EXPECT_FALSE(std::filesystem::exists(folder / "naoexiste.rar"));

  int free_port = 0;
  {
    testing::ScriptedPeer closed;  // a port that was just free: nothing listens there now
    free_port = closed.Port();
  }
  const DownloadResult refused =
      downloader.Download("http://127.0.0.1:" + std::to_string(free_port) + "/RAR.exe",
                          folder.string() + "/", "RAR.exe");
  EXPECT_EQ(refused.Cause, DownloadCause::ConnectionRefused);

  testing::ScriptedPeer cut;
  cut.ReceiveUntil("\r\n\r\n")
      .Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + Pattern(30000))
      .Reset();
  cut.Start();
  const DownloadResult reset = downloader.Download(
      "http://127.0.0.1:" + cut.PortText() + "/RAR.exe", folder.string() + "/", "RAR.exe");
  EXPECT_EQ(reset.Cause, DownloadCause::ConnectionCut);
  EXPECT_TRUE(std::filesystem::exists(folder / "RAR.exe.part"));
  EXPECT_EQ(view.status.find("KB/s"), std::string::npos)
      << "speed and time cleared: " << view.status;
}

// With a planned proxy every request goes to the proxy in absolute form; what the proxy itself
// does wrong is told with its address.
TEST_F(ComponentDownloaderTest, DownloadsGoThroughThePlannedProxy) {
  const std::string url = server->Url("/RAR.exe");
  const std::string small = Pattern(2000);
  testing::ScriptedPeer proxy;
  proxy.Expect("GET " + url + " HTTP/1.1\r\n")
      .ReceiveUntil("\r\n\r\n")
      .Send("HTTP/1.1 200 OK\r\nContent-Length: 2000\r\nConnection: close\r\n\r\n" + small)
      .Close();
  proxy.Start();
  ComponentDownloader downloader(form);
  std::vector<std::string> planned;
  ProxyAddress address{"127.0.0.1", proxy.Port()};
  downloader.SetProxyPlanner([&](const std::string& asked) {
    planned.push_back(asked);
    return std::optional<ProxyAddress>(address);
  });
  const DownloadResult through = downloader.Download(url, folder.string() + "/", "RAR.exe");
  EXPECT_TRUE(through.Completed());
  EXPECT_TRUE(proxy.WaitDone());
  EXPECT_TRUE(proxy.Failures().empty()) << proxy.Failures().front();
  EXPECT_EQ(ReadFile(folder / "RAR.exe"), small);  // the proxy's bytes, not nginx's (none there)
  EXPECT_EQ(planned, std::vector<std::string>{url});

  testing::ScriptedPeer asks_password;
  asks_password.ReceiveUntil("\r\n\r\n")
      .Send(
          "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
          "realm=\"empresa\"\r\nContent-Length: 0\r\n\r\n")
      .Close();
  asks_password.Start();
  address.Port = asks_password.Port();
  const DownloadResult refused = downloader.Download(url, folder.string() + "/", "Banco30.rar");
  EXPECT_EQ(refused.Detail, ProxyAuthenticationText(address));
  EXPECT_FALSE(std::filesystem::exists(folder / "Banco30.rar"));

  {
    testing::ScriptedPeer closed;  // a port that was just free: nothing listens there now
    address.Port = closed.Port();
  }
  const DownloadResult unreachable = downloader.Download(url, folder.string() + "/", "Banco30.rar");
  EXPECT_EQ(unreachable.Detail, ProxyUnreachableText(address));

  downloader.SetProxyPlanner([](const std::string&) { return std::optional<ProxyAddress>(); });
  EXPECT_TRUE(downloader.Download(server->Url("/Banco30.rar"), folder.string() + "/",
                                  "Banco30.rar")
                  .Completed());  // no proxy: straight to nginx again
  EXPECT_EQ(ReadFile(folder / "Banco30.rar"), body);
}

// Waits that see no data (a slow name lookup, a connect nobody answers, a silent server): the
// window's messages are handled every few tens of milliseconds throughout, and a pause
// ("Cancelar") after 1.5 s ends the wait at once.
class SilentWaitTest : public ComponentDownloaderTest {
 protected:
  void PauseDuringTheWait(const std::string& url) {
    PrincipalSettings settings;  // the real clock this time
    TFPrincipal real_form{view, settings};
    ComponentDownloader downloader(real_form);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto last = start;
    std::chrono::milliseconds longest{0};
    Clock::time_point paused_at{};
    view.on_pump = [&] {
      const auto now = Clock::now();
      longest =
          std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
      last = now;
      if (paused_at == Clock::time_point{} && now - start > std::chrono::milliseconds(1500)) {
        paused_at = now;
        downloader.Pause();
      }
    };
    const DownloadResult result = downloader.Download(url, folder.string() + "/", "RAR.exe");
    const auto ended = Clock::now();
    EXPECT_EQ(result.State, DownloadResult::Status::Paused);
    ASSERT_NE(paused_at, Clock::time_point{});
    EXPECT_LT(longest.count(), 250)
        << "the window went unanswered for " << longest.count() << " ms";
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - paused_at).count(),
              1000);
  }
};

TEST_F(SilentWaitTest, ServerThatAcceptsAndSaysNothing) {
  testing::ScriptedPeer silent;
  silent.ReceiveUntil("\r\n\r\n").Stall();
  silent.Start();
  PauseDuringTheWait("http://127.0.0.1:" + silent.PortText() + "/RAR.exe");
}

TEST_F(SilentWaitTest, ConnectThatNobodyAnswers) {
  testing::UnansweredListener unanswered;
  if (!unanswered.Full()) GTEST_SKIP() << "this system answers every connection attempt";
  PauseDuringTheWait("http://127.0.0.1:" + unanswered.PortText() + "/RAR.exe");
}

TEST_F(SilentWaitTest, NameLookupThatTakesItsTime) {
  testing::BoundSockets bound;
  testing::SlowLookup slow(std::chrono::seconds(4));
  testing::ScriptedPeer never_reached;
  PauseDuringTheWait("http://localhost:" + never_reached.PortText() + "/RAR.exe");
  EXPECT_EQ(slow.Started(), 1);
  EXPECT_EQ(slow.Ended(), 0) << "the lookup ended before the pause";
}

}  // namespace
}  // namespace ov
