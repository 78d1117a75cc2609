/*
 * Implements a blocking FTP client over two sockets. Sock_ carries one command at a time;
 * FTPCommand sends it and ReadResult collects the reply into ResultCode_, ResultString_ and
 * FullResult_, which every other method reads afterwards. Login opens the control connection,
 * reads the greeting, may switch to TLS, runs a logon table, then sets protection, the transfer
 * type and the restart probe. Each transfer must call PrepareData (passive connect or active
 * listen plus PORT/EPRT) before its transfer command. It then calls DataRead or DataWrite, which
 * connects or accepts the data socket, moves the bytes, closes it and reads the closing reply.
 * Transfers use DataStream_, or the file DirectFileName when DirectFile is set.
 */
#include "protocols/ftp_send.h"

#include <algorithm>

#include "net/ansi.h"
#include "net/file_ops.h"
#include "net/ip_text.h"
#include "net/text_to_int.h"
#include "protocols/ftp_send_text.h"

namespace ov {
namespace {

// Receive block of data transfers; smaller under a bandwidth limit so the pacing stays even.
constexpr std::int32_t kDataBlock = 256 * 1024;
constexpr std::int32_t kThrottledDataBlock = 16 * 1024;

// Only a regular file counts, so a directory with that name is treated as absent.
bool FileExists(const std::string& utf8_path) { return KindOfPath(utf8_path) == PathKind::File; }

// Closes the data socket when a transfer leaves, by any path.
class DataSocketCloser {
 public:
  explicit DataSocketCloser(TTCPBlockSocket& socket) : socket_(socket) {}
  ~DataSocketCloser() { socket_.CloseSocket(); }
  DataSocketCloser(const DataSocketCloser&) = delete;
  DataSocketCloser& operator=(const DataSocketCloser&) = delete;

 private:
  TTCPBlockSocket& socket_;
};

}  // namespace

TFTPSend::TFTPSend()
    : DataStream_(std::make_unique<MemoryStream>()),
      FtpList_(std::make_unique<TFTPList>()),
      Sock_(std::make_unique<TTCPBlockSocket>()),
      DSock_(std::make_unique<TTCPBlockSocket>()) {
  Sock_->Owner = this;
  Sock_->ConvertLineEnd = true;
  // One line can be no longer than a whole reply (the limit counts all data buffered while
  // looking for the line's end).
  Sock_->MaxLineLength = kMaxReplyBytes;
  DSock_->Owner = this;
  TargetPort = "21";
  // Five minutes per receive wait; ProgressTime then comes to 360000 ms.
  Timeout = 300000;
  ProgressTime = Timeout + 60000;
  UserName = "anonymous";
  // With a local name of "pc1" the default password is "anonymous@pc1".
  Password = "anonymous@" + Sock_->LocalName();
}

TFTPSend::~TFTPSend() = default;

void TFTPSend::ReportStatus(bool Response, const std::string& Value) {
  // With no callback set, nothing is reported.
  if (OnStatus) OnStatus(*this, Response, Value);
}

std::int32_t TFTPSend::ReadResult() {
  // Cleared first so a reply that fails before any line arrives leaves empty results.
  FullResult_.clear();
  ResultString_.clear();
  OperationLimits limits(*Sock_);
  Sock_->ArmDeadline(ReplyTimeout, true);
  std::string code;
  std::int64_t reply_bytes = 0;
  for (;;) {
    const std::string raw = Sock_->RecvString(Timeout);
    if (Sock_->LastError() != 0) break;
    // Each line also counts two bytes for its line end: 64 lines of 1022 bytes add up to exactly
    // 65536 and pass, and a 65th line fails.
    reply_bytes += static_cast<std::int64_t>(raw.size()) + 2;
    if (reply_bytes > kMaxReplyBytes) {
      Sock_->Fail(ws::kWsaENoBufs);
      code.clear();
      break;
    }
    std::string line = AnsiToUtf8(raw);
    // The code comes only from the first line that carries one; later lines in a multi-line reply
    // cannot change it.
    if (code.empty()) code = FtpReplyCode(line);
    // "230-Welcome" sets the code and continues, and only a line starting "230 " ends the reply.
    const bool last = !code.empty() && line.starts_with(code + " ");
    ResultString_ = line;
    FullResult_.push_back(std::move(line));
    ReportStatus(true, ResultString_);
    if (last) break;
  }
  // An empty code, from overflow or a reply with no code, gives 0.
  ResultCode_ = TextToIntDef(code, 0);
  return ResultCode_;
}

bool TFTPSend::SafeToSend(std::initializer_list<std::string_view> values) {
  if (Sock_->CheckWireText(values)) return true;
  // Result fields are cleared so the caller sees ResultCode 0, as for a command that got no reply.
  ResultCode_ = 0;
  ResultString_.clear();
  FullResult_.clear();
  return false;
}

// Returns 0 when refused, so callers that test the code divided by 100 treat it as failure.
std::int32_t TFTPSend::FTPCommand(const std::string& Value) {
  // The last guard: a line break in Value would send a command of the server's choosing.
  if (!SafeToSend({Value})) return 0;
  // Unread input is discarded so a stray line is not taken as this command's reply.
  Sock_->Purge();
  Sock_->SendString(Utf8ToAnsi(Value) + "\r\n");
  // Reported after sending, with passwords as they are.
  ReportStatus(false, Value);
  return ReadResult();
}

void TFTPSend::ParseRemote(const std::string& Value) {
  const FtpHostPort parsed = ParsePasvReply(Value);
  DataIP_ = parsed.IP;
  DataPort_ = parsed.Port;
}

void TFTPSend::ParseRemoteEPSV(const std::string& Value) {
  // An EPSV reply carries only a port, so the data connection goes to the control connection's
  // host.
  DataPort_ = ParseEpsvPort(Value);
  DataIP_ = TargetHost;
}

// ---- Connection and logon -----------------------------------------------------------------

bool TFTPSend::OpenControl() {
  // Drops any earlier control connection and binds to IPInterface with a port the system chooses.
  Sock_->CloseSocket();
  Sock_->Bind(IPInterface, "0");
  Sock_->ConnectionTimeout = ConnectTimeout;
  if (Sock_->LastError() == 0) {
    if (FWHost.empty()) {
      Sock_->Connect(TargetHost, TargetPort);
    } else {
      Sock_->Connect(FWHost, FWPort);
    }
  }
  // FullSSL starts TLS before the greeting is read.
  if (Sock_->LastError() == 0 && FullSSL) Sock_->SSLDoConnect();
  return Sock_->LastError() == 0;
}

bool TFTPSend::RunLogon(std::int32_t Mode) {
  // Without a firewall host, any FWMode falls back to direct logon.
  if (FWHost.empty()) Mode = 0;
  const TLogonActions table = Mode == -1 ? CustomLogon : BuiltInLogonTable(Mode);
  const LogonCredentials credentials{UserName,   Password,   Account,   FWUsername,
                                     FWPassword, TargetHost, TargetPort};
  // The table's lines go out through FTPCommand, so each passes the line-break check and gets its
  // reply read.
  return RunLogonTable(table, credentials,
                       [this](const std::string& line) { return FTPCommand(line); });
}

bool TFTPSend::RunRestartTest() {
  // Both REST 0 and REST 1 must answer 350, which shows a nonzero offset is accepted.
  if (FTPCommand("REST 0") != 350) return false;
  if (FTPCommand("REST 1") != 350) return false;
  // Resets the offset so the next transfer starts at byte zero.
  FTPCommand("REST 0");
  return true;
}

bool TFTPSend::Login() {
  // Reset first so a failed login never leaves resuming enabled.
  CanResume_ = false;
  // Every one of these can end up in a logon command (USER user@host and the like).
  if (!SafeToSend({UserName, Password, Account, FWUsername, FWPassword, TargetHost, TargetPort})) {
    return false;
  }
  if (!OpenControl()) return false;
  IsTLS_ = FullSSL;
  IsDataTLS_ = false;
  int preliminary = 0;
  // 1xx replies may precede the greeting's final reply. On the ninth one, preliminary becomes 9,
  // which is over 8; ResultCode_ 0 then ends the loop, and the class check below returns false.
  do {
    ReadResult();
    if (ReplyClass() == 1 && ++preliminary > kMaxPreliminaryReplies) {
      Sock_->Fail(ws::kWsaENoBufs);
      ResultCode_ = 0;
    }
  } while (ReplyClass() == 1);
  if (ReplyClass() != 2) return false;
  // AUTH TLS is tried only when the connection is not already TLS, and a 2xx reply upgrades the
  // same socket.
  if (AutoTLS && !IsTLS_ && FTPCommand("AUTH TLS") / 100 == 2) {
    Sock_->SSLDoConnect();
    IsTLS_ = Sock_->LastError() == 0;
    if (!IsTLS_) return false;
  }
  if (!RunLogon(FWMode)) return false;
  // PBSZ 0 comes before PROT. If PROT P is refused or TLSonData is off, PROT C leaves the data
  // connections in clear text.
  if (IsTLS_) {
    FTPCommand("PBSZ 0");
    if (TLSonData) IsDataTLS_ = FTPCommand("PROT P") / 100 == 2;
    if (!IsDataTLS_) FTPCommand("PROT C");
  }
  // Binary type, file structure and stream mode are requested, and their replies are ignored.
  FTPCommand("TYPE I");
  FTPCommand("STRU F");
  FTPCommand("MODE S");
  CanResume_ = RunRestartTest();
  return true;
}

bool TFTPSend::Logout() {
  // The QUIT result is taken before closing; the socket is closed whatever the reply.
  const bool result = FTPCommand("QUIT") / 100 == 2;
  Sock_->CloseSocket();
  return result;
}

void TFTPSend::Abort() {
  // Written directly without reading a reply; StopFlag then ends the running data transfer.
  Sock_->SendString("ABOR\r\n");
  DSock_->StopFlag = true;
}

void TFTPSend::TelnetAbort() {
  // Sent on the control connection ahead of ABOR.
  Sock_->SendString("\xFF\xF4\xFF\xF2");
  Abort();
}

// ---- Data connection ----------------------------------------------------------------------

bool TFTPSend::PreparePassive() {
  const bool ip6 = Sock_->IP6used();
  // On an IPv6 control connection, EPSV is tried unless ForceOldPort. When it fails, IPv6 gives up
  // because PASV can only carry IPv4.
  if (ip6 && !ForceOldPort && FTPCommand("EPSV 2") / 100 == 2) {
    ParseRemoteEPSV(ResultString_);
  } else {
    if (ip6) return false;
    if (FTPCommand("PASV") / 100 != 2) return false;
    ParseRemote(ResultString_);
    // The address in the reply may be private to the server's network or name a third
    // host; the data connection goes to the server we are talking to.
    DataIP_ = Sock_->GetRemoteSinIP();
  }
  // A fresh data socket bound to IPInterface connects within ConnectTimeout.
  DSock_->CloseSocket();
  DSock_->Bind(IPInterface, "0");
  if (DSock_->LastError() != 0) return false;
  DSock_->ConnectionTimeout = ConnectTimeout;
  DSock_->Connect(DataIP_, DataPort_);
  return DSock_->LastError() == 0;
}

bool TFTPSend::PrepareActive() {
  DSock_->CloseSocket();
  // Listens on the control connection's local address, on port 20 with ForceDefaultPort or a
  // system-chosen port otherwise.
  DSock_->Bind(Sock_->GetLocalSinIP(), ForceDefaultPort ? "20" : "0");
  if (DSock_->LastError() != 0) return false;
  DSock_->SetLinger(true, 10000);
  DSock_->Listen();
  if (DSock_->LastError() != 0) return false;
  // Re-reads the local address so the port sent to the server is the one actually bound.
  DSock_->GetSins();
  DataIP_ = DSock_->ResolveName(DSock_->GetLocalSinIP());
  DataPort_ = std::to_string(DSock_->GetLocalSinPort());
  if (Sock_->IP6used() && !ForceOldPort) {
    const std::string family = IsIP6Text(DataIP_) ? "2" : "1";
    if (FTPCommand("EPRT |" + family + "|" + DataIP_ + "|" + DataPort_ + "|") / 100 == 2) {
      return true;
    }
  }
  // PORT can only carry IPv4, so an IPv6 listener fails here.
  if (!IsIP4Text(DataIP_)) return false;
  return FTPCommand("PORT " + PortArgument(DataIP_, DSock_->GetLocalSinPort())) / 100 == 2;
}

bool TFTPSend::PrepareData() {
  // An abort requested while no transfer ran must not end the next one.
  DSock_->StopFlag = false;
  // The progress watch stays off during setup and is armed in AcceptData.
  DSock_->WatchProgress(0, 0);
  // Protected data always uses passive mode.
  if (IsDataTLS_) PassiveMode = true;
  const bool ready = PassiveMode ? PreparePassive() : PrepareActive();
  // A failed setup leaves no half-open data socket behind.
  if (!ready) DSock_->CloseSocket();
  return ready;
}

bool TFTPSend::AcceptData() {
  // A data connection that stalls (or drips) fails instead of holding the caller for ever.
  DSock_->WatchProgress(ProgressBytes, ProgressTime);
  if (!PassiveMode) {
    // In active mode, waits up to Timeout for the server to connect. Without SOCKS, the listening
    // socket is then replaced by the accepted one.
    if (!DSock_->CanRead(Timeout)) return false;
    const TSocket accepted = DSock_->Accept();
    if (DSock_->LastError() != 0) return false;
    if (!DSock_->UsingSocks()) {
      DSock_->CloseSocket();
      DSock_->SetSocket(accepted);
    }
  }
  if (!IsDataTLS_) return true;
  // The data connection's TLS takes the control connection's SSL settings before its handshake.
  DSock_->SSL().Assign(Sock_->SSL());
  DSock_->SSLDoConnect();
  return DSock_->LastError() == 0;
}

bool TFTPSend::ReceiveInto(Stream& destination) {
  // Bytes a proxy handshake left buffered belong to the data.
  const std::string pending = DSock_->LineBuffer();
  if (!pending.empty()) {
    DSock_->SetLineBuffer({});
    if (destination.Write(pending.data(), pending.size()) != pending.size()) return false;
  }
  // TLS data is received through RecvStreamRaw instead of the block loop.
  if (DSock_->SSL().SSLEnabled()) {
    DSock_->RecvStreamRaw(destination, Timeout);
    return true;
  }
  // 16 KiB blocks under a receive bandwidth limit, 256 KiB otherwise.
  const std::int32_t block = DSock_->MaxRecvBandwidth > 0 ? kThrottledDataBlock : kDataBlock;
  std::string buffer(static_cast<std::size_t>(block), '\0');
  for (;;) {
    // A data connection that falls silent has not delivered the whole file.
    if (!DSock_->CanRead(Timeout)) {
      if (DSock_->LastError() == 0) DSock_->Fail(ws::kWsaETimedOut);
      return false;
    }
    const std::int32_t got = DSock_->RecvBuffer(buffer.data(), block);
    // A clean close or a connection reset ends the data and counts as complete; any other error
    // fails.
    if (got <= 0) return DSock_->LastError() == 0 || DSock_->LastError() == ws::kWsaEConnReset;
    const auto count = static_cast<std::size_t>(got);
    if (destination.Write(buffer.data(), count) != count) return false;  // disk full
  }
}

bool TFTPSend::DataRead(Stream& DestStream) {
  // The closer covers early returns. The explicit close comes before the closing reply is read.
  DataSocketCloser closer(*DSock_);
  if (!AcceptData()) return false;
  const bool stored = ReceiveInto(DestStream);
  DSock_->CloseSocket();
  ReadResult();
  // Both the stored bytes and a 2xx closing reply are required.
  return stored && ReplyClass() == 2;
}

bool TFTPSend::DataWrite(Stream& SourceStream) {
  DataSocketCloser closer(*DSock_);
  if (!AcceptData()) return false;
  DSock_->WatchProgress(0, 0);  // an upload receives nothing
  // Sends from the stream's current position, which SendStor set to the restart offset.
  DSock_->SendStreamRaw(SourceStream);
  const bool sent = DSock_->LastError() == 0;
  // In stream mode, closing the data connection marks the end of the file for the server, so the
  // closing reply follows it.
  DSock_->CloseSocket();
  ReadResult();
  return sent && ReplyClass() == 2;
}

// ---- Transfers ----------------------------------------------------------------------------

bool TFTPSend::List(const std::string& Directory, bool NameList) {
  if (!SafeToSend({Directory})) return false;
  DataStream_->Clear();
  FtpList_->Clear();
  // A leading space only when a directory is given, so an empty one sends the bare command.
  const std::string argument = Directory.empty() ? std::string() : " " + Directory;
  // Listings are transferred as ASCII.
  FTPCommand("TYPE A");
  if (!PrepareData()) return false;
  const char* command = NameList ? "NLST" : UseMLSDList ? "MLSD" : "LIST";
  // The listing command must get a 1xx reply before the data is read; otherwise the prepared data
  // socket is closed.
  if (FTPCommand(command + argument) / 100 != 1) {
    DSock_->CloseSocket();
    return false;
  }
  const bool result = DataRead(*DataStream_);
  // For NLST, only the raw bytes in DataStream are kept and FtpList is not filled.
  if (result && !NameList) {
    FtpList_->Lines() = ListingLines(DataStream_->Data());
    if (UseMLSDList) {
      FtpList_->ParseMLSDLines();
    } else {
      FtpList_->ParseLines();
    }
  }
  // Rewound so the caller reads the listing from its start.
  DataStream_->Seek(0);
  return result;
}

bool TFTPSend::RetrieveFile(const std::string& FileName, bool Restore) {
  if (FileName.empty() || !SafeToSend({FileName})) return false;
  if (!PrepareData()) return false;
  DataSocketCloser closer(*DSock_);
  // Resuming needs the restart probe from Login to have passed.
  Restore = Restore && CanResume_;
  std::unique_ptr<FileStream> file;
  Stream* destination = DataStream_.get();
  if (DirectFile) {
    // An existing partial file is never emptied when it cannot be opened for resuming.
    const bool resume_file = Restore && FileExists(DirectFileName);
    file = FileStream::Open(
        DirectFileName, resume_file ? FileStream::Mode::OpenReadWrite : FileStream::Mode::Create,
        nullptr);
    if (!file) return false;
    destination = file.get();
  }
  FTPCommand(BinaryMode ? "TYPE I" : "TYPE A");
  if (Restore) {
    // For example, a 1000-byte local file is appended to at offset 1000 after "REST 1000" gets a
    // 3xx reply.
    destination->Seek(destination->Size());
    if (FTPCommand("REST " + std::to_string(destination->Size())) / 100 != 3) return false;
  } else if (!DirectFile) {
    DataStream_->Clear();
  }
  if (FTPCommand("RETR " + FileName) / 100 != 1) return false;
  const bool result = DataRead(*destination);
  if (!DirectFile) DataStream_->Seek(0);
  return result;
}

bool TFTPSend::SendStor(const std::string& Command, std::int64_t RestartAt) {
  std::unique_ptr<FileStream> file;
  Stream* source = DataStream_.get();
  // The source file is opened before any command, so a missing file sends nothing.
  if (DirectFile) {
    if (!FileExists(DirectFileName)) return false;
    file = FileStream::Open(DirectFileName, FileStream::Mode::OpenRead, nullptr);
    if (!file) return false;
    source = file.get();
  }
  if (!PrepareData()) return false;
  DataSocketCloser closer(*DSock_);
  FTPCommand(BinaryMode ? "TYPE I" : "TYPE A");
  const std::int64_t size = source->Size();
  // When the server cannot restart, the whole source is sent.
  if (!CanResume_) RestartAt = 0;
  // A 5000-byte source with RestartAt 5000 returns true at once, while RestartAt 6000 becomes 0
  // and the whole file is sent.
  if (size > 0 && RestartAt == size) return true;  // the server already has all of it
  if (RestartAt > size || RestartAt < 0) RestartAt = 0;
  // ALLO announces the remaining byte count, and its reply is ignored.
  FTPCommand("ALLO " + std::to_string(size - RestartAt));
  // REST is sent whenever restart works, even for offset 0, and needs a 3xx reply.
  if (CanResume_ && FTPCommand("REST " + std::to_string(RestartAt)) / 100 != 3) return false;
  source->Seek(RestartAt);
  if (FTPCommand(Command) / 100 != 1) return false;
  return DataWrite(*source);
}

bool TFTPSend::StoreFile(const std::string& FileName, bool Restore) {
  if (FileName.empty() || !SafeToSend({FileName})) return false;
  std::int64_t restart_at = 0;
  // The remote size from SIZE is the restart offset; a refused SIZE (-1) becomes 0.
  if (Restore && CanResume_) restart_at = std::max<std::int64_t>(FileSize(FileName), 0);
  return SendStor("STOR " + FileName, restart_at);
}

bool TFTPSend::StoreUniqueFile() { return SendStor("STOU", 0); }

bool TFTPSend::AppendFile(const std::string& FileName) {
  if (FileName.empty() || !SafeToSend({FileName})) return false;
  // Appending always starts the source at offset 0.
  return SendStor("APPE " + FileName, 0);
}

// ---- Simple commands ----------------------------------------------------------------------

bool TFTPSend::RenameFile(const std::string& OldName, const std::string& NewName) {
  if (!SafeToSend({OldName, NewName})) return false;
  // RNTO is sent only after RNFR gets a 3xx reply.
  if (FTPCommand("RNFR " + OldName) / 100 != 3) return false;
  return FTPCommand("RNTO " + NewName) / 100 == 2;
}

bool TFTPSend::DeleteFile(const std::string& FileName) {
  return FTPCommand("DELE " + FileName) / 100 == 2;
}

std::int64_t TFTPSend::FileSize(const std::string& FileName) {
  if (FTPCommand("SIZE " + FileName) / 100 != 2) return -1;
  // The reply text may still not be a number, which also gives -1.
  return SizeFromReply(ResultString_);
}

bool TFTPSend::NoOp() { return FTPCommand("NOOP") / 100 == 2; }

bool TFTPSend::ChangeWorkingDir(const std::string& Directory) {
  return FTPCommand("CWD " + Directory) / 100 == 2;
}

bool TFTPSend::ChangeToParentDir() { return FTPCommand("CDUP") / 100 == 2; }

bool TFTPSend::ChangeToRootDir() { return ChangeWorkingDir("/"); }

bool TFTPSend::DeleteDir(const std::string& Directory) {
  return FTPCommand("RMD " + Directory) / 100 == 2;
}

bool TFTPSend::CreateDir(const std::string& Directory) {
  return FTPCommand("MKD " + Directory) / 100 == 2;
}

std::string TFTPSend::GetCurrentDir() {
  if (FTPCommand("PWD") / 100 != 2) return {};
  // The reply's quoted directory is returned trimmed.
  return DirectoryFromPwdReply(ResultString_);
}

}  // namespace ov
