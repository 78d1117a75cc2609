#include "download/http_downloader.h"

#include "download/download_result.h"
#include "download/part_file_ops.h"
#include "download/redirect_policy.h"
#include "download/reply_codes.h"
#include "download/url_reference.h"
#include "net/flag_scope.h"
#include "net/tcp_block_socket.h"
#include "net/text_utils.h"

namespace ov {
namespace {

constexpr std::int32_t kProbeRangeEnd = 1024;

}  // namespace

THTTPDownloader::THTTPDownloader(TDownloader* AOwner)
    : TDownloaderEngine(AOwner), fHTTPSend(std::make_unique<HttpDownloadClient>()) {
  fHTTPSend->OutputStream = &fDocument;
  // HTTP/1.1 makes servers frame every body (a length or chunks), so a cut shows; one request
  // per connection keeps each transfer's end at its connection's close.
  fHTTPSend->Protocol = "1.1";
  fHTTPSend->KeepAlive = false;
  fHTTPSend->OnHead = [this] { return DecideOnHead(); };
  AttachSocket(fHTTPSend->Sock());
}

THTTPDownloader::~THTTPDownloader() {
  DetachSocket();
  fHTTPSend.reset();
}

void THTTPDownloader::ApplyProxySettings() {
  if (Proxy == nullptr) return;
  fHTTPSend->ProxyHost = Proxy->ProxyHost;
  if (!Proxy->ProxyPort.empty()) fHTTPSend->ProxyPort = Proxy->ProxyPort;
  fHTTPSend->ProxyUser = Proxy->ProxyUser;
  fHTTPSend->ProxyPass = Proxy->ProxyPass;
  fHTTPSend->Timeout = Proxy->ProxyTimeout;
  fHTTPSend->ConnectTimeout = Proxy->ConnectTimeout;
  TTCPBlockSocket& sock = fHTTPSend->Sock();
  sock.SocksIP = Proxy->SocksHost;
  if (!Proxy->SocksPort.empty()) sock.SocksPort = Proxy->SocksPort;
  sock.SocksUsername = Proxy->SocksUser;
  sock.SocksPassword = Proxy->SocksPass;
  sock.SocksType = TSocksType::ST_Socks5;
}

void THTTPDownloader::StartDownload() {
  fFilePart = DownloadNomeArq;
  fRedirects = 0;
  ApplyProxySettings();
  if (fFilePart.empty() && fDownloadStatus != stRedirect) {
    fFilePart = FileNameFromUrlPath(SplitUrl(DownloadUrl).Path);
    if (fFilePart.empty()) fFilePart = ProbeFileName();
  }
  fFilePart = WithPartSuffix(fFilePart);
  if (fFilePart.empty()) {
    RecordFailure(TDownloadFailure::Other, "no file name: neither given nor found in the URL");
    throw EDownloadError("Favor informar o nome do arquivo para download!");
  }
  fPartName = fFilePart;
  RunRequest();
}

std::string THTTPDownloader::ProbeFileName() {
  {
    // Only the head is read: the body is left unread, so memory stays flat whatever comes.
    FlagScope probing(fProbing);
    fHTTPSend->Clear();
    fHTTPSend->RangeEnd = kProbeRangeEnd;
    fHTTPSend->HTTPMethod("GET", DownloadUrl);
  }
  fDocument.Reset();
  return ProbedFileName(fHTTPSend->Headers());
}

// One request into the part file; a redirect seen at its close runs the next request nested
// in it, so the application sees Before, Before, After, After for one redirect.
void THTTPDownloader::RunRequest() {
  fFilePart = fPartName;
  OpenPartFile();
  fHTTPSend->Clear();
  fHTTPSend->RangeStart = fBytesResumed;
  fRequestedFrom = fBytesResumed;
  fRange.reset();
  fDownloadSize = 0;
  fBytesToDownload = 0;
  fRedirectUrl.clear();
  if (OnBeforeDownload) OnBeforeDownload(*this);
  fHTTPSend->HTTPMethod("GET", DownloadUrl);
  ClosePartFile();
  RaisePendingError();
  if (fResultCode == reply::kHttpRangeNotSatisfiable && !fCompleted) SettleRangeNotSatisfiable();
  if (!fRedirectUrl.empty()) FollowRedirect();
  if (OnAfterDownload) OnAfterDownload(*this);
}

// The body is taken only from a 200 or a 206 that fits the part file; everything else is
// decided here, before any body byte.
bool THTTPDownloader::DecideOnHead() {
  if (fProbing) return false;
  fResultCode = fHTTPSend->ResultCode();
  if (fResultCode == reply::kHttpOk) return AcceptWholeFile();
  if (fResultCode == reply::kHttpPartialContent) return AcceptPartialContent();
  return false;
}

bool THTTPDownloader::AcceptWholeFile() {
  const std::int64_t length = fHTTPSend->ContentLength();
  if (fRequestedFrom > 0) {
    // An empty answer to a resume cannot be the file the part file began.
    if (length == 0) {
      RecordFailure(TDownloadFailure::Protocol, "an empty answer to a resumed request");
      return false;
    }
    // The whole file comes instead of its rest: the part file starts afresh.
    RestartPartFile();
  }
  BeginCountedTransfer(fHTTPSend->Sock(), std::max<std::int64_t>(length, 0));
  return true;
}

bool THTTPDownloader::AcceptPartialContent() {
  const auto header = HeaderValue(fHTTPSend->Headers(), "Content-Range");
  const auto range = header ? ParseContentRange(*header) : std::nullopt;
  const std::int64_t length = fHTTPSend->ContentLength();
  const bool fits = range && range->first >= 0 && range->last >= range->first &&
                    range->total > range->last &&
                    (length < 0 || length == range->last - range->first + 1);
  if (!fits) {
    RecordFailure(TDownloadFailure::Protocol, "a partial answer without a usable Content-Range");
    return false;
  }
  if (range->first != fBytesResumed) {
    // Only a range from the first byte can fill an emptied part file; the part file stays as
    // it is for any other.
    if (range->first != 0) {
      RecordFailure(TDownloadFailure::Protocol, "a partial answer for other bytes than asked");
      return false;
    }
    RestartPartFile();
  }
  fRange = range;
  fDownloadSize = range->last - range->first + 1;
  BeginCountedTransfer(fHTTPSend->Sock(), fDownloadSize);
  fBytesToDownload = range->total;
  return true;
}

void THTTPDownloader::FollowRedirect() {
  ++fRedirects;
  const std::string next = fRedirectUrl;
  fRedirectUrl.clear();
  // Cookies and credentials belong to the host that set them.
  if (UrlAuthority(next) != UrlAuthority(DownloadUrl)) {
    fHTTPSend->Cookies().clear();
    fHTTPSend->UserName.clear();
    fHTTPSend->Password.clear();
  }
  DownloadUrl = next;
  RunRequest();
}

void THTTPDownloader::HandleSocketStatus(TBlockSocket& Sender, THookSocketReason Reason,
                                         const std::string& Value) {
  fResultCode = fHTTPSend->ResultCode();
  if (fProbing) return;
  if (Reason == HR_SocketClose) {
    // 500 is preset for every request: this close is the connection set-up's or one before
    // any status line arrived (or a real 500, which ends the same way).
    if (fResultCode == 500) return;
    if (reply::IsHttpRedirect(fResultCode)) {
      HandleRedirectClose(Sender, Value);
      return;
    }
  }
  TDownloaderEngine::HandleSocketStatus(Sender, Reason, Value);
}

void THTTPDownloader::HandleRedirectClose(TBlockSocket& Sender, const std::string& Value) {
  fDocument.TakePending();
  ClosePartFile();
  fDownloadStatus = stRedirect;
  const auto location = HeaderValue(fHTTPSend->Headers(), "Location");
  if (location) fLastLocation = ResolveUrlReference(DownloadUrl, *location);
  if (location && fRedirects < kMaxRedirects && !RedirectLeavesTls(DownloadUrl, fLastLocation)) {
    fRedirectUrl = fLastLocation;
    return;
  }
  // No place to go, one that would leave TLS, or too many hops: the request failed; the part
  // file stays.
  std::string detail;
  if (!location) {
    detail = "a redirect without a Location after " + std::to_string(fRedirects) + " hops";
  } else if (RedirectLeavesTls(DownloadUrl, fLastLocation)) {
    detail = "a redirect from https to plain http, to " + fLastLocation;
  } else {
    detail = "too many redirects (" + std::to_string(fRedirects + 1) + " hops), the last to " +
             fLastLocation;
  }
  RecordFailure(TDownloadFailure::RedirectFailed, detail);
  TDownloaderEngine::HandleSocketStatus(Sender, HR_SocketClose, Value);
}

// A 416 to a resume: the part file may already be the whole file. Its size tells, from the
// 416's Content-Range or, when the server gives none, from a HEAD request.
void THTTPDownloader::SettleRangeNotSatisfiable() {
  if (fRequestedFrom <= 0) return;
  const auto header = HeaderValue(fHTTPSend->Headers(), "Content-Range");
  const auto range = header ? ParseContentRange(*header) : std::nullopt;
  std::optional<std::int64_t> total;
  if (range && range->total >= 0) total = range->total;
  if (!total) total = ProbeResourceSize();
  if (!total) {
    RecordFailure(TDownloadFailure::ServerReply, "the file's size could not be learnt");
    return;
  }
  if (*total == fRequestedFrom) {
    if (fBytesToDownload <= 0) fBytesToDownload = *total;
    fBytesDownloaded = *total;
    GiveFinalName();
    RaisePendingError();
    return;
  }
  RestartFromZero();
}

std::optional<std::int64_t> THTTPDownloader::ProbeResourceSize() {
  std::int64_t length = -1;
  {
    FlagScope probing(fProbing);
    fHTTPSend->Clear();
    fHTTPSend->HTTPMethod("HEAD", DownloadUrl);
    if (fHTTPSend->ResultCode() == reply::kHttpOk) length = fHTTPSend->ContentLength();
  }
  fResultCode = reply::kHttpRangeNotSatisfiable;
  if (length < 0) return std::nullopt;
  return length;
}

// The part file is not a beginning of the file the server has: it is deleted, and the file is
// fetched once more from its first byte.
void THTTPDownloader::RestartFromZero() {
  if (!RemoveFileIfPresent(fFilePart)) {
    RecordFailure(TDownloadFailure::FileInUse);
    SetFileError("Não foi possível excluir o arquivo: " + fFilePart);
    RaisePendingError();
    return;
  }
  if (fRestarted) return;
  fRestarted = true;
  RunRequest();
}

bool THTTPDownloader::TransferComplete(TBlockSocket&) const {
  if (fDiscardBody || !fHTTPSend->BodyComplete()) return false;
  if (fResultCode == reply::kHttpOk) {
    const std::int64_t length = fHTTPSend->ContentLength();
    if (length >= 0 && fFileBytes != length) return false;
    return fRequestedFrom == 0 || fFileBytes > 0;
  }
  if (fResultCode == reply::kHttpPartialContent && fRange) {
    return fFileBytes == fRange->last - fRange->first + 1 &&
           fBytesResumed + fFileBytes == fRange->total;
  }
  return false;
}

TDownloadResult THTTPDownloader::Conclude() {
  TBlockSocket& sock = fHTTPSend->Sock();
  TDownloadFailure fallback = SocketFailure(sock.LastError());
  // Before an answer Headers holds the request's own lines.
  const auto& headers = fHTTPSend->Headers();
  const bool replied = !headers.empty() && headers.front().rfind("HTTP/", 0) == 0;
  if (fHTTPSend->ResponseMalformed()) {
    fallback = TDownloadFailure::Protocol;
  } else if (fallback == TDownloadFailure::None) {
    const std::int32_t code = fHTTPSend->ResultCode();
    fallback = replied && code != reply::kHttpOk && code != reply::kHttpPartialContent
                   ? TDownloadFailure::ServerReply
                   : TDownloadFailure::ConnectionCut;
  }
  TidyPartFile();
  TDownloadResult result = ResultWith(fallback, sock.LastError());
  if (result.Failure == TDownloadFailure::TlsFailed && result.Detail.empty())
    result.Detail = sock.LastErrorDesc();
  if (replied) {
    result.ReplyCode = fResultCode;
    result.ReplyText = fHTTPSend->ResultString();
  }
  return result;
}

}  // namespace ov
