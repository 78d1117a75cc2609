/*
 * Holds one process-wide binding of Winsock-style socket entries and the helpers the rest of the
 * program calls through it. LoadSocketLibrary, RetainSocketLibrary and ReleaseSocketLibrary keep a
 * use count under the state's mutex. The first load opens the library, resolves each exported name
 * through EntryResolver, and falls back to a support library for the address-information
 * functions. When the last use is released, every entry points at stubs that fail with the
 * not-initialised error instead of at unloaded code. The Sock* and FdSet* helpers read the current
 * entries, convert TVarSin records to address pointers and lengths, and return the Winsock failure
 * value when an entry is null.
 */
#include "net/socket_binding.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "net/socket_binding_state.h"

namespace ov {

namespace {

// Entries of the unbound interface: every call fails as the platform's would when it is not
// started (10093), so a socket used before the first load or after the last release gets an
// error value instead of a call through an empty entry. The byte-order helpers cannot fail
// and keep working.
template <typename Result>
Result UnboundResult() {
  // The failure value is chosen by result type. Pointers give null, TSocket gives kInvalidSocket,
  // uint32 gives kInAddrNone, void gives nothing, and any other type gives kSocketError. TSocket
  // is tested before uint32, so it wins if the two are the same type.
  if constexpr (std::is_pointer_v<Result>) {
    return nullptr;
  } else if constexpr (std::is_same_v<Result, TSocket>) {
    return ws::kInvalidSocket;
  } else if constexpr (std::is_same_v<Result, std::uint32_t>) {
    return ws::kInAddrNone;  // inet_addr's failure
  } else if constexpr (std::is_void_v<Result>) {
    return;
  } else {
    return static_cast<Result>(ws::kSocketError);
  }
}

// One instantiation per entry signature, deduced by SetUnbound from the entry's pointer type. It
// ignores every argument.
template <typename Result, typename... Args>
Result OV_WSAAPI Unbound(Args...) {
  return UnboundResult<Result>();
}

template <typename Result, typename... Args>
void SetUnbound(Result(OV_WSAAPI*& entry)(Args...)) {
  entry = &Unbound<Result, Args...>;
}

// These entries need a value other than the generic one: the error query and startup report
// not-initialised, and the set test answers 0 (not in the set).
int OV_WSAAPI UnboundError() { return ws::kWsaNotInitialised; }
int OV_WSAAPI UnboundStartup(std::uint16_t, TWSAData*) { return ws::kWsaNotInitialised; }
int OV_WSAAPI UnboundFdIsSet(TSocket, TFDSet*) { return 0; }
// *result is cleared so that a caller that frees the list afterwards sees null.
int OV_WSAAPI UnboundAddrInfo(const char*, const char*, const TAddrInfo*, TAddrInfo** result) {
  if (result) *result = nullptr;
  return ws::kWsaNotInitialised;
}
int OV_WSAAPI UnboundNameInfo(const TSockAddr*, int, char*, std::uint32_t, char*, std::uint32_t,
                              int) {
  return ws::kWsaNotInitialised;
}
// Reverses the four bytes regardless of host order; for example, 0x11223344 becomes 0x44332211.
std::uint32_t Swap32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00U) | ((v << 8) & 0xFF0000U) | (v << 24);
}
std::uint32_t OV_WSAAPI SwapLong(std::uint32_t v) { return Swap32(v); }
std::uint16_t OV_WSAAPI SwapShort(std::uint16_t v) {
  return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

SocketEntries MakeUnboundEntries() {
  SocketEntries e;
  SetUnbound(e.WSAIoctl);
  SetUnbound(e.closesocket);
  SetUnbound(e.ioctlsocket);
  SetUnbound(e.WSACleanup);
  SetUnbound(e.accept);
  SetUnbound(e.bind);
  SetUnbound(e.connect);
  SetUnbound(e.getpeername);
  SetUnbound(e.getsockname);
  SetUnbound(e.getsockopt);
  SetUnbound(e.inet_addr);
  SetUnbound(e.inet_ntoa);
  SetUnbound(e.listen);
  SetUnbound(e.recv);
  SetUnbound(e.recvfrom);
  SetUnbound(e.select);
  SetUnbound(e.send);
  SetUnbound(e.sendto);
  SetUnbound(e.setsockopt);
  SetUnbound(e.shutdown);
  SetUnbound(e.socket);
  SetUnbound(e.gethostbyaddr);
  SetUnbound(e.gethostbyname);
  SetUnbound(e.getprotobyname);
  SetUnbound(e.getprotobynumber);
  SetUnbound(e.getservbyname);
  SetUnbound(e.getservbyport);
  SetUnbound(e.gethostname);
  SetUnbound(e.freeaddrinfo);
  SetUnbound(e.WSAPoll);
  e.WSAFDIsSet = &UnboundFdIsSet;
  e.WSAGetLastError = &UnboundError;
  e.WSAStartup = &UnboundStartup;
  e.getaddrinfo = &UnboundAddrInfo;
  e.getnameinfo = &UnboundNameInfo;
  // One swap serves both directions because reversing the bytes twice restores the value.
  e.htonl = e.ntohl = &SwapLong;
  e.htons = e.ntohs = &SwapShort;
  return e;
}

}  // namespace

// Built once on the first call and shared by every release.
const SocketEntries& UnboundEntries() {
  static const SocketEntries entries = MakeUnboundEntries();
  return entries;
}

BindingState& Binding() {
  // Never destroyed: a lookup worker still running when the process ends gives back its use
  // of the library through this state after the program's own objects are gone.
  static BindingState* const state = new BindingState;
  return *state;
}

bool SocketLibraryBound() {
  BindingState& state = Binding();
  // The lock is held only to read the library pointer consistently with load and release.
  std::lock_guard<std::mutex> guard(state.lock);
  return state.library != nullptr;
}

// Reads without taking the lock and returns a reference into the shared state.
const SocketEntries& Entries() { return Binding().entries; }

TWSAData& WsaData() { return Binding().wsa_data; }

namespace {

// Resolves each entry by name from a library. A name in the hidden list resolves to null as though
// the library lacked it, so the fallback and required-entry paths can be exercised.
class EntryResolver {
 public:
  EntryResolver(const SocketLibrary& library, const std::vector<std::string>& hidden)
      : library_(library), hidden_(hidden) {}

  template <typename Fn>
  void operator()(const char* name, Fn& entry) const {
    const bool hidden = std::find(hidden_.begin(), hidden_.end(), name) != hidden_.end();
    // The generic pointer from Find is cast to the entry's exact function type.
    entry = hidden ? nullptr : reinterpret_cast<Fn>(library_.Find(name));
  }

 private:
  const SocketLibrary& library_;
  const std::vector<std::string>& hidden_;
};

void ResolveAddrInfoEntries(const EntryResolver& bind, SocketEntries& e) {
  bind("getaddrinfo", e.getaddrinfo);
  bind("freeaddrinfo", e.freeaddrinfo);
  bind("getnameinfo", e.getnameinfo);
}

// Every exported name, in the order the interface lists them.
void ResolveEntries(const EntryResolver& bind, SocketEntries& e) {
  bind("WSAIoctl", e.WSAIoctl);
  bind("__WSAFDIsSet", e.WSAFDIsSet);
  bind("closesocket", e.closesocket);
  bind("ioctlsocket", e.ioctlsocket);
  bind("WSAGetLastError", e.WSAGetLastError);
  bind("WSAStartup", e.WSAStartup);
  bind("WSACleanup", e.WSACleanup);
  bind("accept", e.accept);
  bind("bind", e.bind);
  bind("connect", e.connect);
  bind("getpeername", e.getpeername);
  bind("getsockname", e.getsockname);
  bind("getsockopt", e.getsockopt);
  bind("htonl", e.htonl);
  bind("htons", e.htons);
  bind("inet_addr", e.inet_addr);
  bind("inet_ntoa", e.inet_ntoa);
  bind("listen", e.listen);
  bind("ntohl", e.ntohl);
  bind("ntohs", e.ntohs);
  bind("recv", e.recv);
  bind("recvfrom", e.recvfrom);
  bind("select", e.select);
  bind("send", e.send);
  bind("sendto", e.sendto);
  bind("setsockopt", e.setsockopt);
  bind("shutdown", e.shutdown);
  bind("socket", e.socket);
  bind("gethostbyaddr", e.gethostbyaddr);
  bind("gethostbyname", e.gethostbyname);
  bind("getprotobyname", e.getprotobyname);
  bind("getprotobynumber", e.getprotobynumber);
  bind("getservbyname", e.getservbyname);
  bind("getservbyport", e.getservbyport);
  bind("gethostname", e.gethostname);
  bind("WSAPoll", e.WSAPoll);
  ResolveAddrInfoEntries(bind, e);
}

// The functions this program calls. WSAIoctl, getprotobyname and getservbyport are bound but
// never called; the address-information functions have fallbacks; WSAPoll only sharpens what
// an error check reports.
bool HasRequiredEntries(const SocketEntries& e) {
  return e.WSAFDIsSet && e.closesocket && e.ioctlsocket && e.WSAGetLastError && e.WSAStartup &&
         e.WSACleanup && e.accept && e.bind && e.connect && e.getpeername && e.getsockname &&
         e.getsockopt && e.htonl && e.htons && e.inet_addr && e.inet_ntoa && e.listen && e.ntohl &&
         e.ntohs && e.recv && e.recvfrom && e.select && e.send && e.sendto && e.setsockopt &&
         e.shutdown && e.socket && e.gethostbyaddr && e.gethostbyname && e.getprotobynumber &&
         e.getservbyname && e.gethostname;
}

bool HasAddrInfoEntries(const SocketEntries& e) {
  return e.getaddrinfo && e.freeaddrinfo && e.getnameinfo;
}

// First load: binds every entry, falling back to the IPv6 support library for the
// address-information functions. Called under the lock with a use count of 0.
bool BindLibrary(BindingState& state, const std::string& name) {
  // The flags are cleared first so that a failed load leaves both false.
  state.addr_info_in_library = false;
  state.addr_info_in_support = false;
  std::unique_ptr<SocketLibrary> library = SocketLibrary::Open(name);
  // On any early return the local unique_ptrs close what was opened, and state.entries and
  // state.library stay unchanged.
  if (!library) return false;
  SocketEntries entries;
  ResolveEntries(EntryResolver(*library, state.hidden_names), entries);
  if (!HasRequiredEntries(entries)) return false;
  std::unique_ptr<SocketLibrary> support;
  // The main library must supply all three address-information functions. Otherwise the support
  // library's are resolved over them, which may leave some null.
  const bool in_library = HasAddrInfoEntries(entries);
  if (!in_library) {
    support = SocketLibrary::Open(kIp6SupportLibraryName);
    if (support) ResolveAddrInfoEntries(EntryResolver(*support, state.hidden_names), entries);
  }
  state.entries = entries;
  state.library = std::move(library);
  state.support_library = std::move(support);
  state.addr_info_in_library = in_library;
  // The support library counts only when it supplied all three functions.
  state.addr_info_in_support = !in_library && state.support_library && HasAddrInfoEntries(entries);
  return true;
}

}  // namespace

bool LoadSocketLibrary(std::string_view library_name) {
  // An empty name selects kSocketLibraryName.
  const std::string name =
      library_name.empty() ? std::string(kSocketLibraryName) : std::string(library_name);
  BindingState& state = Binding();
  std::lock_guard<std::mutex> guard(state.lock);
  // Only the first load binds. Later loads just raise the count and ignore the name, so loading
  // "a" and then "b" keeps "a" with a count of 2.
  if (state.use_count <= 0 && !BindLibrary(state, name)) return false;
  ++state.use_count;
  return true;
}

bool ReleaseSocketLibrary() {
  BindingState& state = Binding();
  std::lock_guard<std::mutex> guard(state.lock);
  // The count is clamped at 0 so that an extra release cannot drive it negative; the result is
  // always true.
  state.use_count = std::max(state.use_count - 1, 0);
  if (state.use_count == 0) {
    // Entries into unloaded code must not stay callable.
    state.entries = UnboundEntries();
    state.addr_info_in_library = false;
    state.addr_info_in_support = false;
    state.library.reset();
    state.support_library.reset();
  }
  return true;
}

bool RetainSocketLibrary() {
  BindingState& state = Binding();
  std::lock_guard<std::mutex> guard(state.lock);
  // Only adds a use to a library that is already loaded; it never opens one.
  if (state.use_count <= 0 || !state.library) return false;
  ++state.use_count;
  return true;
}

int StartupSocketInterface() {
  BindingState& state = Binding();
  const SocketEntries& e = state.entries;
  // Runs without the lock. It requests kWinsockVersion, fills the shared wsa_data, and stores the
  // result for StartupResult.
  state.startup_result =
      e.WSAStartup ? e.WSAStartup(ws::kWinsockVersion, &state.wsa_data) : ws::kWsaNotInitialised;
  return state.startup_result;
}

int StartupResult() { return Binding().startup_result; }

// Calls the bound cleanup only; the use count is left unchanged.
void CleanupSocketInterface() {
  if (Entries().WSACleanup) Entries().WSACleanup();
}

bool UsesAddrInfoApi(int family) {
  const BindingState& state = Binding();
  // Functions from the main library serve every family, while those from the support library are
  // used for IPv6 only.
  return state.addr_info_in_library || (family == ws::kAfInet6 && state.addr_info_in_support);
}

// The length passed with a TVarSin to bind, connect and sendto. An unknown family gives 0.
int SinLength(const TVarSin& sin) {
  switch (sin.AddressFamily) {
    case ws::kAfInet:
      return 16;
    case ws::kAfInet6:
      return 28;
    default:
      return 0;
  }
}

void FdSetZero(TFDSet& set) { set.fd_count = 0; }

void FdSetAdd(TSocket socket, TFDSet& set) {
  // A socket added to a full set is dropped silently.
  if (set.fd_count >= kFdSetSize) return;
  set.fd_array[set.fd_count++] = socket;
}

bool FdSetHas(TSocket socket, const TFDSet& set) {
  const SocketEntries& e = Entries();
  // The platform's set test never writes to the set.
  return e.WSAFDIsSet && e.WSAFDIsSet(socket, const_cast<TFDSet*>(&set)) != 0;
}

namespace {

TSockAddr* AsSockAddr(TVarSin& sin) { return reinterpret_cast<TSockAddr*>(&sin); }
const TSockAddr* AsSockAddr(const TVarSin& sin) { return reinterpret_cast<const TSockAddr*>(&sin); }
constexpr int kSinSize = static_cast<int>(sizeof(TVarSin));

}  // namespace

int SockBind(TSocket socket, const TVarSin& sin) {
  const SocketEntries& e = Entries();
  return e.bind ? e.bind(socket, AsSockAddr(sin), SinLength(sin)) : ws::kSocketError;
}

int SockConnect(TSocket socket, const TVarSin& sin) {
  const SocketEntries& e = Entries();
  return e.connect ? e.connect(socket, AsSockAddr(sin), SinLength(sin)) : ws::kSocketError;
}

TSocket SockAccept(TSocket socket, TVarSin& sin) {
  const SocketEntries& e = Entries();
  // The full TVarSin size is offered, and the length written back is discarded.
  int length = kSinSize;
  return e.accept ? e.accept(socket, AsSockAddr(sin), &length) : ws::kInvalidSocket;
}

int SockLocalName(TSocket socket, TVarSin& sin) {
  // The record is zeroed first so that bytes the call does not write read as zero.
  sin = TVarSin{};
  const SocketEntries& e = Entries();
  int length = kSinSize;
  return e.getsockname ? e.getsockname(socket, AsSockAddr(sin), &length) : ws::kSocketError;
}

int SockPeerName(TSocket socket, TVarSin& sin) {
  sin = TVarSin{};
  const SocketEntries& e = Entries();
  int length = kSinSize;
  return e.getpeername ? e.getpeername(socket, AsSockAddr(sin), &length) : ws::kSocketError;
}

int SockSend(TSocket socket, const void* buffer, int length, int flags) {
  const SocketEntries& e = Entries();
  return e.send ? e.send(socket, static_cast<const char*>(buffer), length, flags)
                : ws::kSocketError;
}

int SockRecv(TSocket socket, void* buffer, int length, int flags) {
  const SocketEntries& e = Entries();
  return e.recv ? e.recv(socket, static_cast<char*>(buffer), length, flags) : ws::kSocketError;
}

int SockSendTo(TSocket socket, const void* buffer, int length, int flags, const TVarSin& sin) {
  const SocketEntries& e = Entries();
  const TVarSin copy = sin;
  if (!e.sendto) return ws::kSocketError;
  return e.sendto(socket, static_cast<const char*>(buffer), length, flags, AsSockAddr(copy),
                  SinLength(copy));
}

int SockRecvFrom(TSocket socket, void* buffer, int length, int flags, TVarSin& sin) {
  const SocketEntries& e = Entries();
  int from_length = kSinSize;
  if (!e.recvfrom) return ws::kSocketError;
  return e.recvfrom(socket, static_cast<char*>(buffer), length, flags, AsSockAddr(sin),
                    &from_length);
}

std::string LocalHostName(int* error) {
  const SocketEntries& e = Entries();
  // The buffer is zeroed and only 254 of its 255 bytes are offered, so the last byte stays zero;
  // strnlen below also bounds the length.
  char buffer[255] = {};
  int code = 0;
  if (!e.gethostname || !e.WSAGetLastError) {
    code = ws::kWsaNotInitialised;
  } else if (e.gethostname(buffer, 254) != 0) {
    code = e.WSAGetLastError();
    // A failure that recorded no error is still reported, as kWsaEFault.
    if (code == 0) code = ws::kWsaEFault;
  }
  if (error) *error = code;
  return code == 0 ? std::string(buffer, strnlen(buffer, sizeof buffer)) : std::string();
}

void SinFromAddrInfo(TVarSin& sin, const TAddrInfo& entry) {
  sin = TVarSin{};
  if (!entry.ai_addr) return;
  // At most sizeof(TVarSin) bytes are copied; a shorter address leaves the rest zero.
  std::memcpy(&sin, entry.ai_addr, std::min(entry.ai_addrlen, sizeof(TVarSin)));
}

void SetHiddenEntriesForTesting(std::vector<std::string> names) {
  BindingState& state = Binding();
  std::lock_guard<std::mutex> guard(state.lock);
  state.hidden_names = std::move(names);
}

// Returns the old entries so that a test can put them back. With no library loaded, nothing is
// replaced and the unbound entries are returned.
SocketEntries ReplaceEntriesForTesting(const SocketEntries& entries) {
  BindingState& state = Binding();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.library) return UnboundEntries();
  const SocketEntries replaced = state.entries;
  state.entries = entries;
  return replaced;
}

}  // namespace ov
