/*
 * Implements a blocking socket over the socket entries table returned by Entries(), keeping each
 * call's outcome in last_error_ and its text in last_error_desc_. SockCheck records a call's
 * error, and ExceptCheck then reports it as an HR_Error status and, when RaiseExcept is set,
 * throws ESocketError; would-block and in-progress pass silently. Options set before a handle
 * exists are queued and applied once OpenSocketHandle creates one from the first resolved address,
 * which Bind, Connect and CreateSocketByName reach through PrepareSin. Waits, name lookups and
 * sends are cut into slices that fire the heartbeat and honour StopFlag, and the limits in limits_
 * can end them with a timeout.
 */
#include "net/block_socket.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "net/background_lookup.h"
#include "net/block_socket_throttle.h"
#include "net/codec.h"
#include "net/ip_text.h"
#include "net/socket_errors.h"
#include "net/socket_interface.h"
#include "net/stream.h"
#include "net/time_utils.h"

namespace ov {
namespace {

std::string Joined(std::string_view ip, std::string_view port) {
  std::string text(ip);
  text += ':';
  text += port;
  return text;
}

void SleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Four bytes of `value`, least significant first.
std::string PackLongLE(std::uint32_t value) { return PackLongBE(SwapLongBytes(value)); }

}  // namespace

const char* HookReasonName(THookSocketReason reason) {
  static constexpr const char* kNames[] = {
      "HR_ResolvingBegin", "HR_ResolvingEnd", "HR_SocketCreate", "HR_SocketClose", "HR_Bind",
      "HR_Connect",        "HR_CanRead",      "HR_CanWrite",     "HR_Listen",      "HR_Accept",
      "HR_ReadCount",      "HR_WriteCount",   "HR_Wait",         "HR_Error"};
  // The table follows the enum's order, one name per reason up to HR_Error; any later value reads
  // "HR_?".
  return reason <= HR_Error ? kNames[reason] : "HR_?";
}

// The interface is loaded before any Entries() call, and the select set starts empty because there
// is no handle yet.
TBlockSocket::TBlockSocket() {
  EnsureSocketInterface();
  FdSetZero(fd_set_);
}

TBlockSocket::TBlockSocket(std::string_view /*stub*/) : TBlockSocket() {}

// The qualified call closes the handle and fires HR_SocketClose, so OnStatus can still run while
// the object is being destroyed.
TBlockSocket::~TBlockSocket() {
  try {
    TBlockSocket::AbortSocket();
  } catch (...) {
    // A status handler that throws must not take the program down from a destructor.
  }
}

// ---- Settings reached through properties --------------------------------------------------

void TBlockSocket::SetNonBlockMode(bool value) { QueueOption({SOT_NonBlock, value, 0}); }

void TBlockSocket::SetMaxBandwidth(std::int32_t value) {
  MaxSendBandwidth = value;
  MaxRecvBandwidth = value;
}

void TBlockSocket::SetFamily(TSocketFamily value) { family_ = value; }

// Adopts a handle that already exists. The counters restart, the select set holds only the new
// handle, both addresses are read from it, and the remote address's family decides IPv6 use.
void TBlockSocket::SetSocket(TSocket value) {
  recv_counter_ = 0;
  send_counter_ = 0;
  socket_ = value;
  FdSetZero(fd_set_);
  FdSetAdd(socket_, fd_set_);
  GetSins();
  ip6_used_ = remote_sin_.AddressFamily == ws::kAfInet6;
}

std::int32_t TBlockSocket::SizeRecvBuffer() {
  std::int32_t value = 0;
  int length = sizeof(value);
  SockCheck(Entries().getsockopt(socket_, ws::kSolSocket, ws::kSoRcvBuf,
                                 reinterpret_cast<char*>(&value), &length));
  ExceptCheck();
  // A failed query gives 1024, once ExceptCheck has reported it (and thrown when RaiseExcept is
  // set).
  return last_error_ == 0 ? value : 1024;
}

void TBlockSocket::SetSizeRecvBuffer(std::int32_t size) { QueueOption({SOT_RecvBuff, true, size}); }

std::int32_t TBlockSocket::SizeSendBuffer() {
  std::int32_t value = 0;
  int length = sizeof(value);
  SockCheck(Entries().getsockopt(socket_, ws::kSolSocket, ws::kSoSndBuf,
                                 reinterpret_cast<char*>(&value), &length));
  ExceptCheck();
  return last_error_ == 0 ? value : 1024;
}

void TBlockSocket::SetSizeSendBuffer(std::int32_t size) { QueueOption({SOT_SendBuff, true, size}); }

// The getsockopt result is not checked, so a failed query returns the initial 0.
std::int32_t TBlockSocket::TTL() {
  std::int32_t value = 0;
  int length = sizeof(value);
  if (ip6_used_) {
    Entries().getsockopt(socket_, ws::kIpProtoIpv6, ws::kIpv6UnicastHops,
                         reinterpret_cast<char*>(&value), &length);
  } else {
    Entries().getsockopt(socket_, ws::kIpProtoIp, ws::kIpTtl, reinterpret_cast<char*>(&value),
                         &length);
  }
  return value;
}

// Like the other setters, the option is held until a handle exists.
void TBlockSocket::SetTTL(std::int32_t ttl) { QueueOption({SOT_TTL, true, ttl}); }

const TWSAData& TBlockSocket::WSAData() const { return WsaData(); }

// ---- Events -------------------------------------------------------------------------------

void TBlockSocket::FireStatus(THookSocketReason reason, const std::string& value) {
  if (OnStatus) OnStatus(*this, reason, value);
}

void TBlockSocket::FireMonitor(bool writing, const void* buffer, std::int32_t length) {
  if (OnMonitor) OnMonitor(*this, writing, buffer, length);
}

void TBlockSocket::FireCreateSocket() {
  if (OnCreateSocket) OnCreateSocket(*this);
}

void TBlockSocket::FireHeartbeat() {
  // A handler is called only while HeartbeatRate is nonzero, so setting the rate to 0 silences it.
  if (OnHeartbeat && HeartbeatRate != 0) OnHeartbeat(*this);
}

// ---- Errors -------------------------------------------------------------------------------

void TBlockSocket::ResetLastError() {
  last_error_ = 0;
  last_error_desc_.clear();
}

// Records the code and reports it at once, which may throw.
void TBlockSocket::Fail(std::int32_t code) {
  SetLastError(code);
  ExceptCheck();
}

// Each limit is measured from the current millisecond tick.
void TBlockSocket::ArmDeadline(std::int32_t ms, bool from_first_byte) {
  limits_.ArmDeadline(ms, from_first_byte, MillisecondTick());
}

void TBlockSocket::DisarmDeadline() { limits_.DisarmDeadline(); }

void TBlockSocket::WatchProgress(std::int32_t bytes, std::int32_t ms) {
  limits_.WatchProgress(bytes, ms, MillisecondTick());
}

void TBlockSocket::SetLastError(std::int32_t code) {
  last_error_ = code;
  last_error_desc_ = GetErrorDescEx();
}

// The reset comes first, so a successful call also clears an error left by an earlier one.
std::int32_t TBlockSocket::SockCheck(std::int32_t sock_result) {
  ResetLastError();
  if (sock_result == ws::kSocketError) SetLastError(Entries().WSAGetLastError());
  return last_error_;
}

void TBlockSocket::ExceptCheck() {
  last_error_desc_ = GetErrorDescEx();
  // These two codes are the normal outcome of a non-blocking connect or send and are not reported.
  if (last_error_ == 0 || last_error_ == ws::kWsaEWouldBlock ||
      last_error_ == ws::kWsaEInProgress) {
    return;
  }
  FireStatus(HR_Error, std::to_string(last_error_) + "," + last_error_desc_);
  if (RaiseExcept) throw ESocketError::FromCode(last_error_, last_error_desc_);
}

std::string TBlockSocket::GetErrorDesc(std::int32_t error_code) {
  return ::ov::GetErrorDesc(error_code);
}

std::string TBlockSocket::GetErrorDescEx() { return GetErrorDesc(last_error_); }

std::int32_t TBlockSocket::GetSocketType() { return 0; }

std::int32_t TBlockSocket::GetSocketProtocol() { return 0; }

int TBlockSocket::FamilyToAddressFamily(TSocketFamily family) {
  switch (family) {
    case SF_IP4:
      return ws::kAfInet;
    case SF_IP6:
      return ws::kAfInet6;
    default:
      return ws::kAfUnspec;
  }
}

// ---- Addresses ----------------------------------------------------------------------------

void TBlockSocket::PrepareSin(TVarSin& sin, std::string_view ip, std::string_view port) {
  FireStatus(HR_ResolvingBegin, Joined(ip, port));
  ResetLastError();
  // With SF_Any and no handle, the text decides the family: "::1" gives SF_IP6, while a host name
  // stays SF_Any and resolves as unspecified.
  TSocketFamily family = family_;
  if (family_ == SF_Any) {
    if (socket_ == ws::kInvalidSocket) {
      family = IsIP4Text(ip) ? SF_IP4 : IsIP6Text(ip) ? SF_IP6 : SF_Any;
    } else {
      // An open handle can only use addresses of its own family.
      family = ip6_used_ ? SF_IP6 : SF_IP4;
    }
  }
  // HR_ResolvingEnd fires even after a failed lookup, in which case it shows the emptied address.
  SetLastError(ResolveWhileWaiting(sin, ip, port, FamilyToAddressFamily(family)));
  FireStatus(HR_ResolvingEnd, SinToIP(sin) + ":" + std::to_string(SinToPort(sin)));
}

std::int32_t TBlockSocket::ResolveWhileWaiting(TVarSin& sin, std::string_view ip,
                                               std::string_view port, int family) {
  constexpr std::int32_t kStopCheckMs = 100;  // how often StopFlag is looked at without heartbeat
  const int protocol = GetSocketProtocol();
  const int socket_type = GetSocketType();
  // An address given as digits asks no name server: no thread for it.
  if (IsIP4Text(ip) || IsIP6Text(ip)) {
    // A literal address is resolved on this thread without a timeout.
    return ResolveSin(sin, ip, port, family, protocol, socket_type, PreferIP4);
  }
  // Cleared first, so a timeout or stop leaves an empty address rather than stale data.
  sin = TVarSin{};
  BackgroundLookup lookup(
      {std::string(ip), std::string(port), family, protocol, socket_type, PreferIP4});
  // Trace with HeartbeatRate 0 and LookupTimeout 250: the waits are 100, 100 and 50 ms, then the
  // next pass returns kWsaTryAgain. With LookupTimeout 0 or less, it waits until there is a result
  // or a stop.
  const std::int32_t slice = HeartbeatRate > 0 ? HeartbeatRate : kStopCheckMs;
  const std::uint32_t start = MillisecondTick();
  for (;;) {
    std::int32_t wait = slice;
    if (LookupTimeout > 0) {
      // Unsigned subtraction keeps the elapsed time right across a wrap of the tick counter.
      const auto waited = static_cast<std::int32_t>(MillisecondTick() - start);
      // The name server did not answer in time: the name stays unknown.
      if (waited >= LookupTimeout) return ws::kWsaTryAgain;
      wait = std::min(wait, LookupTimeout - waited);
    }
    if (lookup.WaitFor(wait)) return lookup.Result(sin);
    FireHeartbeat();
    // exchange clears the flag it reads, so one stop ends one operation. A lookup that is still
    // running is left to its worker when lookup goes out of scope.
    if (StopFlag.exchange(false)) return ws::kWsaEConnAborted;
  }
}

void TBlockSocket::GetSinLocal() { SockLocalName(socket_, local_sin_); }

void TBlockSocket::GetSinRemote() { SockPeerName(socket_, remote_sin_); }

// Both addresses are refreshed together after a connect or an adopted handle.
void TBlockSocket::GetSins() {
  GetSinLocal();
  GetSinRemote();
}

std::string TBlockSocket::GetLocalSinIP() { return SinToIP(local_sin_); }

std::string TBlockSocket::GetRemoteSinIP() { return SinToIP(remote_sin_); }

std::int32_t TBlockSocket::GetLocalSinPort() { return SinToPort(local_sin_); }

std::int32_t TBlockSocket::GetRemoteSinPort() { return SinToPort(remote_sin_); }

void TBlockSocket::SetRemoteSin(std::string_view ip, std::string_view port) {
  PrepareSin(remote_sin_, ip, port);
}

std::string TBlockSocket::LocalName() {
  std::string name = LocalHostName();
  // With no host name available, the loopback address stands in.
  return name.empty() ? "127.0.0.1" : name;
}

void TBlockSocket::ResolveNameToIP(std::string_view name, std::vector<std::string>& ip_list) {
  ip_list.clear();
  LookupNameToIPs(name, FamilyToAddressFamily(family_), GetSocketProtocol(), GetSocketType(),
                  ip_list);
  // The list always ends with at least one entry, so ResolveName can take front() without
  // checking.
  if (ip_list.empty()) ip_list.push_back("0.0.0.0");
}

std::string TBlockSocket::ResolveName(std::string_view name) {
  std::vector<std::string> list;
  ResolveNameToIP(name, list);
  return list.front();
}

std::string TBlockSocket::ResolveIPToName(std::string_view ip) {
  std::string address(ip);
  // A name is first resolved to an address, and that address is then looked up in reverse.
  if (!IsIP4Text(address) && !IsIP6Text(address)) address = ResolveName(address);
  return LookupIPToName(address, FamilyToAddressFamily(family_), GetSocketProtocol(),
                        GetSocketType());
}

std::uint16_t TBlockSocket::ResolvePort(std::string_view port) {
  return LookupPort(port, FamilyToAddressFamily(family_), GetSocketProtocol(), GetSocketType());
}

// ---- Handle and options -------------------------------------------------------------------

void TBlockSocket::OpenSocketHandle(const TVarSin& sin) {
  // The stop flag, counters and error are reset even when a handle is already open. Only the steps
  // after the early return depend on opening a new one.
  StopFlag = false;
  recv_counter_ = 0;
  send_counter_ = 0;
  ResetLastError();
  if (socket_ != ws::kInvalidSocket) return;
  line_buffer_.Clear();
  // The handle's family comes from the address it is made for, which then drives the IPv6 choices
  // in ApplyOption and TTL.
  ip6_used_ = sin.AddressFamily == ws::kAfInet6;
  socket_ = Entries().socket(sin.AddressFamily, GetSocketType(), GetSocketProtocol());
  if (socket_ == ws::kInvalidSocket) SetLastError(Entries().WSAGetLastError());
  FdSetZero(fd_set_);
  FdSetAdd(socket_, fd_set_);
  // A failed socket() is reported here, before queued options or OnCreateSocket are reached.
  ExceptCheck();
  FireStatus(HR_SocketCreate, ip6_used_ ? "IPv6" : "IPv4");
  ApplyQueuedOptions();
  FireCreateSocket();
}

void TBlockSocket::CreateSocket() {
  ResetLastError();
  // With SF_Any no family can be chosen without an address, so the handle is left to Bind or
  // Connect.
  if (family_ == SF_Any || socket_ != ws::kInvalidSocket) return;
  TVarSin sin{};
  sin.AddressFamily = family_ == SF_IP6 ? ws::kAfInet6 : ws::kAfInet;
  OpenSocketHandle(sin);
}

void TBlockSocket::CreateSocketByName(std::string_view value) {
  if (socket_ != ws::kInvalidSocket) return;
  TVarSin sin{};
  // Only the family of the resolved name matters here; port "0" fills the required field.
  PrepareSin(sin, value, "0");
  if (last_error_ == 0) OpenSocketHandle(sin);
}

void TBlockSocket::QueueOption(const TSocketOption& option) {
  if (socket_ == ws::kInvalidSocket) {
    option_queue_.push_back(option);
  } else {
    ApplyOption(option);
  }
}

void TBlockSocket::ApplyQueuedOptions() {
  std::vector<TSocketOption> queue;
  // The queue is emptied before the options are applied, so each queued option reaches exactly one
  // handle.
  queue.swap(option_queue_);
  for (const TSocketOption& option : queue) ApplyOption(option);
}

void TBlockSocket::ApplyOption(const TSocketOption& option) {
  const SocketEntries& e = Entries();
  auto set_int = [&](int level, int name, std::int32_t value) {
    e.setsockopt(socket_, level, name, reinterpret_cast<const char*>(&value), sizeof(value));
  };
  // Hop limits and multicast settings go to the IP or IPv6 level, following the handle's family.
  const int ip_level = ip6_used_ ? ws::kIpProtoIpv6 : ws::kIpProtoIp;
  switch (option.Option) {
    case SOT_Linger: {
      // The time is given in milliseconds and set in whole seconds, so 2500 becomes 2.
      TLinger linger{static_cast<std::uint16_t>(option.Enabled ? 1 : 0),
                     static_cast<std::uint16_t>(option.Value / 1000)};
      e.setsockopt(socket_, ws::kSolSocket, ws::kSoLinger, reinterpret_cast<const char*>(&linger),
                   sizeof(linger));
      break;
    }
    case SOT_RecvBuff:
      set_int(ws::kSolSocket, ws::kSoRcvBuf, option.Value);
      break;
    case SOT_SendBuff:
      set_int(ws::kSolSocket, ws::kSoSndBuf, option.Value);
      break;
    case SOT_NonBlock: {
      // Remembered so that ConnectWithTimeout can restore the mode it found.
      non_block_mode_ = option.Enabled;
      std::uint32_t on = option.Enabled ? 1 : 0;
      e.ioctlsocket(socket_, ws::kFionBio, &on);
      break;
    }
    case SOT_RecvTimeout:
      set_int(ws::kSolSocket, ws::kSoRcvTimeo, option.Value);
      break;
    case SOT_SendTimeout:
      set_int(ws::kSolSocket, ws::kSoSndTimeo, option.Value);
      break;
    case SOT_Reuse:
      set_int(ws::kSolSocket, ws::kSoReuseAddr, option.Enabled ? 1 : 0);
      break;
    case SOT_TTL:
      set_int(ip_level, ip6_used_ ? ws::kIpv6UnicastHops : ws::kIpTtl, option.Value);
      break;
    case SOT_Broadcast:
      set_int(ws::kSolSocket, ws::kSoBroadcast, option.Enabled ? 1 : 0);
      break;
    case SOT_MulticastTTL:
      set_int(ip_level, ws::kIpMulticastTtl, option.Value);
      break;
    case SOT_MulticastLoop:
      set_int(ip_level, ws::kIpMulticastLoop, option.Enabled ? 1 : 0);
      break;
  }
}

void TBlockSocket::SetLinger(bool enable, std::int32_t linger_ms) {
  QueueOption({SOT_Linger, enable, linger_ms});
}

void TBlockSocket::EnableReuse(bool value) { QueueOption({SOT_Reuse, value, 0}); }

void TBlockSocket::SetSendTimeout(std::int32_t timeout) {
  QueueOption({SOT_SendTimeout, true, timeout});
}

void TBlockSocket::SetRecvTimeout(std::int32_t timeout) {
  QueueOption({SOT_RecvTimeout, true, timeout});
}

void TBlockSocket::SetTimeout(std::int32_t timeout) {
  SetSendTimeout(timeout);
  SetRecvTimeout(timeout);
}

void TBlockSocket::CloseSocket() { AbortSocket(); }

void TBlockSocket::AbortSocket() {
  // A socket that outlives the interface (destroyed after its shut-down) has nothing to close.
  if (socket_ != ws::kInvalidSocket) {
    Entries().closesocket(socket_);
  }
  // The queue is cleared as well, so a later handle starts without options queued for this one.
  socket_ = ws::kInvalidSocket;
  option_queue_.clear();
  FireStatus(HR_SocketClose, "");
}

// ---- Connection ---------------------------------------------------------------------------

void TBlockSocket::Bind(std::string_view ip, std::string_view port) {
  ResetLastError();
  // A wildcard bind with no handle and no family is a no-op; Connect will create the handle later.
  if (socket_ == ws::kInvalidSocket && family_ == SF_Any && ip == "0.0.0.0" && port == "0") {
    return;
  }
  TVarSin sin{};
  PrepareSin(sin, ip, port);
  if (last_error_ == 0) {
    // A handle opened here takes the family of the address it binds to.
    if (socket_ == ws::kInvalidSocket) OpenSocketHandle(sin);
    SockCheck(SockBind(socket_, sin));
    GetSinLocal();
    line_buffer_.Clear();
  }
  ExceptCheck();
  FireStatus(HR_Bind, Joined(ip, port));
}

void TBlockSocket::Connect(std::string_view ip, std::string_view port) {
  TVarSin sin{};
  PrepareSin(sin, ip, port);
  if (last_error_ == 0) {
    if (socket_ == ws::kInvalidSocket) OpenSocketHandle(sin);
    if (ConnectionTimeout > 0) {
      ConnectWithTimeout(sin);
    } else {
      SockCheck(SockConnect(socket_, sin));
    }
    if (last_error_ == 0) GetSins();
    // A new connection starts its line reading from scratch, with no leftover bytes or CR/LF
    // state.
    line_buffer_.Clear();
    last_cr_ = false;
    last_lf_ = false;
  }
  ExceptCheck();
  FireStatus(HR_Connect, Joined(ip, port));
}

void TBlockSocket::ConnectWithTimeout(const TVarSin& sin) {
  // Switches to non-blocking only for the connect attempt; the earlier mode is set again at the
  // end whatever the outcome.
  const bool was_non_blocking = non_block_mode_;
  SetNonBlockMode(true);
  SockCheck(SockConnect(socket_, sin));
  // Only a connect still in progress is waited on. An immediate success or error passes through
  // unchanged.
  if (last_error_ == ws::kWsaEInProgress || last_error_ == ws::kWsaEWouldBlock) {
    if (WaitConnectOutcome(ConnectionTimeout)) {
      // Ready can also mean failed: the socket's pending error tells which.
      const std::int32_t pending = PendingSocketError();
      if (pending != 0) {
        SetLastError(pending);
      } else {
        ResetLastError();
        FireStatus(HR_CanWrite, "");
      }
    } else {
      // The handle stays open after a timeout.
      SetLastError(ws::kWsaETimedOut);
    }
  }
  SetNonBlockMode(was_non_blocking);
}

bool TBlockSocket::WaitConnectOutcome(std::int32_t timeout) {
  // Like CanWrite, but a refused attempt is reported through the exception set on Windows,
  // so that set is watched too.
  std::int32_t repeats = 0;
  // When a heartbeat is set, the first wait takes the remainder of timeout / HeartbeatRate and
  // each later wait takes one heartbeat, with a heartbeat event and a stop check in between. A
  // timeout of -1 waits without a limit.
  std::int32_t first = timeout;
  if (HeartbeatRate != 0 && timeout != -1) {
    repeats = timeout / HeartbeatRate;
    first = timeout % HeartbeatRate;
  }
  bool ready = WaitSelect(false, true, true, first);
  for (std::int32_t i = 0; !ready && i <= repeats; ++i) {
    FireHeartbeat();
    if (StopFlag.exchange(false)) break;
    ready = WaitSelect(false, true, true, HeartbeatRate);
  }
  return ready;
}

std::int32_t TBlockSocket::PendingSocketError() {
  std::int32_t value = 0;
  int length = sizeof(value);
  if (Entries().getsockopt(socket_, ws::kSolSocket, ws::kSoError, reinterpret_cast<char*>(&value),
                           &length) != 0) {
    // If reading the option fails, that call's own error is returned.
    return Entries().WSAGetLastError();
  }
  // WSAPoll may be missing from the entries table, in which case the option's value is the answer.
  if (value != 0 || !Entries().WSAPoll) return value;
  // Some socket stacks (Wine's) take the error off the socket while they watch it, and then
  // let a reset read like an orderly close; the handle's error condition still tells.
  TPollFd polled{socket_, ws::kPollRdNorm, 0};
  if (Entries().WSAPoll(&polled, 1, 0) > 0 && (polled.revents & ws::kPollErr) != 0) {
    return ws::kWsaEConnReset;
  }
  return 0;
}

void TBlockSocket::Listen() {
  // Asks for the largest backlog; the socket stack reduces it to its own maximum.
  SockCheck(Entries().listen(socket_, 0x7FFFFFFF));
  GetSins();
  ExceptCheck();
  FireStatus(HR_Listen, "");
}

TSocket TBlockSocket::Accept() {
  // Fills remote_sin_ with the peer's address. The returned handle belongs to the caller, and this
  // object keeps its listening handle.
  const TSocket accepted = SockAccept(socket_, remote_sin_);
  if (accepted == ws::kInvalidSocket) {
    SockCheck(ws::kSocketError);
  } else {
    ResetLastError();
  }
  ExceptCheck();
  FireStatus(HR_Accept, "");
  return accepted;
}

// ---- Stop flag and throttle ---------------------------------------------------------------

bool TBlockSocket::CheckStopFlag() {
  // The heartbeat fires before the checks. A stop request counts before an expired deadline, and
  // Fail may throw.
  FireHeartbeat();
  if (StopFlag.exchange(false)) {
    Fail(ws::kWsaEConnAborted);
    return true;
  }
  if (limits_.Expired(MillisecondTick())) {
    Fail(ws::kWsaETimedOut);
    return true;
  }
  return false;
}

void TBlockSocket::ThrottleBandwidth(std::int64_t length, std::int32_t limit,
                                     std::uint32_t& next_time) {
  // Does not wait at all once a stop is requested or when no limit is set.
  if (StopFlag || limit <= 0) return;
  const std::uint32_t wait = ThrottleWaitMs(MillisecondTick(), next_time);
  if (wait > 0) {
    FireStatus(HR_Wait, std::to_string(wait));
    // Sleeps the remainder first, then in 250 ms steps that notice StopFlag. For example, 600 ms
    // gives 100, 250 and 250.
    SleepMs(wait % 250);
    for (std::uint32_t i = 0; i < wait / 250; ++i) {
      if (StopFlag) break;
      SleepMs(250);
    }
  }
  // The next allowed send time is computed from this piece's length and the byte rate limit.
  next_time = ThrottleNextTick(MillisecondTick(), length, limit);
}

// ---- Sending ------------------------------------------------------------------------------

std::int32_t TBlockSocket::SendBuffer(const void* buffer, std::int32_t length) {
  // A stop or expired deadline returns 0 before anything is sent or monitored.
  if (CheckStopFlag()) return 0;
  ResetLastError();
  FireMonitor(true, buffer, length);
  const char* bytes = static_cast<const char*>(buffer);
  std::int32_t result = 0;
  std::int32_t sent = 0;
  while (sent < length) {
    const std::int32_t piece = std::min(length - sent, SendMaxChunk);
    // Guards against a SendMaxChunk of zero or less, which would otherwise loop without progress.
    if (piece <= 0) break;
    ThrottleBandwidth(piece, MaxSendBandwidth, next_send_time_);
    std::int32_t r = SockSend(socket_, bytes + sent, piece, 0);
    SockCheck(r);
    // A full send buffer gets one wait of NonblockSendTimeout and one retry; if the wait fails,
    // the result is a timeout.
    if (last_error_ == ws::kWsaEWouldBlock) {
      if (CanWrite(NonblockSendTimeout)) {
        r = SockSend(socket_, bytes + sent, piece, 0);
        SockCheck(r);
      } else {
        SetLastError(ws::kWsaETimedOut);
      }
    }
    if (last_error_ != 0) break;
    // A partial send advances by what was accepted, and the loop sends the rest.
    sent += r;
    result += r;
    send_counter_ += r;
    FireStatus(HR_WriteCount, std::to_string(r));
  }
  ExceptCheck();
  // Returns the bytes sent before any error, even when the call failed part way.
  return result;
}

void TBlockSocket::SendByte(std::uint8_t data) { SendBuffer(&data, 1); }

void TBlockSocket::SendString(std::string_view data) {
  SendBuffer(data.data(), static_cast<std::int32_t>(data.size()));
}

void TBlockSocket::SendInteger(std::int32_t data) {
  SendString(PackLongLE(static_cast<std::uint32_t>(data)));
}

void TBlockSocket::SendBlock(std::string_view data) {
  // Prefixed with the length in little-endian order: "abc" goes out as 03 00 00 00 followed by the
  // three bytes.
  std::string framed = PackLongLE(static_cast<std::uint32_t>(data.size()));
  framed += data;
  SendString(framed);
}

void TBlockSocket::SendStreamCore(Stream& stream, bool with_size, bool size_msb_first) {
  std::string prefix;
  if (with_size) {
    // Counts only what remains from the stream's current position, truncated to 32 bits.
    const auto size = static_cast<std::uint32_t>(stream.Size() - stream.Position());
    prefix = size_msb_first ? PackLongBE(size) : PackLongLE(size);
  }
  // At least one byte per read, even when SendMaxChunk is zero or less.
  const auto chunk_size = static_cast<std::size_t>(std::max<std::int32_t>(SendMaxChunk, 1));
  bool first = true;
  for (;;) {
    std::string chunk = ReadBytesFromStream(stream, chunk_size);
    if (chunk.empty()) break;
    if (first) {
      // The prefix goes out together with the first chunk. A stream already at its end sends
      // nothing, not even the prefix.
      SendString(prefix + chunk);
      first = false;
    } else {
      SendString(chunk);
    }
    // Stops after a failed chunk when errors are not thrown.
    if (last_error_ != 0) break;
  }
}

void TBlockSocket::SendStreamRaw(Stream& stream) { SendStreamCore(stream, false, false); }

void TBlockSocket::SendStream(Stream& stream) { SendStreamCore(stream, true, false); }

void TBlockSocket::SendStreamIndy(Stream& stream) { SendStreamCore(stream, true, true); }

// One call to remote_sin_ with no chunking; the counter grows only when the result is not the
// error value.
std::int32_t TBlockSocket::SendBufferTo(const void* buffer, std::int32_t length) {
  if (CheckStopFlag()) return 0;
  FireMonitor(true, buffer, length);
  ThrottleBandwidth(length, MaxSendBandwidth, next_send_time_);
  const std::int32_t r = SockSendTo(socket_, buffer, length, 0, remote_sin_);
  SockCheck(r);
  ExceptCheck();
  if (r >= 0) {
    send_counter_ += r;
    FireStatus(HR_WriteCount, std::to_string(r));
  }
  return r;
}

// ---- Waiting ------------------------------------------------------------------------------

bool TBlockSocket::WaitSelect(bool read, bool write, bool except, std::int32_t timeout) {
  // A closed handle's number may already belong to another socket or file.
  if (socket_ == ws::kInvalidSocket) {
    SetLastError(ws::kWsaENotSock);
    return false;
  }
  // Copies are passed because select rewrites the sets it is given.
  TFDSet read_set = fd_set_;
  TFDSet write_set = fd_set_;
  TFDSet except_set = fd_set_;
  // Milliseconds are split into seconds and microseconds: 1500 gives 1 s and 500000 µs. A timeout
  // of -1 passes no limit, so select waits indefinitely.
  TTimeVal limit{timeout / 1000, (timeout % 1000) * 1000};
  const int r = Entries().select(static_cast<int>(socket_ + 1), read ? &read_set : nullptr,
                                 write ? &write_set : nullptr, except ? &except_set : nullptr,
                                 timeout == -1 ? nullptr : &limit);
  SockCheck(r);
  // A select that times out returns 0 and reports false with no error set.
  return r > 0 && last_error_ == 0;
}

bool TBlockSocket::WaitReadable(std::int32_t timeout) {
  return WaitSelect(true, false, false, timeout);
}

bool TBlockSocket::WaitWritable(std::int32_t timeout) {
  return WaitSelect(false, true, false, timeout);
}

bool TBlockSocket::WaitWithHeartbeat(bool reading, std::int32_t timeout) {
  const auto wait = [this, reading](std::int32_t ms) {
    return reading ? WaitReadable(ms) : WaitWritable(ms);
  };
  // The wait is shortened to whatever remains of the deadline or progress limit in limits_.
  timeout = limits_.Cap(timeout, MillisecondTick());
  std::int32_t repeats = 0;
  std::int32_t first = timeout;
  if (HeartbeatRate != 0 && timeout != -1) {
    repeats = timeout / HeartbeatRate;
    first = timeout % HeartbeatRate;
  }
  bool ready = wait(first);
  for (std::int32_t i = 0; !ready && i <= repeats; ++i) {
    FireHeartbeat();
    if (StopFlag.exchange(false)) break;
    ready = wait(HeartbeatRate);
  }
  // A wait cut short by a whole-operation limit says so, whatever its caller does next.
  if (!ready && last_error_ == 0 && limits_.Expired(MillisecondTick())) {
    SetLastError(ws::kWsaETimedOut);
  }
  ExceptCheck();
  // The readiness event fires only when a wait succeeded.
  if (ready) FireStatus(reading ? HR_CanRead : HR_CanWrite, "");
  return ready;
}

bool TBlockSocket::CanRead(std::int32_t timeout) { return WaitWithHeartbeat(true, timeout); }

bool TBlockSocket::CanWrite(std::int32_t timeout) { return WaitWithHeartbeat(false, timeout); }

std::int32_t TBlockSocket::WaitingData() {
  std::uint32_t count = 0;
  if (Entries().ioctlsocket(socket_, ws::kFionRead, &count) != 0) return 0;
  // A failed query gives 0, and the count is capped at 65536.
  return static_cast<std::int32_t>(std::min<std::uint32_t>(count, 65536));
}

bool TBlockSocket::GroupCanRead(const std::vector<TBlockSocket*>& socket_list, std::int32_t timeout,
                                std::vector<TBlockSocket*>& can_read_list) {
  TFDSet set;
  FdSetZero(set);
  TSocket highest = 0;
  for (TBlockSocket* s : socket_list) {
    // Null entries are skipped, both when building the set and when collecting the result.
    if (s == nullptr) continue;
    FdSetAdd(s->Socket(), set);
    highest = std::max(highest, s->Socket());
  }
  TTimeVal limit{timeout / 1000, (timeout % 1000) * 1000};
  const int r = Entries().select(static_cast<int>(highest + 1), &set, nullptr, nullptr,
                                 timeout == -1 ? nullptr : &limit);
  SockCheck(r);
  ExceptCheck();
  // The output list is cleared on every call, so a timeout or error leaves it empty.
  can_read_list.clear();
  const bool any = r > 0 && last_error_ == 0;
  if (any) {
    for (TBlockSocket* s : socket_list) {
      if (s != nullptr && FdSetHas(s->Socket(), set)) can_read_list.push_back(s);
    }
  }
  return any;
}

}  // namespace ov
