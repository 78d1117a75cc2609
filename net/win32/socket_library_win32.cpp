// The platform's socket library on Windows: the DLL loaded by name, functions found by their
// exported names. The binding's records and constants are checked against the system's here.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <string>

#include "net/socket_binding.h"
#include "net/socket_library.h"
#include "net/unicode.h"

namespace ov {
namespace {

// Compares each record and constant of the binding with its winsock2 counterpart at compile time.
// A mismatch stops the build instead of sending wrongly laid-out data through functions found by
// name.
static_assert(sizeof(TSocket) == sizeof(SOCKET));
static_assert(ws::kInvalidSocket == INVALID_SOCKET);
static_assert(sizeof(TVarSin) == sizeof(sockaddr_in6));
static_assert(sizeof(TFDSet) == sizeof(fd_set));
static_assert(sizeof(TWSAData) == sizeof(WSADATA));
// Equal sizes alone could still hide fields in another order, so the offsets of fields the binding
// reads are compared too.
static_assert(offsetof(TWSAData, lpVendorInfo) == offsetof(WSADATA, lpVendorInfo));
static_assert(sizeof(THostEnt) == sizeof(hostent) &&
              offsetof(THostEnt, h_addr_list) == offsetof(hostent, h_addr_list));
static_assert(sizeof(TServEnt) == sizeof(servent) &&
              offsetof(TServEnt, s_port) == offsetof(servent, s_port) &&
              offsetof(TServEnt, s_proto) == offsetof(servent, s_proto));
static_assert(sizeof(TProtoEnt) == sizeof(protoent));
static_assert(sizeof(TAddrInfo) == sizeof(ADDRINFOA) &&
              offsetof(TAddrInfo, ai_addr) == offsetof(ADDRINFOA, ai_addr) &&
              offsetof(TAddrInfo, ai_canonname) == offsetof(ADDRINFOA, ai_canonname));
static_assert(sizeof(TTimeVal) == sizeof(timeval));
static_assert(sizeof(TLinger) == sizeof(linger));
static_assert(ws::kAfInet6 == AF_INET6 && ws::kSockRaw == SOCK_RAW &&
              ws::kIpProtoIpv6 == IPPROTO_IPV6);
static_assert(ws::kSolSocket == SOL_SOCKET && ws::kSoLinger == SO_LINGER &&
              ws::kSoRcvTimeo == SO_RCVTIMEO && ws::kSoSndTimeo == SO_SNDTIMEO &&
              ws::kSoError == SO_ERROR && ws::kSoReuseAddr == SO_REUSEADDR &&
              ws::kSoKeepAlive == SO_KEEPALIVE && ws::kSoBroadcast == SO_BROADCAST &&
              ws::kSoSndBuf == SO_SNDBUF && ws::kSoRcvBuf == SO_RCVBUF && ws::kSoType == SO_TYPE &&
              ws::kSoOobInline == SO_OOBINLINE);
static_assert(ws::kIpTtl == IP_TTL && ws::kIpMulticastIf == IP_MULTICAST_IF &&
              ws::kIpMulticastTtl == IP_MULTICAST_TTL &&
              ws::kIpMulticastLoop == IP_MULTICAST_LOOP &&
              ws::kIpAddMembership == IP_ADD_MEMBERSHIP &&
              ws::kIpDropMembership == IP_DROP_MEMBERSHIP && ws::kIpTos == IP_TOS &&
              ws::kIpHdrIncl == IP_HDRINCL);
static_assert(ws::kIpv6UnicastHops == IPV6_UNICAST_HOPS &&
              ws::kIpv6MulticastIf == IPV6_MULTICAST_IF &&
              ws::kIpv6MulticastHops == IPV6_MULTICAST_HOPS &&
              ws::kIpv6MulticastLoop == IPV6_MULTICAST_LOOP &&
              ws::kIpv6JoinGroup == IPV6_JOIN_GROUP && ws::kIpv6LeaveGroup == IPV6_LEAVE_GROUP &&
              ws::kIpv6V6Only == IPV6_V6ONLY && ws::kTcpNoDelay == TCP_NODELAY);
// The ioctl codes are compared after conversion to the 32-bit signed type the binding stores them
// in.
static_assert(ws::kFionRead == static_cast<std::int32_t>(FIONREAD) &&
              ws::kFionBio == static_cast<std::int32_t>(FIONBIO));
static_assert(ws::kMsgOob == MSG_OOB && ws::kMsgPeek == MSG_PEEK &&
              ws::kMsgDontRoute == MSG_DONTROUTE && ws::kMsgWaitAll == MSG_WAITALL);
static_assert(ws::kSdReceive == SD_RECEIVE && ws::kSdSend == SD_SEND && ws::kSdBoth == SD_BOTH);
static_assert(ws::kAiPassive == AI_PASSIVE && ws::kAiCanonName == AI_CANONNAME &&
              ws::kAiNumericHost == AI_NUMERICHOST);
static_assert(ws::kNiNumericHost == NI_NUMERICHOST && ws::kNiNumericServ == NI_NUMERICSERV &&
              ws::kNiNameReqd == NI_NAMEREQD && ws::kNiNoFqdn == NI_NOFQDN &&
              ws::kNiDgram == NI_DGRAM);
static_assert(ws::kWsaEWouldBlock == WSAEWOULDBLOCK && ws::kWsaEConnRefused == WSAECONNREFUSED &&
              ws::kWsaEConnReset == WSAECONNRESET && ws::kWsaETimedOut == WSAETIMEDOUT &&
              ws::kWsaEAddrInUse == WSAEADDRINUSE && ws::kWsaHostNotFound == WSAHOST_NOT_FOUND &&
              ws::kWsaNoData == WSANO_DATA && ws::kWsaTypeNotFound == WSATYPE_NOT_FOUND &&
              ws::kWsaSysNotReady == WSASYSNOTREADY && ws::kWsaNotInitialised == WSANOTINITIALISED);

// Owns one loaded module handle and frees it when destroyed. Copying is deleted so that
// FreeLibrary runs exactly once for each load.
class Module : public SocketLibrary {
 public:
  explicit Module(HMODULE handle) : handle_(handle) {}
  ~Module() override { FreeLibrary(handle_); }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Returns null when the module exports no function of that name, so callers must check each
  // lookup.
  Proc Find(const char* name) const override {
    return reinterpret_cast<Proc>(GetProcAddress(handle_, name));
  }

 private:
  HMODULE handle_;
};

}  // namespace

std::unique_ptr<SocketLibrary> SocketLibrary::Open(const std::string& name) {
  // No "cannot find the file" dialog for a missing library: failure is a return value.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The name is widened so that a path with non-ASCII characters still loads.
  HMODULE handle = LoadLibraryW(Widen(name).c_str());
  // The error mode is process-wide, so the previous value is restored right after the load,
  // limiting the change to this one call.
  SetErrorMode(previous);
  // A failed load gives null, and nothing is left to free.
  if (!handle) return nullptr;
  return std::make_unique<Module>(handle);
}

}  // namespace ov
