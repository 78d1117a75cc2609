// Socket calls with Winsock semantics over the C library: handles widened to TSocket, Winsock
// option numbers and value formats, the IPv6 family as 23, errors as Winsock numbers.
#include "net/posix/winsock_adapters.h"

#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/time.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace ov::posix {
namespace {

// Process-wide table of C library functions, filled by LoadLibcCalls. Every adapter calls through
// it. The Has<> checks in kAdapters read it at lookup time, so before LoadLibcCalls runs,
// FindAdapter gives only the adapters marked Always.
LibcCalls g_libc;
// Successful Ws_WSAStartup calls not yet matched by Ws_WSACleanup. Ws_socket refuses to create
// sockets while it is zero. It is atomic so that concurrent startups and cleanups lose no counts.
std::atomic<int> g_startups{0};

// A TSocket that cannot be a descriptor becomes -1 (the C library then reports EBADF).
int Fd(TSocket socket) {
  return socket <= static_cast<TSocket>(INT_MAX) ? static_cast<int>(socket) : -1;
}

// A negative C library return records errno as the last Winsock error through FailFromErrno and
// yields the Winsock failure value. Zero or positive results, such as a new descriptor, pass
// through unchanged.
int Result(int result) { return result < 0 ? FailFromErrno() : result; }

// Each known Winsock flag bit is mapped on its own and any other bit is dropped, not passed
// through. For example, kMsgPeek combined with an unknown bit gives just MSG_PEEK.
int NativeMsgFlags(int flags) {
  int native = 0;
  if (flags & ws::kMsgOob) native |= MSG_OOB;
  if (flags & ws::kMsgPeek) native |= MSG_PEEK;
  if (flags & ws::kMsgDontRoute) native |= MSG_DONTROUTE;
  if (flags & ws::kMsgWaitAll) native |= MSG_WAITALL;
  return native;
}

// Fails with operation-not-supported for every control code. It ignores all arguments and writes
// nothing to the output buffer or the byte count.
int Ws_WSAIoctl(TSocket, std::uint32_t, void*, std::uint32_t, void*, std::uint32_t, std::uint32_t*,
                void*, void*) {
  SetLastWinsockError(ws::kWsaEOpNotSupp);
  return ws::kSocketError;
}

int Ws_closesocket(TSocket s) { return Result(g_libc.close(Fd(s))); }

// Handles only FIONBIO and FIONREAD. A null arg fails with kWsaEFault before the command is even
// checked, and any other command fails with kWsaEInval without touching the socket.
int Ws_ioctlsocket(TSocket s, std::int32_t cmd, std::uint32_t* arg) {
  if (!arg) {
    SetLastWinsockError(ws::kWsaEFault);
    return ws::kSocketError;
  }
  // For FIONBIO this is the on/off value handed to the C library. For FIONREAD it is only an out
  // slot that the ioctl overwrites.
  int value = static_cast<int>(*arg);
  if (cmd == ws::kFionBio) return Result(g_libc.ioctl(Fd(s), FIONBIO, &value));
  if (cmd != ws::kFionRead) {
    SetLastWinsockError(ws::kWsaEInval);
    return ws::kSocketError;
  }
  // The caller's *arg is written only after the ioctl succeeds, so on failure it keeps its input
  // value.
  if (g_libc.ioctl(Fd(s), FIONREAD, &value) < 0) return FailFromErrno();
  *arg = static_cast<std::uint32_t>(value);
  return 0;
}

int Ws_WSAGetLastError() { return LastWinsockError(); }

// Unlike the other calls, startup failures are returned directly rather than stored as the last
// error. The low byte of version is the major number and the high byte the minor number.
int Ws_WSAStartup(std::uint16_t version, TWSAData* data) {
  if (!data) return ws::kWsaEFault;
  // A major version of 0 is refused; for example, 0x0100 has low byte 0.
  if ((version & 0xFF) < 1) return ws::kWsaVerNotSupported;
  *data = TWSAData{};
  const std::uint16_t highest = ws::kWinsockVersion;
  // Requests above 2.1 are answered with kWinsockVersion and lower ones are echoed back. For
  // example, 0x0202 (2.2) and 0x0003 (3.0) get kWinsockVersion, while 0x0101 (1.1) gets 0x0101.
  const bool above = (version & 0xFF) > 2 || ((version & 0xFF) == 2 && (version >> 8) >= 2);
  data->wVersion = above ? highest : version;
  data->wHighVersion = highest;
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  // The count rises only on success, so the failures above need no matching cleanup.
  ++g_startups;
  return 0;
}

int Ws_WSACleanup() {
  int count = g_startups.load();
  // The count drops only while it is positive. On a failed or spurious exchange,
  // compare_exchange_weak reloads count and the loop tries again. With a count of 1 and two
  // concurrent callers, one moves it to 0 and succeeds, and the other then sees 0 and fails.
  while (count > 0 && !g_startups.compare_exchange_weak(count, count - 1)) {
  }
  if (count > 0) return 0;
  SetLastWinsockError(ws::kWsaNotInitialised);
  return ws::kSocketError;
}

// The peer address arrives in sockaddr_storage and is converted, with the IPv6 family renumbered,
// into the caller's addr and length. On failure errno is recorded, kInvalidSocket is returned and
// addr is left untouched.
TSocket Ws_accept(TSocket s, TSockAddr* addr, int* length) {
  sockaddr_storage native{};
  socklen_t native_length = sizeof native;
  const int fd = g_libc.accept(Fd(s), reinterpret_cast<sockaddr*>(&native), &native_length);
  if (fd < 0) {
    FailFromErrno();
    return ws::kInvalidSocket;
  }
  ToWinsockAddr(native, native_length, addr, length);
  return static_cast<TSocket>(fd);
}

// Shared by bind and connect. The Winsock address is converted first. If the conversion fails,
// kSocketError is returned and the C library is never called. Otherwise the call's result goes
// through Result.
template <typename Call>
int WithNativeAddr(const TSockAddr* addr, int length, Call call) {
  sockaddr_storage native;
  socklen_t native_length = 0;
  if (!ToNativeAddr(addr, length, native, native_length)) return ws::kSocketError;
  return Result(call(reinterpret_cast<const sockaddr*>(&native), native_length));
}

int Ws_bind(TSocket s, const TSockAddr* addr, int length) {
  return WithNativeAddr(addr, length,
                        [s](const sockaddr* a, socklen_t l) { return g_libc.bind(Fd(s), a, l); });
}

int Ws_connect(TSocket s, const TSockAddr* addr, int length) {
  return WithNativeAddr(
      addr, length, [s](const sockaddr* a, socklen_t l) { return g_libc.connect(Fd(s), a, l); });
}

// Shared by getpeername and getsockname. The C library fills local storage, which is then
// converted into the caller's record. On failure the caller's addr and length are untouched.
template <typename Call>
int NameOf(TSockAddr* addr, int* length, Call call) {
  sockaddr_storage native{};
  socklen_t native_length = sizeof native;
  if (call(reinterpret_cast<sockaddr*>(&native), &native_length) < 0) return FailFromErrno();
  ToWinsockAddr(native, native_length, addr, length);
  return 0;
}

int Ws_getpeername(TSocket s, TSockAddr* addr, int* length) {
  return NameOf(addr, length,
                [s](sockaddr* a, socklen_t* l) { return g_libc.getpeername(Fd(s), a, l); });
}

int Ws_getsockname(TSocket s, TSockAddr* addr, int* length) {
  return NameOf(addr, length,
                [s](sockaddr* a, socklen_t* l) { return g_libc.getsockname(Fd(s), a, l); });
}

// Winsock option level and name as the C library's; false for an option it does not know.
bool NativeOption(int level, int name, int& native_level, int& native_name) {
  struct Option {
    int level, name, native_level, native_name;
  };
  // Searched in order. A level and name pair missing from this table makes both setsockopt and
  // getsockopt fail with kWsaENoProtoOpt before the socket is touched.
  static const Option kOptions[] = {
      {ws::kSolSocket, ws::kSoDebug, SOL_SOCKET, SO_DEBUG},
      {ws::kSolSocket, ws::kSoAcceptConn, SOL_SOCKET, SO_ACCEPTCONN},
      {ws::kSolSocket, ws::kSoReuseAddr, SOL_SOCKET, SO_REUSEADDR},
      {ws::kSolSocket, ws::kSoKeepAlive, SOL_SOCKET, SO_KEEPALIVE},
      {ws::kSolSocket, ws::kSoDontRoute, SOL_SOCKET, SO_DONTROUTE},
      {ws::kSolSocket, ws::kSoBroadcast, SOL_SOCKET, SO_BROADCAST},
      {ws::kSolSocket, ws::kSoLinger, SOL_SOCKET, SO_LINGER},
      {ws::kSolSocket, ws::kSoOobInline, SOL_SOCKET, SO_OOBINLINE},
      {ws::kSolSocket, ws::kSoSndBuf, SOL_SOCKET, SO_SNDBUF},
      {ws::kSolSocket, ws::kSoRcvBuf, SOL_SOCKET, SO_RCVBUF},
      {ws::kSolSocket, ws::kSoSndLowat, SOL_SOCKET, SO_SNDLOWAT},
      {ws::kSolSocket, ws::kSoRcvLowat, SOL_SOCKET, SO_RCVLOWAT},
      {ws::kSolSocket, ws::kSoSndTimeo, SOL_SOCKET, SO_SNDTIMEO},
      {ws::kSolSocket, ws::kSoRcvTimeo, SOL_SOCKET, SO_RCVTIMEO},
      {ws::kSolSocket, ws::kSoError, SOL_SOCKET, SO_ERROR},
      {ws::kSolSocket, ws::kSoType, SOL_SOCKET, SO_TYPE},
      {ws::kIpProtoIp, ws::kIpOptions, IPPROTO_IP, IP_OPTIONS},
      {ws::kIpProtoIp, ws::kIpHdrIncl, IPPROTO_IP, IP_HDRINCL},
      {ws::kIpProtoIp, ws::kIpTos, IPPROTO_IP, IP_TOS},
      {ws::kIpProtoIp, ws::kIpTtl, IPPROTO_IP, IP_TTL},
      {ws::kIpProtoIp, ws::kIpMulticastIf, IPPROTO_IP, IP_MULTICAST_IF},
      {ws::kIpProtoIp, ws::kIpMulticastTtl, IPPROTO_IP, IP_MULTICAST_TTL},
      {ws::kIpProtoIp, ws::kIpMulticastLoop, IPPROTO_IP, IP_MULTICAST_LOOP},
      {ws::kIpProtoIp, ws::kIpAddMembership, IPPROTO_IP, IP_ADD_MEMBERSHIP},
      {ws::kIpProtoIp, ws::kIpDropMembership, IPPROTO_IP, IP_DROP_MEMBERSHIP},
      {ws::kIpProtoIpv6, ws::kIpv6UnicastHops, IPPROTO_IPV6, IPV6_UNICAST_HOPS},
      {ws::kIpProtoIpv6, ws::kIpv6MulticastIf, IPPROTO_IPV6, IPV6_MULTICAST_IF},
      {ws::kIpProtoIpv6, ws::kIpv6MulticastHops, IPPROTO_IPV6, IPV6_MULTICAST_HOPS},
      {ws::kIpProtoIpv6, ws::kIpv6MulticastLoop, IPPROTO_IPV6, IPV6_MULTICAST_LOOP},
      {ws::kIpProtoIpv6, ws::kIpv6JoinGroup, IPPROTO_IPV6, IPV6_JOIN_GROUP},
      {ws::kIpProtoIpv6, ws::kIpv6LeaveGroup, IPPROTO_IPV6, IPV6_LEAVE_GROUP},
      {ws::kIpProtoIpv6, ws::kIpv6V6Only, IPPROTO_IPV6, IPV6_V6ONLY},
      {ws::kIpProtoTcp, ws::kTcpNoDelay, IPPROTO_TCP, TCP_NODELAY},
  };
  for (const Option& option : kOptions) {
    // Both the level and the name must match, so the same name number under another level is a
    // different option. The out parameters are written only on a match.
    if (option.level == level && option.name == name) {
      native_level = option.native_level;
      native_name = option.native_name;
      return true;
    }
  }
  return false;
}

// These two options carry a different value format on each side: a 32-bit millisecond count for
// Winsock and a timeval for the C library.
bool IsTimeoutOption(int level, int name) {
  return level == ws::kSolSocket && (name == ws::kSoSndTimeo || name == ws::kSoRcvTimeo);
}

// Records the code as the last Winsock error and returns the usual Winsock failure value.
int Fail(int code) {
  SetLastWinsockError(code);
  return ws::kSocketError;
}

int Ws_setsockopt(TSocket s, int level, int name, const char* value, int length) {
  int native_level = 0, native_name = 0;
  // An unknown option is reported before a null or negative-length buffer is.
  if (!NativeOption(level, name, native_level, native_name)) return Fail(ws::kWsaENoProtoOpt);
  if (!value || length < 0) return Fail(ws::kWsaEFault);
  if (IsTimeoutOption(level, name)) {
    // At least 4 bytes are needed for the millisecond count. It is copied with memcpy because
    // value is a char pointer with no alignment promise.
    if (length < 4) return Fail(ws::kWsaEFault);
    std::uint32_t ms;
    std::memcpy(&ms, value, sizeof ms);
    // For example, 2500 ms becomes tv_sec 2 and tv_usec 500 * 1000 = 500000.
    const timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
    return Result(g_libc.setsockopt(Fd(s), native_level, native_name, &tv, sizeof tv));
  }
  if (level == ws::kSolSocket && name == ws::kSoLinger) {
    // The Winsock linger record is copied field by field into the C library's linger rather than
    // passed as raw bytes.
    if (length < static_cast<int>(sizeof(TLinger))) return Fail(ws::kWsaEFault);
    TLinger linger;
    std::memcpy(&linger, value, sizeof linger);
    const ::linger native{linger.l_onoff, linger.l_linger};
    return Result(g_libc.setsockopt(Fd(s), native_level, native_name, &native, sizeof native));
  }
  // Every other option is passed through as raw bytes with the caller's length, for example a
  // 4-byte int for SO_REUSEADDR.
  return Result(
      g_libc.setsockopt(Fd(s), native_level, native_name, value, static_cast<socklen_t>(length)));
}

// Writes a converted option value the way Winsock does: the caller's buffer must hold it.
int PutOption(const void* data, int size, char* value, int* length) {
  // A buffer too small for the converted value fails with kWsaEFault and nothing is written.
  // Otherwise *length becomes the exact size: a caller passing 8 for a timeout option gets 4 bytes
  // and *length 4.
  if (*length < size) return Fail(ws::kWsaEFault);
  std::memcpy(value, data, static_cast<std::size_t>(size));
  *length = size;
  return 0;
}

int Ws_getsockopt(TSocket s, int level, int name, char* value, int* length) {
  int native_level = 0, native_name = 0;
  if (!NativeOption(level, name, native_level, native_name)) return Fail(ws::kWsaENoProtoOpt);
  // The checks run in the same order as in setsockopt: unknown option first, then null pointers or
  // a negative length.
  if (!value || !length || *length < 0) return Fail(ws::kWsaEFault);
  if (IsTimeoutOption(level, name)) {
    timeval tv{};
    socklen_t size = sizeof tv;
    if (g_libc.getsockopt(Fd(s), native_level, native_name, &tv, &size) < 0) return FailFromErrno();
    // Milliseconds are rebuilt from seconds and microseconds, dropping any sub-millisecond
    // remainder. For example, {1, 250000} gives 1000 + 250 = 1250.
    const auto ms = static_cast<std::uint32_t>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
    return PutOption(&ms, sizeof ms, value, length);
  }
  if (level == ws::kSolSocket && name == ws::kSoLinger) {
    ::linger native{};
    socklen_t size = sizeof native;
    if (g_libc.getsockopt(Fd(s), native_level, native_name, &native, &size) < 0)
      return FailFromErrno();
    // Both fields are narrowed to 16 bits to fit the Winsock record.
    const TLinger linger{static_cast<std::uint16_t>(native.l_onoff),
                         static_cast<std::uint16_t>(native.l_linger)};
    return PutOption(&linger, sizeof linger, value, length);
  }
  // For pass-through options, the caller's buffer and length go straight to the C library and the
  // size it reports is written back.
  socklen_t size = static_cast<socklen_t>(*length);
  if (g_libc.getsockopt(Fd(s), native_level, native_name, value, &size) < 0) return FailFromErrno();
  *length = static_cast<int>(size);
  // SO_ERROR holds an errno number. It is rewritten in place as the Winsock number so that callers
  // can compare it with Winsock codes. This is done only when a full int came back.
  if (level == ws::kSolSocket && name == ws::kSoError && size >= sizeof(int)) {
    int error;
    std::memcpy(&error, value, sizeof error);
    error = WinsockErrorFromErrno(error);
    std::memcpy(value, &error, sizeof error);
  }
  return 0;
}

// The byte-order helpers call the C library directly, not through g_libc, so they need no loaded
// table; kAdapters marks them Always.
std::uint32_t Ws_htonl(std::uint32_t v) { return htonl(v); }
std::uint16_t Ws_htons(std::uint16_t v) { return htons(v); }
std::uint32_t Ws_ntohl(std::uint32_t v) { return ntohl(v); }
std::uint16_t Ws_ntohs(std::uint16_t v) { return ntohs(v); }

std::uint32_t Ws_inet_addr(const char* text) {
  // A null string yields kInAddrNone without calling the C library.
  if (!text) return ws::kInAddrNone;
  return g_libc.inet_addr(text);
}

// The Winsock address is copied byte for byte into in_addr. The returned text lives in the C
// library's own buffer, which the next inet_ntoa call overwrites.
char* Ws_inet_ntoa(TInAddr addr) {
  in_addr native;
  std::memcpy(&native, &addr, sizeof native);
  return g_libc.inet_ntoa(native);
}

int Ws_listen(TSocket s, int backlog) { return Result(g_libc.listen(Fd(s), backlog)); }

// The byte count is narrowed to int. A negative result records errno and returns the failure
// value.
int Count(ssize_t result) { return result < 0 ? FailFromErrno() : static_cast<int>(result); }

// A send refused with EPIPE: Windows tells a connection shut down for sending by this side
// (still connected) from one the peer has dropped.
int SendCount(TSocket s, ssize_t result) {
  // Successes and every error other than EPIPE take the normal path. Fail is used below, not
  // FailFromErrno, because the getpeername probe may change errno.
  if (result >= 0 || errno != EPIPE) return Count(result);
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  // If getpeername succeeds, the socket still has a peer, so the send was refused by a local
  // shutdown (kWsaEShutdown). Otherwise the peer is treated as gone (kWsaEConnReset).
  const bool connected =
      g_libc.getpeername(Fd(s), reinterpret_cast<sockaddr*>(&peer), &length) == 0;
  return Fail(connected ? ws::kWsaEShutdown : ws::kWsaEConnReset);
}

int Ws_recv(TSocket s, char* buffer, int length, int flags) {
  // A negative length is refused before the cast to size_t, where it would become a huge count.
  if (length < 0) return Fail(ws::kWsaEFault);
  return Count(g_libc.recv(Fd(s), buffer, static_cast<std::size_t>(length), NativeMsgFlags(flags)));
}

int Ws_recvfrom(TSocket s, char* buffer, int length, int flags, TSockAddr* from, int* from_length) {
  if (length < 0) return Fail(ws::kWsaEFault);
  sockaddr_storage native{};
  socklen_t native_length = sizeof native;
  const ssize_t result =
      g_libc.recvfrom(Fd(s), buffer, static_cast<std::size_t>(length), NativeMsgFlags(flags),
                      reinterpret_cast<sockaddr*>(&native), &native_length);
  // The sender's address is converted only on success, so from and from_length stay untouched on
  // failure. Count then records any error.
  if (result >= 0) ToWinsockAddr(native, native_length, from, from_length);
  return Count(result);
}

// Sending never raises SIGPIPE: a dropped connection is an error value as on Windows.
int Ws_send(TSocket s, const char* buffer, int length, int flags) {
  if (length < 0) return Fail(ws::kWsaEFault);
  return SendCount(s, g_libc.send(Fd(s), buffer, static_cast<std::size_t>(length),
                                  NativeMsgFlags(flags) | MSG_NOSIGNAL));
}

int Ws_sendto(TSocket s, const char* buffer, int length, int flags, const TSockAddr* to,
              int to_length) {
  if (length < 0) return Fail(ws::kWsaEFault);
  // MSG_NOSIGNAL is added after the flag mapping, so it is set whatever flags the caller passed.
  const int native_flags = NativeMsgFlags(flags) | MSG_NOSIGNAL;
  const auto size = static_cast<std::size_t>(length);
  // With a null destination, sendto is called with no address, as for a connected socket, and
  // to_length is ignored.
  if (!to) return SendCount(s, g_libc.sendto(Fd(s), buffer, size, native_flags, nullptr, 0));
  sockaddr_storage native;
  socklen_t native_length = 0;
  // If the destination cannot be converted, kSocketError is returned without sending.
  if (!ToNativeAddr(to, to_length, native, native_length)) return ws::kSocketError;
  return SendCount(s, g_libc.sendto(Fd(s), buffer, size, native_flags,
                                    reinterpret_cast<const sockaddr*>(&native), native_length));
}

// The how value is passed to the C library without translation.
int Ws_shutdown(TSocket s, int how) { return Result(g_libc.shutdown(Fd(s), how)); }

// IPv6 sockets accept IPv6 only, as on Windows.
TSocket Ws_socket(int family, int type, int protocol) {
  // Sockets are refused until Ws_WSAStartup has counted a startup, which gives Winsock's
  // not-initialised error.
  if (g_startups.load() <= 0) {
    SetLastWinsockError(ws::kWsaNotInitialised);
    return ws::kInvalidSocket;
  }
  const int native_family = ToNativeFamily(family);
  // SOCK_CLOEXEC keeps the descriptor from passing into programs started by exec. The type is
  // otherwise passed as given.
  const int fd = g_libc.socket(native_family, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    FailFromErrno();
    return ws::kInvalidSocket;
  }
  if (native_family == AF_INET6) {
    const int on = 1;
    // The result of this setsockopt is ignored, so the socket is returned even if the option could
    // not be set.
    g_libc.setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  }
  return static_cast<TSocket>(fd);
}

// Every adapter is stored under the single generic Proc type. A caller must cast the pointer back
// to the adapter's exact signature before calling it.
template <typename Fn>
SocketLibrary::Proc AsProc(Fn fn) {
  return reinterpret_cast<SocketLibrary::Proc>(fn);
}

// An exported name, its adapter, and a check that FindAdapter runs at lookup time, not when the
// table is built.
struct Adapter {
  const char* name;
  SocketLibrary::Proc proc;
  bool (*available)();  // whether the C library function it stands on was found
};

// True once LoadLibcCalls has found the named C library function.
template <auto Member>
bool Has() {
  return g_libc.*Member != nullptr;
}

// For adapters that make no C library call: WSAIoctl, the error and startup calls, the set test
// and the byte-order helpers.
bool Always() { return true; }

// Names are matched exactly and case-sensitively. Both select and WSAPoll depend on poll, because
// Select and Poll are built on it.
const Adapter kAdapters[] = {
    {"WSAIoctl", AsProc(&Ws_WSAIoctl), Always},
    {"__WSAFDIsSet", AsProc(&FdIsSet), Always},
    {"closesocket", AsProc(&Ws_closesocket), Has<&LibcCalls::close>},
    {"ioctlsocket", AsProc(&Ws_ioctlsocket), Has<&LibcCalls::ioctl>},
    {"WSAGetLastError", AsProc(&Ws_WSAGetLastError), Always},
    {"WSAStartup", AsProc(&Ws_WSAStartup), Always},
    {"WSACleanup", AsProc(&Ws_WSACleanup), Always},
    {"accept", AsProc(&Ws_accept), Has<&LibcCalls::accept>},
    {"bind", AsProc(&Ws_bind), Has<&LibcCalls::bind>},
    {"connect", AsProc(&Ws_connect), Has<&LibcCalls::connect>},
    {"getpeername", AsProc(&Ws_getpeername), Has<&LibcCalls::getpeername>},
    {"getsockname", AsProc(&Ws_getsockname), Has<&LibcCalls::getsockname>},
    {"getsockopt", AsProc(&Ws_getsockopt), Has<&LibcCalls::getsockopt>},
    {"htonl", AsProc(&Ws_htonl), Always},
    {"htons", AsProc(&Ws_htons), Always},
    {"inet_addr", AsProc(&Ws_inet_addr), Has<&LibcCalls::inet_addr>},
    {"inet_ntoa", AsProc(&Ws_inet_ntoa), Has<&LibcCalls::inet_ntoa>},
    {"listen", AsProc(&Ws_listen), Has<&LibcCalls::listen>},
    {"ntohl", AsProc(&Ws_ntohl), Always},
    {"ntohs", AsProc(&Ws_ntohs), Always},
    {"recv", AsProc(&Ws_recv), Has<&LibcCalls::recv>},
    {"recvfrom", AsProc(&Ws_recvfrom), Has<&LibcCalls::recvfrom>},
    {"select", AsProc(&Select), Has<&LibcCalls::poll>},
    {"send", AsProc(&Ws_send), Has<&LibcCalls::send>},
    {"sendto", AsProc(&Ws_sendto), Has<&LibcCalls::sendto>},
    {"setsockopt", AsProc(&Ws_setsockopt), Has<&LibcCalls::setsockopt>},
    {"shutdown", AsProc(&Ws_shutdown), Has<&LibcCalls::shutdown>},
    {"socket", AsProc(&Ws_socket), Has<&LibcCalls::socket>},
    {"gethostbyaddr", AsProc(&GetHostByAddr), Has<&LibcCalls::gethostbyaddr>},
    {"gethostbyname", AsProc(&GetHostByName), Has<&LibcCalls::gethostbyname>},
    {"getprotobyname", AsProc(&GetProtoByName), Has<&LibcCalls::getprotobyname>},
    {"getprotobynumber", AsProc(&GetProtoByNumber), Has<&LibcCalls::getprotobynumber>},
    {"getservbyname", AsProc(&GetServByName), Has<&LibcCalls::getservbyname>},
    {"getservbyport", AsProc(&GetServByPort), Has<&LibcCalls::getservbyport>},
    {"gethostname", AsProc(&GetHostName), Has<&LibcCalls::gethostname>},
    {"getaddrinfo", AsProc(&GetAddrInfo), Has<&LibcCalls::getaddrinfo>},
    {"freeaddrinfo", AsProc(&FreeAddrInfo), Has<&LibcCalls::freeaddrinfo>},
    {"getnameinfo", AsProc(&GetNameInfo), Has<&LibcCalls::getnameinfo>},
    {"WSAPoll", AsProc(&Poll), Has<&LibcCalls::poll>},
};

template <typename Fn>
void Load(void* handle, const char* name, Fn& slot) {
  // A symbol missing from the handle leaves the member null, which Has then reports as
  // unavailable.
  slot = reinterpret_cast<Fn>(dlsym(handle, name));
}

}  // namespace

// Read-only access for the other adapter files; for example, Select and Poll call Libc().poll.
const LibcCalls& Libc() { return g_libc; }

// Every member is overwritten, so a second call with another handle replaces the whole table, and
// a name missing there becomes null.
void LoadLibcCalls(void* handle) {
  LibcCalls& c = g_libc;
  Load(handle, "socket", c.socket);
  Load(handle, "close", c.close);
  Load(handle, "ioctl", c.ioctl);
  Load(handle, "accept", c.accept);
  Load(handle, "bind", c.bind);
  Load(handle, "connect", c.connect);
  Load(handle, "getpeername", c.getpeername);
  Load(handle, "getsockname", c.getsockname);
  Load(handle, "getsockopt", c.getsockopt);
  Load(handle, "setsockopt", c.setsockopt);
  Load(handle, "listen", c.listen);
  Load(handle, "recv", c.recv);
  Load(handle, "recvfrom", c.recvfrom);
  Load(handle, "send", c.send);
  Load(handle, "sendto", c.sendto);
  Load(handle, "shutdown", c.shutdown);
  Load(handle, "poll", c.poll);
  Load(handle, "inet_addr", c.inet_addr);
  Load(handle, "inet_ntoa", c.inet_ntoa);
  Load(handle, "gethostbyname", c.gethostbyname);
  Load(handle, "gethostbyaddr", c.gethostbyaddr);
  Load(handle, "getprotobyname", c.getprotobyname);
  Load(handle, "getprotobynumber", c.getprotobynumber);
  Load(handle, "getservbyname", c.getservbyname);
  Load(handle, "getservbyport", c.getservbyport);
  Load(handle, "gethostname", c.gethostname);
  Load(handle, "getaddrinfo", c.getaddrinfo);
  Load(handle, "freeaddrinfo", c.freeaddrinfo);
  Load(handle, "getnameinfo", c.getnameinfo);
}

SocketLibrary::Proc FindAdapter(const char* name) {
  // Linear search. An unlisted name and a listed name whose C library function is missing both
  // give nullptr.
  for (const Adapter& adapter : kAdapters) {
    if (std::strcmp(adapter.name, name) == 0) return adapter.available() ? adapter.proc : nullptr;
  }
  return nullptr;
}

}  // namespace ov::posix
