/*
 * Drives the file side of one download for the HTTP and FTP drivers. It opens or resumes a part
 * file and sends received body bytes through the document's WriteThrough into that file and into
 * an optional running SHA-256. It also turns socket status and monitor reports into the owner's
 * progress events. When the socket closes after a body reply, the file is closed, checked through
 * OnVerifyFile and given its final name. File errors met inside socket callbacks wait as a pending
 * exception, and Conclude reports the first cause recorded.
 */
#include "download/downloader_engine.h"

#include <algorithm>
#include <limits>

#include "download/download_result.h"
#include "download/downloader.h"
#include "download/part_file_hash.h"
#include "download/part_file_ops.h"
#include "download/reply_codes.h"
#include "net/block_socket.h"
#include "net/text_utils.h"

namespace ov {
namespace {

constexpr double kBytesPerKiB = 1024.0;
// Replaces the first two "%s" in turn. The search for the second starts after the inserted text,
// so a "%s" inside `first` stays as it is. When a placeholder is missing, that part of the text is
// unchanged.
std::string Formatted(std::string text, const std::string& first, const std::string& second = {}) {
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, first);
  const std::size_t next = text.find("%s", at == std::string::npos ? 0 : at + first.size());
  if (next != std::string::npos) text.replace(next, 2, second);
  return text;
}

const char* const kDeleteFailed = "Não foi possível excluir o arquivo: %s";
const char* const kRenameFailed = "Não foi possível renomear o arquivo: %s para %s";

}  // namespace

// Only these reply codes carry the file's body; bytes under any other code never reach the part
// file.
bool IsBodyReplyCode(std::int32_t code) {
  return code == reply::kFtpDataAlreadyOpen || code == reply::kFtpFileStatusOk ||
         code == reply::kHttpOk || code == reply::kHttpPartialContent;
}

// Copies every setting and event from the owner here. Later changes reach this engine only through
// the owner's setters, which forward them.
TDownloaderEngine::TDownloaderEngine(TDownloader* AOwner) {
  if (AOwner == nullptr) throw EDownloadError("Essa Classe deve ser instanciada por TDownloader");
  fOwner = AOwner;
  Proxy = AOwner->ProxySettings();
  DownloadDest = AOwner->DownloadDest();
  DownloadUrl = AOwner->DownloadUrl();
  DownloadNomeArq = AOwner->DownloadNomeArq();
  fDownloadStatus = AOwner->DownloadStatus();
  fSizeRecvBuffer = AOwner->SizeRecvBuffer();
  OnBeforeDownload = AOwner->OnBeforeDownload();
  OnAfterDownload = AOwner->OnAfterDownload();
  OnHookStatus = AOwner->OnHookStatus();
  OnHookMonitor = AOwner->OnHookMonitor();
  OnDownloadStatus = AOwner->OnDownloadStatus();
  OnVerifyFile = AOwner->OnVerifyFile();
  // Every block the client writes goes straight to the part file instead of collecting in memory.
  fDocument.WriteThrough = [this](const char* bytes, std::size_t count) {
    return WriteToPartFile(bytes, count);
  };
}

TDownloaderEngine::~TDownloaderEngine() {
  // Unhooks the socket's callbacks, so a socket that outlives the engine cannot call into it.
  DetachSocket();
  Proxy = nullptr;
  fOwner = nullptr;
}

void TDownloaderEngine::SetDownloadStatus(TDownloadStatus Value) {
  fDownloadStatus = Value;
  if (OnDownloadStatus) OnDownloadStatus(*this, Value);
}

void TDownloaderEngine::SetSizeRecvBuffer(std::int32_t Value) {
  fSizeRecvBuffer = Value;
  // A zero buffer would shrink the kernel's window to its minimum and crawl; keep its default.
  if (fSock != nullptr && Value > 0) fSock->SetSizeRecvBuffer(Value);
}

void TDownloaderEngine::AttachSocket(TBlockSocket& sock) {
  fSock = &sock;
  sock.OnStatus = [this](TBlockSocket& sender, THookSocketReason reason, const std::string& value) {
    HandleSocketStatus(sender, reason, value);
  };
  sock.OnMonitor = [this](TBlockSocket& sender, bool writing, const void* buffer,
                          std::int32_t len) { HandleSocketMonitor(sender, writing, buffer, len); };
  SetSizeRecvBuffer(fSizeRecvBuffer);
}

void TDownloaderEngine::DetachSocket() {
  if (fSock == nullptr) return;
  fSock->OnStatus = nullptr;
  fSock->OnMonitor = nullptr;
  fSock = nullptr;
}

void TDownloaderEngine::OpenPartFile() {
  fFilePart = PathInFolder(TrimSpaces(DownloadDest), fFilePart);
  std::string error;
  fFileStream.reset();
  // An existing part file means a resume: it is opened for reading and writing, its size becomes
  // fBytesResumed, and writing continues at its end. Otherwise an empty file is created.
  if (PathExists(fFilePart)) {
    fDownloadStatus = stResume;
    fFileStream = FileStream::Open(fFilePart, FileStream::Mode::OpenReadWrite, &error);
    if (!fFileStream) {
      // The cause is recorded before raising, so the facade's result names it instead of Other.
      RecordFailure(FileOpenFailure(fFilePart), error);
      throw EDownloadError(error);
    }
    fBytesResumed = fFileStream->Size();
    fFileStream->Seek(fBytesResumed);
  } else {
    fDownloadStatus = stNone;
    fFileStream = FileStream::Open(fFilePart, FileStream::Mode::Create, &error);
    if (!fFileStream) {
      RecordFailure(FileOpenFailure(fFilePart), error);
      throw EDownloadError(error);
    }
    fBytesResumed = 0;
  }
  // The per-request counters restart. fBytesDownloaded starts at the resumed size, so progress
  // includes what is already on disk.
  fFileBytes = 0;
  fDiscardBody = false;
  fBytesDownloaded = fBytesResumed;
  fDocument.Reset();
  HashOpenedPartFile();
}

// Within one start only this engine writes the part file, so a hash that already covers its
// bytes (the next request after a redirect) is kept rather than read again.
void TDownloaderEngine::HashOpenedPartFile() {
  if (!OnVerifyFile) return;
  // For example, after a redirect a 500-byte part file whose hash already covers 500 bytes is not
  // read again. At any other count, the hash is started over from the file's first fBytesResumed
  // bytes.
  if (fPartHash && fPartHash->Bytes() == fBytesResumed) return;
  if (!fPartHash) fPartHash = std::make_unique<PartFileHash>();
  fPartHash->StartWith(*fFileStream, fBytesResumed);
}

void TDownloaderEngine::FlushDocumentToFile() {
  std::string& pending = fDocument.Pending();
  if (pending.empty()) return;
  // Bytes that cannot go to the file (an error reply's body, no file) are dropped.
  WriteToPartFile(pending.data(), pending.size());
  fDocument.TakePending();
}

std::size_t TDownloaderEngine::WriteToPartFile(const char* bytes, std::size_t count) {
  // After a short write every further byte is refused. Write passes this on to the client as a
  // failed write.
  if (fDiscardBody) return 0;
  // With no open file or a non-body reply, the bytes are reported as taken and dropped, so an
  // error page never fails the client's write.
  if (!fFileStream || !IsBodyReplyCode(fResultCode)) return count;
  const std::size_t written = fFileStream->Write(bytes, count);
  // Only the bytes that reached the file are hashed, so the hash's count stays equal to the
  // file's.
  if (fPartHash) fPartHash->Add(bytes, written);
  fFileBytes += static_cast<std::int64_t>(written);
  fBytesDownloaded = fBytesResumed + fFileBytes;
  // A short write leaves a part file that can never be complete; the reader is told so it stops
  // at once, and the system's error of that write says why.
  if (written != count) {
    fDiscardBody = true;
    const FileWriteError& error = fFileStream->LastWriteError();
    // The system code is kept only when no cause was recorded before, so it matches the cause that
    // RecordFailure keeps.
    if (fCause == TDownloadFailure::None) fWriteError = error.Code;
    RecordFailure(PartFileWriteFailure(error.What), PartFileWriteDetail(error.Code));
  }
  return written;
}

void TDownloaderEngine::ClosePartFile() { fFileStream.reset(); }

void TDownloaderEngine::RestartPartFile() {
  if (!fFileStream) return;
  fFileStream->SetSize(0);
  fFileStream->Seek(0);
  if (fPartHash) fPartHash->Restart();
  fBytesResumed = 0;
  fFileBytes = 0;
  fBytesDownloaded = 0;
}

bool TDownloaderEngine::TransferComplete(TBlockSocket&) const { return !fDiscardBody; }

void TDownloaderEngine::RaisePendingError() {
  if (!fPendingError) return;
  std::exception_ptr error = fPendingError;
  fPendingError = nullptr;
  std::rethrow_exception(error);
}

void TDownloaderEngine::SetFileError(const std::string& message) {
  // Only the first file error is kept; later ones are dropped.
  if (!fPendingError) fPendingError = std::make_exception_ptr(EDownloadError(message));
}

void TDownloaderEngine::RaiseHookStatus(TBlockSocket& Sender, THookSocketReason Reason) {
  if (!OnHookStatus) return;
  const EventCountPair counts = EventCounts(fBytesToDownload, fBytesDownloaded);
  OnHookStatus(Sender, Reason, counts.total, counts.done);
}

void TDownloaderEngine::RaiseHookMonitor(TBlockSocket& Sender, std::uint16_t hour,
                                         std::uint16_t min, std::uint16_t sec) {
  if (!OnHookMonitor) return;
  const EventCountPair counts = EventCounts(fBytesToDownload, fBytesDownloaded);
  OnHookMonitor(Sender, counts.total, counts.done, fAverageSpeed, hour, min, sec);
}

void TDownloaderEngine::RecordFailure(TDownloadFailure cause, const std::string& detail) {
  // The first cause wins; later calls change nothing.
  if (fCause != TDownloadFailure::None) return;
  fCause = cause;
  fCauseDetail = detail;
}

TDownloadResult TDownloaderEngine::ResultWith(TDownloadFailure fallback, std::int32_t error_code) {
  TDownloadResult result;
  // Completed outranks any recorded cause, and a stop or pause outranks a failure. A failed result
  // takes the recorded cause, else the fallback, else Other.
  if (fCompleted) {
    result.Outcome = TDownloadOutcome::Completed;
  } else if (fDownloadStatus == stStop) {
    result.Outcome = TDownloadOutcome::Stopped;
  } else if (fDownloadStatus == stPause) {
    result.Outcome = TDownloadOutcome::Paused;
  } else {
    result.Outcome = TDownloadOutcome::Failed;
    result.Failure = fCause != TDownloadFailure::None ? fCause : fallback;
    if (result.Failure == TDownloadFailure::None) result.Failure = TDownloadFailure::Other;
    result.Detail = fCauseDetail;
    result.SystemError = fWriteError;
    // The socket error code is reported only when it produced the fallback cause, so a code never
    // sits beside an unrelated cause.
    if (fCause == TDownloadFailure::None && SocketFailure(error_code) == fallback) {
      result.ErrorCode = error_code;
    }
  }
  return result;
}

TDownloadResult TDownloaderEngine::Conclude() {
  TidyPartFile();
  return ResultWith(TDownloadFailure::Other, 0);
}

void TDownloaderEngine::TidyPartFile() {
  ClosePartFile();
  // A part file that never got a byte helps no later start.
  if (!fCompleted && !fFilePart.empty() && FileBytesOnDisk(fFilePart) == 0) {
    RemoveFileIfPresent(fFilePart);
  }
}

void TDownloaderEngine::BeginCountedTransfer(TBlockSocket& Sender, std::int64_t transfer_bytes) {
  fDownloadSize = transfer_bytes;
  fStartTime = std::chrono::steady_clock::now();
  fStarted = true;
  fAverageSpeed = 0;
  fBytesDownloaded = fBytesResumed + fFileBytes;
  // The total is the resumed bytes plus this transfer's size: 400 resumed and 600 announced give
  // 1000. An unknown size gives 0.
  fBytesToDownload = transfer_bytes > 0 ? fBytesResumed + transfer_bytes : 0;
  // A stop or pause asked for while the head came in stays in force.
  if (fDownloadStatus == stNone || fDownloadStatus == stResume) fDownloadStatus = stDownload;
  if (transfer_bytes > 0) RaiseHookStatus(Sender, HR_ReadCount);
}

void TDownloaderEngine::HandleSocketStatus(TBlockSocket& Sender, THookSocketReason Reason,
                                           const std::string&) {
  switch (Reason) {
    case HR_Connect:
      RaiseHookStatus(Sender, HR_Connect);
      break;
    case HR_ReadCount:
      HandleReadCount(Sender);
      break;
    case HR_SocketClose:
      HandleClose(Sender);
      break;
    default:
      break;
  }
}

void TDownloaderEngine::HandleReadCount(TBlockSocket& Sender) {
  // Only a count report that comes while the status is still stNone or stResume, and with a known
  // size, starts the transfer. BeginCountedTransfer then moves the status to stDownload, so later
  // reports return here.
  if ((fDownloadStatus != stNone && fDownloadStatus != stResume) || fDownloadSize <= 0) return;
  BeginCountedTransfer(Sender, fDownloadSize);
}

void TDownloaderEngine::HandleClose(TBlockSocket& Sender) {
  // Whatever the document still holds is written before the file is closed.
  if (IsBodyReplyCode(fResultCode) && fFileStream) {
    FlushDocumentToFile();
    ClosePartFile();
  }
  // File errors are kept for the driver to raise once the client call has returned, so they
  // never travel through the client's own clean-up.
  if (!fPendingError) {
    switch (fDownloadStatus) {
      case stStop:
        // A stop removes the part file instead of keeping it for a resume.
        ClosePartFile();
        // A second close report after a stop finds the file gone already.
        if (!fFilePart.empty() && !RemoveFileIfPresent(fFilePart)) {
          SetFileError(Formatted(kDeleteFailed, fFilePart));
        }
        break;
      case stNone:
      case stDownload:
      case stResume:
        // The final name is given once, only after a successful reply, only with the file already
        // closed, and only when no write was cut short.
        if (!fCompleted &&
            (fResultCode == reply::kHttpOk || fResultCode == reply::kHttpPartialContent ||
             fResultCode == reply::kFtpTransferComplete) &&
            !fFilePart.empty() && !fFileStream && TransferComplete(Sender) && GiveFinalName()) {
          // The last event shows the whole file, whatever the blocks' reports lagged behind.
          if (fBytesToDownload <= 0) fBytesToDownload = fBytesDownloaded;
          std::uint16_t hour = 0, min = 0, sec = 0;
          UpdateSpeed(hour, min, sec);
          // The final event passes zero as the remaining seconds.
          RaiseHookMonitor(Sender, hour, min, 0);
        }
        break;
      default:
        break;
    }
  }
  // While an error is pending, the close event is withheld and the driver raises the error
  // instead.
  if (!fPendingError) RaiseHookStatus(Sender, HR_SocketClose);
}

bool TDownloaderEngine::GiveFinalName() {
  // A path ending in kPartSuffix is verified and then moved over the final name. A path without
  // the suffix is the final file itself, so only a leftover part file beside it is removed.
  if (fFilePart.ends_with(kPartSuffix)) {
    const std::string final_name = fFilePart.substr(0, fFilePart.size() - kPartSuffix.size());
    if (!PathExists(fFilePart)) return false;
    if (!PassesVerification(final_name)) return false;
    // A failed rename is recorded as FileInUse and is also raised later through the pending error.
    if (!ReplaceFile(fFilePart, final_name)) {
      RecordFailure(TDownloadFailure::FileInUse, Formatted(kRenameFailed, fFilePart, final_name));
      SetFileError(Formatted(kRenameFailed, fFilePart, final_name));
      return false;
    }
    fCompleted = true;
    return true;
  }
  if (!PassesVerification(fFilePart)) return false;
  const std::string leftover = fFilePart + std::string(kPartSuffix);
  if (!RemoveFileIfPresent(leftover)) {
    RecordFailure(TDownloadFailure::FileInUse, Formatted(kDeleteFailed, leftover));
    SetFileError(Formatted(kDeleteFailed, leftover));
    return false;
  }
  fCompleted = true;
  return true;
}

bool TDownloaderEngine::PassesVerification(const std::string& final_path) {
  if (!OnVerifyFile) return true;
  // A hash that missed a byte of the part file is no digest of it.
  const bool covers_file = fPartHash && fPartHash->Bytes() == fBytesResumed + fFileBytes;
  std::optional<crypto::Sha256Digest> digest;
  if (fPartHash) digest = fPartHash->Final();
  if (!covers_file) digest.reset();
  if (digest && OnVerifyFile(final_path, *digest)) return true;
  RecordFailure(TDownloadFailure::Rejected,
                digest ? "received SHA-256 " + crypto::ToHex(*digest) + "; the file was deleted"
                       : "the received file could not be hashed; it was deleted");
  // A rejected or unhashable file is deleted; if deleting it fails, that becomes a pending file
  // error.
  if (!RemoveFileIfPresent(fFilePart)) SetFileError(Formatted(kDeleteFailed, fFilePart));
  return false;
}

void TDownloaderEngine::HandleSocketMonitor(TBlockSocket& Sender, bool Writing, const void*,
                                            std::int32_t Len) {
  // Counts come from the bytes in the part file (WriteToPartFile), so head bytes and bytes
  // of a refused answer never count as the file's.
  if (Writing || Len <= 0) return;
  if (fFileStream && !fDocument.Pending().empty()) FlushDocumentToFile();
  std::uint16_t hour = 0, min = 0, sec = 0;
  UpdateSpeed(hour, min, sec);
  // A stop or pause closes the socket from inside its own monitor report, which ends the transfer.
  if (fDownloadStatus == stStop || fDownloadStatus == stPause) Sender.CloseSocket();
  RaiseHookMonitor(Sender, hour, min, sec);
}

// Speed counts only this transfer's bytes over a monotonic clock; Hour and Min carry the
// elapsed time's fields, Sec the estimated remaining seconds (elapsed ones while no speed).
void TDownloaderEngine::UpdateSpeed(std::uint16_t& hour, std::uint16_t& min, std::uint16_t& sec) {
  // Nothing is computed before BeginCountedTransfer sets the start time, so the outputs keep their
  // zeros.
  if (!fStarted) return;
  const auto elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - fStartTime)
                              .count();
  const std::int64_t whole_secs = elapsed_ms / 1000;
  hour = static_cast<std::uint16_t>((whole_secs / 3600) % 24);
  min = static_cast<std::uint16_t>((whole_secs / 60) % 60);
  // Sec first holds the elapsed seconds within one day: 3725 s gives hour 1, min 2 and sec 3725.
  sec = static_cast<std::uint16_t>(whole_secs % 60 + (whole_secs / 60) % 60 * 60 +
                                   (whole_secs / 3600) % 24 * 3600);
  const double seconds = static_cast<double>(elapsed_ms) / 1000.0;
  const std::int64_t counted = fBytesDownloaded - fBytesResumed;
  if (seconds > 0 && counted > 0) {
    // Speed is in KiB per second over this transfer's bytes only, so resumed bytes do not inflate
    // it. When nothing new has been counted, it keeps its last value.
    fAverageSpeed = static_cast<double>(counted) / kBytesPerKiB / seconds;
  }
  if (fAverageSpeed > 0) {
    // The remaining seconds: 2048 bytes left at 1 KiB/s give 2.
    const std::int64_t left = std::max<std::int64_t>(0, fBytesToDownload - fBytesDownloaded);
    sec = static_cast<std::uint16_t>(
        static_cast<std::int64_t>(static_cast<double>(left) / kBytesPerKiB / fAverageSpeed));
  }
}

}  // namespace ov
