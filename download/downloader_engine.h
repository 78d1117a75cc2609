// TDownloaderEngine: the protocol-independent core of one download. It holds the settings
// copied from the facade, owns the ".part" file, turns the transfer socket's status and monitor
// reports into counts, speed and time estimates, writes received bytes to the part file as
// they arrive (never holding the whole body), and gives the file its final name only when the
// driver has proved the transfer complete and the verification hook, when one is set, accepts
// the SHA-256 hashed while the bytes were written. Drivers derive from it, bind its two handlers to
// their socket and tell how each start ended (Conclude).
//
// The life of one start, in order:
//  1. The driver binds HandleSocketStatus and HandleSocketMonitor to its transfer socket, opens
//     the part file or resumes it (a resumed file's bytes are hashed once, on opening) and asks
//     its client for the body.
//  2. Every received block raises the monitor event: the engine writes the pending bytes to the
//     part file, updates counts, speed and time, and raises OnHookMonitor. A stop or pause takes
//     effect here, by closing the socket: the close reads nothing more, so the client's read
//     returns at once and nothing nests deeper.
//  3. The socket's close report (HR_SocketClose) finishes the file. After a stop the part file
//     is deleted; after a pause it stays. Otherwise, when the reply carried the body (HTTP 200 or
//     206, FTP 226), the part file is closed and, only if the driver proves the transfer
//     complete (TransferComplete) and the verification hook accepts the digest, renamed to its
//     final name (GiveFinalName).
//  4. File-system errors met inside those events never travel through the client's code: they
//     are parked (SetFileError) and raised by the driver once the client call has returned
//     (RaisePendingError).
//  5. Conclude closes the part file, removes one that received no byte, and says how the start
//     ended (TDownloadResult) from what happened during it.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "download/download_document.h"
#include "download/downloader_types.h"
#include "net/stream.h"

namespace ov {

class PartFileHash;
class TBlockSocket;
class TDownloader;

class TDownloaderEngine {
 public:
  // Raises EDownloadError "Essa Classe deve ser instanciada por TDownloader" without an owner.
  explicit TDownloaderEngine(TDownloader* AOwner);
  virtual ~TDownloaderEngine();
  TDownloaderEngine(const TDownloaderEngine&) = delete;
  TDownloaderEngine& operator=(const TDownloaderEngine&) = delete;

  std::string DownloadDest;
  std::string DownloadUrl;
  std::string DownloadNomeArq;
  TDownloaderProxy* Proxy = nullptr;  // the facade's settings object, not owned
  TDownloaderBeforeDownload OnBeforeDownload;
  TDownloaderAfterDownload OnAfterDownload;
  TDownloaderHookStatus OnHookStatus;
  TDownloaderHookMonitor OnHookMonitor;
  TDownloaderStatusEvent OnDownloadStatus;
  TDownloaderVerifyFile OnVerifyFile;  // empty: nothing is hashed

  TDownloadStatus DownloadStatus() const { return fDownloadStatus; }
  // Stores the status and raises OnDownloadStatus; the engine's own changes raise nothing.
  void SetDownloadStatus(TDownloadStatus Value);
  std::int32_t SizeRecvBuffer() const { return fSizeRecvBuffer; }
  // Values above 0 become the socket's receive buffer; 0 keeps the system's own sizing.
  void SetSizeRecvBuffer(std::int32_t Value);

  virtual void HandleSocketStatus(TBlockSocket& Sender, THookSocketReason Reason,
                                  const std::string& Value);
  virtual void HandleSocketMonitor(TBlockSocket& Sender, bool Writing, const void* Buffer,
                                   std::int32_t Len);
  // The whole download, blocking; nothing in the bare engine.
  virtual void StartDownload() {}
  // How the last StartDownload ended, decided from what happened during it; also closes the
  // part file and removes it when no byte reached it. Called once after each start, also
  // after one that raised.
  virtual TDownloadResult Conclude();
  // The cause recorded while the start ran (None when nothing recorded one).
  TDownloadFailure RecordedFailure() const { return fCause; }

  // Counters of the running or last transfer (64-bit; the events carry them scaled to 32 bits).
  // BytesDownloaded counts bytes in the part file; BytesToDownload is the file's whole size,
  // 0 while it is unknown.
  std::int64_t BytesDownloaded() const { return fBytesDownloaded; }
  std::int64_t BytesToDownload() const { return fBytesToDownload; }
  std::int64_t BytesResumed() const { return fBytesResumed; }
  std::int64_t DownloadSize() const { return fDownloadSize; }
  std::int32_t ResultCode() const { return fResultCode; }
  double AverageSpeed() const { return fAverageSpeed; }
  // Full path of the file being written once the transfer began, its bare name before.
  const std::string& FilePart() const { return fFilePart; }

 protected:
  // Binds this object's handlers to the transfer socket and hands it the receive buffer size.
  void AttachSocket(TBlockSocket& sock);
  void DetachSocket();
  // Opens fFilePart inside DownloadDest for resuming, or creates it; file errors raise.
  void OpenPartFile();
  // Writes the received bytes not yet on disk; bytes of a reply that is no success are dropped.
  void FlushDocumentToFile();
  // Appends a block of a successful reply to the part file (other bytes are dropped); returns
  // the bytes accepted, fewer than `count` only when the file took fewer (disk full).
  std::size_t WriteToPartFile(const char* bytes, std::size_t count);
  void ClosePartFile();
  // Starts the part file afresh: the server sends the whole file instead of the missing part.
  void RestartPartFile();
  // Whether the closing transfer provably brought the whole file into the part file.
  virtual bool TransferComplete(TBlockSocket& Sender) const;
  // The transfer's size became known: `transfer_bytes` will come now, the part file then holds
  // the whole file. Starts the clock and reports HR_ReadCount once.
  void BeginCountedTransfer(TBlockSocket& Sender, std::int64_t transfer_bytes);
  // Gives the closed part file its final name; true when it has it now.
  bool GiveFinalName();
  // Whether the verification hook (if any) accepts the closed part file as `final_path`; a
  // refused part file is deleted, so that the next start fetches the file again.
  bool PassesVerification(const std::string& final_path);
  // The first cause recorded for this start wins; a socket error or a reply fills in otherwise.
  void RecordFailure(TDownloadFailure cause, const std::string& detail = {});
  // The parts of a result every driver fills alike: completed, stopped, paused, or failed by
  // the recorded cause, else `fallback` (with the socket's error number when it is one).
  TDownloadResult ResultWith(TDownloadFailure fallback, std::int32_t error_code);
  // Closes the part file; removes it when it holds no byte and the file was not finished.
  void TidyPartFile();
  // A file error from inside a socket report, raised once the client call has returned.
  void RaisePendingError();
  void RaiseHookStatus(TBlockSocket& Sender, THookSocketReason Reason);
  void SetFileError(const std::string& message);

  std::int64_t fBytesToDownload = 0;
  std::chrono::steady_clock::time_point fStartTime{};
  bool fStarted = false;  // fStartTime holds the start of the counted transfer
  double fAverageSpeed = 0;
  std::int32_t fSizeRecvBuffer = 0;
  TDownloader* fOwner = nullptr;
  TBlockSocket* fSock = nullptr;
  DownloadDocument fDocument;  // where the driver's client writes the body
  std::unique_ptr<FileStream> fFileStream;
  std::unique_ptr<PartFileHash> fPartHash;  // the part file's SHA-256, only with OnVerifyFile
  TDownloadStatus fDownloadStatus = stNone;
  std::int64_t fBytesDownloaded = 0;
  std::string fFilePart;
  std::int64_t fDownloadSize = 0;
  std::int32_t fResultCode = 0;
  std::int64_t fBytesResumed = 0;
  std::int64_t fFileBytes = 0;  // bytes of this transfer already in the part file
  bool fDiscardBody = false;    // a write fell short: the part file can no longer be complete
  bool fCompleted = false;      // the file got its final name in this start
  TDownloadFailure fCause = TDownloadFailure::None;
  std::string fCauseDetail;
  std::int32_t fWriteError = 0;  // the system's error of the failed write behind fCause
  std::exception_ptr fPendingError;

 private:
  // With a verification hook: hashes the bytes the just opened part file holds.
  void HashOpenedPartFile();
  void HandleReadCount(TBlockSocket& Sender);
  void HandleClose(TBlockSocket& Sender);
  void RaiseHookMonitor(TBlockSocket& Sender, std::uint16_t hour, std::uint16_t min,
                        std::uint16_t sec);
  void UpdateSpeed(std::uint16_t& hour, std::uint16_t& min, std::uint16_t& sec);
};

// Whether a reply code carries file data: FTP 125/150, HTTP 200/206.
bool IsBodyReplyCode(std::int32_t code);

}  // namespace ov
