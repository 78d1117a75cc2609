// TFTPDownloader: the download engine over FTP. Server and logon come from the facade's FTP
// settings (anonymous when no user is set), the local name from DownloadNomeArq or else the
// URL's last path segment. It logs on, changes into the URL's folders one by one relative to
// the login folder, asks for the file's size, retrieves the file over the data connection
// (restarting at the part file's size, or from zero when the part file is not shorter than
// the file), and always logs out. The final name needs part file size = the server's size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "download/downloader_engine.h"
#include "download/ftp_download_client.h"

namespace ov {

class TFTPDownloader : public TDownloaderEngine {
 public:
  explicit TFTPDownloader(TDownloader* AOwner);
  ~TFTPDownloader() override;

  void StartDownload() override;
  TDownloadResult Conclude() override;
  void HandleSocketStatus(TBlockSocket& Sender, THookSocketReason Reason,
                          const std::string& Value) override;

  TDownloaderFTP* FTP = nullptr;  // the facade's settings object, not owned

 protected:
  bool TransferComplete(TBlockSocket& Sender) const override;

 private:
  void TakeSettings();
  void Transfer();
  bool EnterFolders();
  bool NamesFitOnTheWire() const;
  void KeepControlState();
  // The cause of a refused control step: its socket's error, else the server's reply.
  TDownloadFailure ControlFailure() const;

  std::unique_ptr<FtpDownloadClient> fFTPSend;
  std::vector<std::string> fFolders;  // decoded folders of the URL's path, in order
  std::string fRemoteName;            // decoded last segment: what RETR asks for
  std::int64_t fFileSize = -1;        // the server's SIZE, -1 when it gave none
  std::int32_t fControlError = 0;     // the control connection's state before QUIT
  std::int32_t fReplyCode = 0;
  std::string fReplyText;
};

}  // namespace ov
