// What the window's adapter concludes from one start of the download component.
#include "ui/download_outcome.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(ResultFromStart, EachFailureGetsItsCause) {
  struct Case {
    const char* Name;
    StartFacts Facts;
    DownloadResult::Status State;
    DownloadCause Cause;
    int Seconds;
  };
  auto facts = [](std::int32_t socket_error, bool connected) {
    StartFacts f;
    f.SocketError = socket_error;
    f.Connected = connected;
    f.ReplyCode = 500;  // preset before any status line arrives
    return f;
  };
  StartFacts complete;
  complete.FinalFile = true;
  complete.ReplyCode = 200;
  complete.ReplyText = "OK";
  StartFacts paused = facts(10053, true);
  paused.Paused = true;
  StartFacts in_use;
  in_use.Raised = "Cannot open file \"C:\\x\\RAR.exe.part\". Sharing violation.";
  const Case cases[] = {
      {"complete", complete, DownloadResult::Status::Completed, DownloadCause::None, 0},
      {"paused", paused, DownloadResult::Status::Paused, DownloadCause::None, 0},
      {"name lookup", facts(11001, false), DownloadResult::Status::Failed,
       DownloadCause::NameNotFound, 0},
      {"refused", facts(10061, false), DownloadResult::Status::Failed,
       DownloadCause::ConnectionRefused, 0},
      {"no route", facts(10065, false), DownloadResult::Status::Failed, DownloadCause::Unreachable,
       0},
      {"connect unanswered", facts(10060, false), DownloadResult::Status::Failed,
       DownloadCause::TimedOut, 15},
      {"silent after connect", facts(10060, true), DownloadResult::Status::Failed,
       DownloadCause::TimedOut, 90},
      {"reset", facts(10054, true), DownloadResult::Status::Failed, DownloadCause::ConnectionCut,
       0},
      {"closed early", facts(0, true), DownloadResult::Status::Failed, DownloadCause::ConnectionCut,
       0},
      {"file held by another program", in_use, DownloadResult::Status::Failed,
       DownloadCause::AccessDenied, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const DownloadResult result = ResultFromStart(c.Facts, 15, 90);
    EXPECT_EQ(result.State, c.State);
    EXPECT_EQ(result.Cause, c.Cause);
    EXPECT_EQ(result.Seconds, c.Seconds);
    EXPECT_EQ(result.Detail, "");  // never the file layer's English text
  }
}

TEST(ResultFromStart, ServerReplyAndComponentMessages) {
  StartFacts not_found;
  not_found.Connected = true;
  not_found.ReplyCode = 404;
  not_found.ReplyText = "Not Found";
  const DownloadResult reply = ResultFromStart(not_found, 15, 90);
  EXPECT_EQ(reply.Cause, DownloadCause::ServerError);
  EXPECT_EQ(reply.HttpCode, 404);
  EXPECT_EQ(reply.HttpReason, "Not Found");

  StartFacts raised;
  raised.Raised = "Favor informar o nome do arquivo para download!";
  const DownloadResult message = ResultFromStart(raised, 15, 90);
  EXPECT_EQ(message.Cause, DownloadCause::Other);
  EXPECT_EQ(message.Detail, raised.Raised);
}

}  // namespace
}  // namespace ov
