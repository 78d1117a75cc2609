// The FTP driver against a scripted server: the URL's path is walked folder by folder from the
// login folder, names are percent-decoded, a given name is the local name, no user means an
// anonymous logon, and a part file is finished only when it holds exactly the server's size.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "download/downloader.h"
#include "support/download_test_folder.h"
#include "support/scripted_peer.h"

namespace ov {
namespace {

using testing::DownloadPattern;
using testing::DownloadTestFolder;
using testing::ScriptedPeer;

// Server side of an anonymous logon on a server that can restart transfers (or cannot).
void ScriptAnonymousLogon(ScriptedPeer& peer, bool can_resume) {
  peer.Send("220 ready\r\n")
      .Expect("USER anonymous\r\n")
      .Send("331 password\r\n")
      .ReceiveUntil("\r\n")
      .Send("230 in\r\n")
      .Expect("TYPE I\r\n")
      .Send("200 ok\r\n")
      .Expect("STRU F\r\n")
      .Send("200 ok\r\n")
      .Expect("MODE S\r\n")
      .Send("200 ok\r\n")
      .Expect("REST 0\r\n");
  if (!can_resume) {
    peer.Send("502 no restart\r\n");
    return;
  }
  peer.Send("350 at 0\r\n")
      .Expect("REST 1\r\n")
      .Send("350 at 1\r\n")
      .Expect("REST 0\r\n")
      .Send("350 at 0\r\n");
}

std::string PasvReply(const ScriptedPeer& data) {
  return "227 Entering Passive Mode (127,0,0,1," + std::to_string(data.Port() / 256) + "," +
         std::to_string(data.Port() % 256) + ")\r\n";
}

class FtpDriver : public ::testing::Test {
 protected:
  FtpDriver() {
    downloader.SetProtocolo(protFTP);
    downloader.SetDownloadDest(folder.Path());
  }

  void Fetch(const ScriptedPeer& control, const std::string& path, const std::string& name) {
    TDownloaderFTP ftp;
    ftp.FtpHost = control.Host();
    ftp.FtpPort = control.PortText();
    ftp.FtpTimeout = 3000;  // no user: anonymous
    downloader.SetFTP(ftp);
    downloader.SetDownloadUrl("ftp://unused.invalid" + path);
    downloader.SetDownloadNomeArq(name);
    downloader.StartDownload();
  }

  DownloadTestFolder folder;
  TDownloader downloader;
};

TEST_F(FtpDriver, WalksTheFoldersFromTheLoginFolderWithDecodedNames) {
  const std::string content = DownloadPattern(3000);
  ScriptedPeer data;
  data.Send(content).Close().Start();
  ScriptedPeer control;
  control.StepLimit(3000);
  ScriptAnonymousLogon(control, false);
  control.Expect("CWD sub\r\n")
      .Send("250 ok\r\n")
      .Expect("CWD a b\r\n")
      .Send("250 ok\r\n")
      .Expect("SIZE f x.bin\r\n")
      .Send("213 3000\r\n")
      .Expect("PASV\r\n")
      .Send(PasvReply(data))
      .Expect("TYPE I\r\n")
      .Send("200 ok\r\n")
      .Expect("RETR f x.bin\r\n")
      .Send("150 go\r\n")
      .Wait(100)
      .Send("226 done\r\n")
      .Expect("QUIT\r\n")
      .Send("221 bye\r\n")
      .Close()
      .Start();
  Fetch(control, "/sub/a%20b/f%20x.bin", "");
  EXPECT_TRUE(control.WaitDone());
  EXPECT_EQ(control.Failures(), std::vector<std::string>{});
  EXPECT_TRUE(folder.Read("f x.bin") == content);
  EXPECT_EQ(downloader.LastResult().Outcome, TDownloadOutcome::Completed);
}

// A part file as long as the server's file, or longer, is fetched afresh; a server that
// restarts but sends the whole file leaves an oversized part, which is never finished.
TEST_F(FtpDriver, PartFileMustEndAtTheServersSize) {
  const std::string content = DownloadPattern(3000);
  struct Case {
    const char* label;
    std::string part;
    bool restart_offered;  // the REST of the part file's size goes out and is accepted
    std::string sent;      // what the data connection brings
    bool completes;
  } cases[] = {
      {"part as long as the file", content, false, content, true},
      {"part longer than the file", content + "junk", false, content, true},
      {"part shorter, rest sent", content.substr(0, 1000), true, content.substr(1000), true},
      {"part shorter, whole file sent", content.substr(0, 1000), true, content, false},
  };
  for (const Case& c : cases) {
    folder.Write("f.bin.part", c.part);
    ScriptedPeer data;
    data.Send(c.sent).Close().Start();
    ScriptedPeer control;
    control.StepLimit(3000);
    ScriptAnonymousLogon(control, true);
    control.Expect("SIZE f.bin\r\n")
        .Send("213 3000\r\n")
        .Expect("PASV\r\n")
        .Send(PasvReply(data))
        .Expect("TYPE I\r\n")
        .Send("200 ok\r\n");
    if (c.restart_offered) {
      control.Expect("REST " + std::to_string(c.part.size()) + "\r\n").Send("350 restarting\r\n");
    }
    control.Expect("RETR f.bin\r\n")
        .Send("150 go\r\n")
        .Wait(100)
        .Send("226 done\r\n")
        .Expect("QUIT\r\n")
        .Send("221 bye\r\n")
        .Close()
        .Start();
    Fetch(control, "/f.bin", "");
    EXPECT_TRUE(control.WaitDone()) << c.label;
    EXPECT_EQ(control.Failures(), std::vector<std::string>{}) << c.label;
    EXPECT_EQ(folder.Exists("f.bin"), c.completes) << c.label;
    if (c.completes) {
      EXPECT_TRUE(folder.Read("f.bin") == content) << c.label;
    }
    EXPECT_EQ(downloader.LastResult().Outcome,
              c.completes ? TDownloadOutcome::Completed : TDownloadOutcome::Failed)
        << c.label;
    std::remove(folder.File("f.bin.part").c_str());
    std::remove(folder.File("f.bin").c_str());
  }
}

TEST_F(FtpDriver, GivenNameIsTheLocalName) {
  ScriptedPeer data;
  data.Send("abc").Close().Start();
  ScriptedPeer control;
  control.StepLimit(3000);
  ScriptAnonymousLogon(control, false);
  control.Expect("SIZE f.bin\r\n")
      .Send("213 3\r\n")
      .Expect("PASV\r\n")
      .Send(PasvReply(data))
      .Expect("TYPE I\r\n")
      .Send("200 ok\r\n")
      .Expect("RETR f.bin\r\n")
      .Send("150 go\r\n")
      .Wait(100)
      .Send("226 done\r\n")
      .Expect("QUIT\r\n")
      .Send("221 bye\r\n")
      .Close()
      .Start();
  Fetch(control, "/f.bin", "chosen.bin");
  EXPECT_TRUE(control.WaitDone());
  EXPECT_EQ(folder.Read("chosen.bin"), "abc");
  EXPECT_FALSE(folder.Exists("f.bin"));
}

// An escaped line break in the URL's path decodes to one: the download is refused before the
// logon, so no command at all reaches the server.
TEST_F(FtpDriver, LineBreaksInDecodedNamesSendNothing) {
  for (const char* path : {"/a%0D%0ADELE%20x/f.bin", "/f%0D%0ADELE%20x.bin", "/f%00.bin"}) {
    SCOPED_TRACE(path);
    ScriptedPeer control;
    control.StepLimit(300).Send("220 ready\r\n").ReceiveUntilClose().Start();
    Fetch(control, path, "f.bin");
    control.WaitDone(1000);
    EXPECT_EQ(control.Connections(), 0);
    EXPECT_EQ(control.Received(), "");
    EXPECT_EQ(downloader.LastResult().Outcome, TDownloadOutcome::Failed);
    EXPECT_FALSE(folder.Exists("f.bin"));
    EXPECT_FALSE(folder.Exists("f.bin.part"));
  }
}

}  // namespace
}  // namespace ov
