#include "download/ftp_downloader.h"

#include "download/download_result.h"
#include "download/downloader.h"
#include "download/part_file_ops.h"
#include "download/url_reference.h"
#include "net/codec.h"
#include "net/tcp_block_socket.h"
#include "net/text_utils.h"

namespace ov {
namespace {

// The path's segments, percent-decoded, empty ones dropped.
std::vector<std::string> DecodedSegments(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) segments.push_back(DecodePercentEscapes(path.substr(start, end - start)));
    start = end + 1;
  }
  return segments;
}

}  // namespace

TFTPDownloader::TFTPDownloader(TDownloader* AOwner)
    : TDownloaderEngine(AOwner), fFTPSend(std::make_unique<FtpDownloadClient>()) {
  AttachSocket(fFTPSend->DSock());
  FTP = AOwner->FTPSettings();
}

TFTPDownloader::~TFTPDownloader() {
  DetachSocket();
  FTP = nullptr;
  fFTPSend.reset();
}

void TFTPDownloader::TakeSettings() {
  const std::string path = SplitUrl(DownloadUrl).Path;
  // The URL's path is relative to the login folder: each folder is entered by its own CWD and
  // the file is asked for by its name alone.
  fFolders = DecodedSegments(path);
  fRemoteName.clear();
  if (!path.empty() && path.back() != '/' && !fFolders.empty()) {
    fRemoteName = fFolders.back();
    fFolders.pop_back();
  }
  if (FTP != nullptr) {
    fFTPSend->TargetHost = FTP->FtpHost;
    fFTPSend->TargetPort = FTP->FtpPort;
    // No user: the client's anonymous logon.
    if (!FTP->FtpUser.empty()) {
      fFTPSend->UserName = FTP->FtpUser;
      fFTPSend->Password = FTP->FtpPass;
    }
    fFTPSend->Timeout = FTP->FtpTimeout;
  }
  fFilePart = DownloadNomeArq.empty() ? FileNameFromUrlPath(path) : DownloadNomeArq;
  if (fRemoteName.empty()) fFilePart.clear();
  fFilePart = WithPartSuffix(fFilePart);
}

void TFTPDownloader::StartDownload() {
  if (fFilePart.empty() && fDownloadStatus != stRedirect) TakeSettings();
  try {
    Transfer();
  } catch (...) {
    KeepControlState();
    fFTPSend->Logout();
    throw;
  }
  KeepControlState();
  fFTPSend->Logout();
}

void TFTPDownloader::KeepControlState() {
  fControlError = fFTPSend->Sock().LastError();
  fReplyCode = fFTPSend->ResultCode();
  fReplyText = fFTPSend->ResultString();
}

TDownloadFailure TFTPDownloader::ControlFailure() const {
  const TDownloadFailure cause = SocketFailure(fFTPSend->Sock().LastError());
  return cause != TDownloadFailure::None ? cause : TDownloadFailure::ServerReply;
}

// A decoded name with a line break would become a second command: refused before any is sent.
bool TFTPDownloader::NamesFitOnTheWire() const {
  if (HasLineBreakOrNul(fRemoteName)) return false;
  for (const std::string& folder : fFolders) {
    if (HasLineBreakOrNul(folder)) return false;
  }
  return true;
}

void TFTPDownloader::Transfer() {
  if (!NamesFitOnTheWire()) {
    RecordFailure(TDownloadFailure::Other, "a folder or file name of the URL holds CR, LF or NUL");
    return;
  }
  if (!fFTPSend->Login()) {
    RecordFailure(ControlFailure(), "the FTP logon failed");
    throw EDownloadError("Não foi possível efetuar o login!");
  }
  if (fFilePart.empty()) {
    RecordFailure(TDownloadFailure::Other, "no file name: the URL's path ends in a folder");
    throw EDownloadError("File To Save not found");
  }
  OpenPartFile();
  fFTPSend->DirectFileName = fFilePart;
  fFTPSend->DirectFile = false;
  if (!EnterFolders()) return;
  fFileSize = fFTPSend->FileSize(fRemoteName);
  // A part file as long as the server's file (or longer) is no beginning of it to resume.
  if (fFileSize >= 0 && fBytesResumed > 0 && fBytesResumed >= fFileSize) RestartPartFile();
  // What this transfer brings: the rest after the part file, when the server can restart.
  fDownloadSize = fFileSize > 0 && fBytesResumed > 0 && fFTPSend->CanResume()
                      ? fFileSize - fBytesResumed
                      : fFileSize;
  if (OnBeforeDownload) OnBeforeDownload(*this);
  fFTPSend->RetrieveFrom(fRemoteName, fBytesResumed, fDocument, [this] {
    fDownloadSize = fFileSize;
    RestartPartFile();
  });
  ClosePartFile();
  RaisePendingError();
  if (OnAfterDownload) OnAfterDownload(*this);
}

bool TFTPDownloader::EnterFolders() {
  for (const std::string& folder : fFolders) {
    if (!fFTPSend->ChangeWorkingDir(folder)) {
      RecordFailure(ControlFailure(), "CWD " + folder + " refused");
      return false;
    }
  }
  return true;
}

void TFTPDownloader::HandleSocketStatus(TBlockSocket& Sender, THookSocketReason Reason,
                                        const std::string& Value) {
  fResultCode = fFTPSend->ResultCode();
  // The passive set-up closes the data socket right after the 227 (or 229) reply: no transfer
  // ended there.
  if (Reason == HR_SocketClose && (fResultCode == 227 || fResultCode == 229)) return;
  TDownloaderEngine::HandleSocketStatus(Sender, Reason, Value);
}

// The 226 alone does not prove it: the part file must now be as long as the server's file.
bool TFTPDownloader::TransferComplete(TBlockSocket&) const {
  if (fDiscardBody) return false;
  return fFileSize < 0 || fBytesResumed + fFileBytes == fFileSize;
}

TDownloadResult TFTPDownloader::Conclude() {
  TDownloadFailure fallback = SocketFailure(fControlError);
  if (fallback == TDownloadFailure::None) {
    fallback = fReplyCode >= 400 ? TDownloadFailure::ServerReply : TDownloadFailure::ConnectionCut;
  }
  TidyPartFile();
  TDownloadResult result = ResultWith(fallback, fControlError);
  result.ReplyCode = fReplyCode;
  result.ReplyText = fReplyText;
  return result;
}

}  // namespace ov
