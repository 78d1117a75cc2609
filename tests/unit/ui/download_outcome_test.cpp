// What the window's adapter concludes from one start of the download component.
#include "ui/download_outcome.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "installer/download_failure_text.h"
#include "installer/download_proxy.h"

namespace ov {
namespace {

// Builds the facts of a start whose last attempt failed. The connected flag records whether the
// socket got through, and the cases below use it to tell an unanswered connect, which expects the
// 15-second wait, from a server that fell silent after connecting, which expects the 90-second
// one.
StartFacts Failure(TDownloadFailure failure, std::int32_t error_code, bool connected,
                   std::string detail = "") {
  StartFacts facts;
  facts.Last.Outcome = TDownloadOutcome::Failed;
  facts.Last.Failure = failure;
  facts.Last.ErrorCode = error_code;
  facts.Last.Detail = std::move(detail);
  facts.Connected = connected;
  return facts;
}

// A refused server's reason, as the TLS plug-in words it.
StartFacts Tls(std::string reason) {
  // Every TLS case shares the TlsFailed failure, code 10091 and a made connection, so only the
  // reason text decides which certificate or secure-connection cause is expected.
  return Failure(TDownloadFailure::TlsFailed, 10091, true, std::move(reason));
}

// Each case checks the state, the cause and the seconds. Seconds is nonzero only for the two
// TimedOut cases, and it is one of the two waits passed to ResultFromStart.
TEST(ResultFromStart, EachFailureGetsItsCause) {
  struct Case {
    const char* Name;
    StartFacts Facts;
    DownloadResult::Status State;
    DownloadCause Cause;
    int Seconds;
  };
  StartFacts complete;
  complete.Last.Outcome = TDownloadOutcome::Completed;
  // A cut (10053) while the installer's Paused flag is set is expected to come out as Paused with
  // no cause, not as a failure.
  StartFacts paused = Failure(TDownloadFailure::ConnectionCut, 10053, true);
  paused.Paused = true;
  StartFacts stopped;
  // The component itself ended the attempt as Paused, with no failure set at all.
  stopped.Last.Outcome = TDownloadOutcome::Paused;
  StartFacts in_use = Failure(TDownloadFailure::FileInUse, 0, false);
  // The raised message is set here, but the expected cause is still FileInUse and the Detail stays
  // empty, so a known failure wins over the raised text.
  in_use.Raised = "Cannot open file \"C:\\x\\RAR.exe.part\". Sharing violation.";
  using S = DownloadResult::Status;
  const Case cases[] = {
      {"complete", complete, S::Completed, DownloadCause::None, 0},
      {"paused by the installer", paused, S::Paused, DownloadCause::None, 0},
      {"paused in the component", stopped, S::Paused, DownloadCause::None, 0},
      {"name lookup", Failure(TDownloadFailure::NameNotFound, 11001, false), S::Failed,
       DownloadCause::NameNotFound, 0},
      {"refused", Failure(TDownloadFailure::ConnectionRefused, 10061, false), S::Failed,
       DownloadCause::ConnectionRefused, 0},
      {"no route", Failure(TDownloadFailure::Other, 10065, false), S::Failed,
       DownloadCause::Unreachable, 0},
      {"connect unanswered", Failure(TDownloadFailure::TimedOut, 10060, false), S::Failed,
       DownloadCause::TimedOut, 15},
      {"silent after connect", Failure(TDownloadFailure::TimedOut, 10060, true), S::Failed,
       DownloadCause::TimedOut, 90},
      {"reset", Failure(TDownloadFailure::ConnectionCut, 10054, true), S::Failed,
       DownloadCause::ConnectionCut, 0},
      {"lying range", Failure(TDownloadFailure::Protocol, 0, true), S::Failed, DownloadCause::Other,
       0},
      {"disk full", Failure(TDownloadFailure::DiskFull, 0, true), S::Failed,
       DownloadCause::DiskFull, 0},
      {"file held by another program", in_use, S::Failed, DownloadCause::FileInUse, 0},
      {"no permission to write", Failure(TDownloadFailure::AccessDenied, 0, true), S::Failed,
       DownloadCause::AccessDenied, 0},
      {"write error", Failure(TDownloadFailure::WriteFailed, 0, true), S::Failed,
       DownloadCause::WriteFailed, 0},
      {"not vouched for by the signature", Failure(TDownloadFailure::Rejected, 0, true), S::Failed,
       DownloadCause::Rejected, 0},
      {"untrusted", Tls("untrusted certificate"), S::Failed, DownloadCause::CertificateUntrusted,
       0},
      {"expired", Tls("certificate expired"), S::Failed, DownloadCause::CertificateOutOfDate, 0},
      {"not yet valid", Tls("certificate not yet valid"), S::Failed,
       DownloadCause::CertificateOutOfDate, 0},
      {"name mismatch", Tls("certificate name mismatch"), S::Failed,
       DownloadCause::CertificateNameMismatch, 0},
      {"handshake", Tls("TLS handshake failed: unsupported protocol"), S::Failed,
       DownloadCause::SecureConnectionFailed, 0},
      {"record", Tls("TLS receive failed: bad record mac"), S::Failed,
       DownloadCause::SecureConnectionFailed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // 15 is the wait for a connect and 90 the wait after connecting. The "connect unanswered" case
    // expects 15 back, and "silent after connect" expects 90.
    const DownloadResult result = ResultFromStart(c.Facts, 15, 90);
    EXPECT_EQ(result.State, c.State);
    EXPECT_EQ(result.Cause, c.Cause);
    EXPECT_EQ(result.Seconds, c.Seconds);
    EXPECT_EQ(result.Detail, "");  // never the lower layers' English text
  }
}

// A ServerReply failure carries the HTTP code and reason through to the result. Without a known
// failure, a component message is passed on as the Detail.
TEST(ResultFromStart, ServerReplyAndComponentMessages) {
  StartFacts not_found = Failure(TDownloadFailure::ServerReply, 0, true);
  not_found.Last.ReplyCode = 404;
  not_found.Last.ReplyText = "Not Found";
  const DownloadResult reply = ResultFromStart(not_found, 15, 90);
  EXPECT_EQ(reply.Cause, DownloadCause::ServerError);
  EXPECT_EQ(reply.HttpCode, 404);
  EXPECT_EQ(reply.HttpReason, "Not Found");

  // Unlike the FileInUse case above, the failure here is Other, so the raised text becomes the
  // result's Detail.
  StartFacts raised = Failure(TDownloadFailure::Other, 0, false);
  raised.Raised = "Favor informar o nome do arquivo para download!";
  const DownloadResult message = ResultFromStart(raised, 15, 90);
  EXPECT_EQ(message.Cause, DownloadCause::Other);
  EXPECT_EQ(message.Detail, raised.Raised);
}

// Through a proxy, what the proxy itself did is told with its address; the server's own
// failures, and a cut after the proxy answered, stay as they are.
TEST(BlameProxy, TheProxysOwnFailuresNameIt) {
  const ProxyAddress proxy{"proxy.empresa.local", 3128};
  // Makes a failed result with the given cause and HTTP code, the two fields BlameProxy is
  // expected to read.
  const auto result = [](DownloadCause cause, int http) {
    DownloadResult r = DownloadResult::Failure(cause);
    r.HttpCode = http;
    return r;
  };
  struct Case {
    const char* Name;
    DownloadResult In;
    bool Connected;
    std::string Detail;  // empty: the result is left alone
  };
  // Before the proxy answered (Connected false), a refusal, an unknown name or silence all count
  // as the proxy's fault. After it answered, only a 407 does.
  const Case cases[] = {
      {"proxy refuses", result(DownloadCause::ConnectionRefused, 0), false,
       ProxyUnreachableText(proxy)},
      {"proxy name unknown", result(DownloadCause::NameNotFound, 0), false,
       ProxyUnreachableText(proxy)},
      {"proxy silent", result(DownloadCause::TimedOut, 0), false, ProxyUnreachableText(proxy)},
      {"proxy wants a password", result(DownloadCause::ServerError, 407), true,
       ProxyAuthenticationText(proxy)},
      {"file missing on the server", result(DownloadCause::ServerError, 404), true, ""},
      {"server stalls behind the proxy", result(DownloadCause::TimedOut, 0), true, ""},
      {"cut", result(DownloadCause::ConnectionCut, 0), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const DownloadResult out = BlameProxy(c.In, proxy, c.Connected);
    EXPECT_EQ(out.Detail, c.Detail);
    // When the proxy is blamed, the cause becomes Other and the Detail carries the proxy text.
    // Otherwise the input cause comes back unchanged.
    EXPECT_EQ(out.Cause, c.Detail.empty() ? c.In.Cause : DownloadCause::Other);
    // A result that names the proxy must never have a cause that RetryCanHelp reports as worth
    // retrying.
    EXPECT_FALSE(RetryCanHelp(out.Cause) && !c.Detail.empty());
  }
  // The authentication text names the proxy as host and port joined by a colon.
  EXPECT_NE(ProxyAuthenticationText(proxy).find("proxy.empresa.local:3128"), std::string::npos);
}

}  // namespace
}  // namespace ov
