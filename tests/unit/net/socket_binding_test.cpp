/*
 * Tests the process-wide binding to the socket library and the wrappers built on its function
 * table. Loads and releases are counted, and a load fails when the library or a required function
 * is missing. Hiding an address-information function selects the classic interface, and after the
 * last release every call through Entries() fails as an unstarted interface does. The other tests
 * drive real loopback sockets through the same table, using small helpers for scoped handles,
 * listeners and select waits. They check that addresses, errors, options and readiness come back
 * in Winsock's numbers and formats.
 */
#include "net/socket_binding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "net/tcp_block_socket.h"
#include "support/bound_sockets.h"

namespace ov {
namespace {

// Reads the last error through the bound function table, so the codes compared below are the
// library's own numbers.
int LastError() { return Entries().WSAGetLastError(); }

TVarSin Loopback(int family, std::uint16_t port = 0) {
  TVarSin sin{};
  sin.AddressFamily = static_cast<std::uint16_t>(family);
  sin.sin_port = Entries().htons(port);
  // Only kAfInet gets the IPv4 form; any other family value is filled as IPv6 loopback by setting
  // the last of the 16 bytes to 1.
  if (family == ws::kAfInet) {
    sin.sin_addr.S_bytes[0] = 127;
    sin.sin_addr.S_bytes[3] = 1;
  } else {
    sin.sin6_addr.u6_addr8[15] = 1;
  }
  return sin;
}

// A socket handle closed at the end of the scope.
class Socket {
 public:
  // Owns one handle. Copying is deleted so two objects never close the same handle. Close sets the
  // handle to invalid, so a second call, or the destructor after it, does nothing.
  explicit Socket(TSocket handle = ws::kInvalidSocket) : handle_(handle) {}
  // Creates the handle through the bound table; if creation fails the stored value is compared
  // against kInvalidSocket by the callers.
  Socket(int family, int type, int protocol) : handle_(Entries().socket(family, type, protocol)) {}
  ~Socket() { Close(); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  TSocket get() const { return handle_; }
  // Closes the current handle before taking the new one, so the old handle is not left open.
  void Reset(TSocket handle) {
    Close();
    handle_ = handle;
  }
  void Close() {
    if (handle_ != ws::kInvalidSocket) Entries().closesocket(handle_);
    handle_ = ws::kInvalidSocket;
  }

 private:
  TSocket handle_;
};

// A TCP listener on the loopback address of the family, on a free port.
TVarSin Listen(const Socket& listener, int family) {
  // Binds to loopback port 0, listens with a backlog of 4, and reads the bound record back to
  // learn the chosen port. EXPECT is used because gtest's ASSERT macros work only in functions
  // returning void.
  EXPECT_NE(listener.get(), ws::kInvalidSocket) << LastError();
  EXPECT_EQ(SockBind(listener.get(), Loopback(family)), 0) << LastError();
  EXPECT_EQ(Entries().listen(listener.get(), 4), 0) << LastError();
  TVarSin bound;
  EXPECT_EQ(SockLocalName(listener.get(), bound), 0) << LastError();
  return bound;
}

// A loopback port that nobody listens on.
TVarSin ClosedPort(int family) {
  // Binds without listening, so a connect to this address is refused. The probe closes when the
  // function returns, and the returned record still names its port.
  Socket probe(family, ws::kSockStream, ws::kIpProtoTcp);
  EXPECT_EQ(SockBind(probe.get(), Loopback(family)), 0) << LastError();
  TVarSin bound;
  EXPECT_EQ(SockLocalName(probe.get(), bound), 0);
  return bound;
}

// Resets each set that is given so it holds just this socket, then waits up to the given seconds.
// It is true only when select reports a ready socket, and false on timeout (0) or error.
bool WaitReady(TSocket socket, TFDSet* read, TFDSet* write, TFDSet* except, int seconds) {
  for (TFDSet* set : {read, write, except}) {
    if (!set) continue;
    FdSetZero(*set);
    FdSetAdd(socket, *set);
  }
  const TTimeVal timeout{seconds, 0};
  return Entries().select(0, read, write, except, &timeout) > 0;
}

// Reads the socket's pending error through SO_ERROR. The start value of -1 shows a value that was
// never written.
int PendingError(TSocket socket) {
  int error = -1;
  int length = sizeof error;
  EXPECT_EQ(Entries().getsockopt(socket, ws::kSolSocket, ws::kSoError,
                                 reinterpret_cast<char*>(&error), &length),
            0);
  return error;
}

// Counting example: a load, then a second load whose name is ignored because the library is bound,
// makes 2. A release to 1 keeps it bound, and a release to 0 unbinds it.
TEST(SocketBindingLifecycle, LoadAndReleaseAreCounted) {
  testing::UnboundForTest fresh;
  ASSERT_TRUE(LoadSocketLibrary(""));
  // Already bound: the name is ignored and the count goes up.
  ASSERT_TRUE(LoadSocketLibrary("no_such_socket_library.dll"));
  EXPECT_TRUE(ReleaseSocketLibrary());
  EXPECT_TRUE(SocketLibraryBound());
  EXPECT_TRUE(ReleaseSocketLibrary());
  EXPECT_FALSE(SocketLibraryBound());
  // The count never goes below zero: one load after extra releases is undone by one release.
  EXPECT_TRUE(ReleaseSocketLibrary());
  ASSERT_TRUE(LoadSocketLibrary("ws2_32.dll"));
  EXPECT_TRUE(SocketLibraryBound());
  EXPECT_TRUE(ReleaseSocketLibrary());
  EXPECT_FALSE(SocketLibraryBound());
}

// A failed load leaves the count at zero, a release at zero still reports success, and a later
// load of the default library works.
TEST(SocketBindingLifecycle, MissingLibraryFails) {
  testing::UnboundForTest fresh;
  EXPECT_FALSE(LoadSocketLibrary("no_such_socket_library.dll"));
  EXPECT_FALSE(SocketLibraryBound());
  EXPECT_TRUE(ReleaseSocketLibrary());
  EXPECT_TRUE(LoadSocketLibrary(""));
  EXPECT_TRUE(ReleaseSocketLibrary());
}

TEST(SocketBindingLifecycle, MissingRequiredFunctionFailsTheLoad) {
  testing::UnboundForTest fresh;
  // Each required function is hidden alone, and each time the whole load fails and nothing stays
  // bound.
  for (const char* name : {"connect", "WSAStartup", "gethostbyname", "__WSAFDIsSet"}) {
    SetHiddenEntriesForTesting({name});
    EXPECT_FALSE(LoadSocketLibrary("")) << name;
    EXPECT_FALSE(SocketLibraryBound()) << name;
  }
  SetHiddenEntriesForTesting({});
}

// Hiding getnameinfo alone switches every family to the classic interface. After a load with
// nothing hidden, every family uses address information again.
TEST(SocketBindingLifecycle, MissingAddressInfoFunctionsSelectTheClassicInterface) {
  testing::UnboundForTest fresh;
  SetHiddenEntriesForTesting({"getnameinfo"});
  ASSERT_TRUE(LoadSocketLibrary(""));
  for (int family : {ws::kAfUnspec, ws::kAfInet, ws::kAfInet6})
    EXPECT_FALSE(UsesAddrInfoApi(family)) << family;
  ReleaseSocketLibrary();
  SetHiddenEntriesForTesting({});
  ASSERT_TRUE(LoadSocketLibrary(""));
  for (int family : {ws::kAfUnspec, ws::kAfInet, ws::kAfInet6})
    EXPECT_TRUE(UsesAddrInfoApi(family)) << family;
  ReleaseSocketLibrary();
}

// Starting the interface fills the WSA data with the requested version. After cleanup and release,
// both the start call and the stored result report not-initialised.
TEST(SocketBindingLifecycle, StartupResultIsReportedAndUnboundCallsFailCleanly) {
  testing::UnboundForTest fresh;
  ASSERT_TRUE(LoadSocketLibrary(""));
  EXPECT_EQ(StartupSocketInterface(), 0);
  EXPECT_EQ(StartupResult(), 0);
  EXPECT_EQ(WsaData().wVersion, ws::kWinsockVersion);
  EXPECT_GE(WsaData().wHighVersion, ws::kWinsockVersion);
  CleanupSocketInterface();
  ReleaseSocketLibrary();

  EXPECT_EQ(StartupSocketInterface(), ws::kWsaNotInitialised);
  EXPECT_EQ(StartupResult(), ws::kWsaNotInitialised);
  TVarSin sin;
  EXPECT_NE(ResolveSin(sin, "127.0.0.1", "80", ws::kAfInet, ws::kIpProtoTcp, ws::kSockStream, true),
            0);
  // LocalHostName reports the failure through its error out-parameter and returns empty text.
  int error = 0;
  EXPECT_EQ(LocalHostName(&error), "");
  EXPECT_EQ(error, ws::kWsaNotInitialised);
}

// After the last release every call through the binding fails as an unstarted interface does,
// so sockets that outlive it (or are made after it) get error values, never a null call.
TEST(SocketBindingLifecycle, EveryCallAfterTheLastReleaseFailsWith10093) {
  TTCPBlockSocket earlier;  // starts the interface for the process as any socket does
  // Drops the binding while earlier is still alive. From here each table entry answers as an
  // unstarted interface.
  testing::UnboundForTest released;

  const SocketEntries& e = Entries();
  EXPECT_EQ(e.socket(ws::kAfInet, ws::kSockStream, ws::kIpProtoTcp), ws::kInvalidSocket);
  EXPECT_EQ(e.WSAGetLastError(), ws::kWsaNotInitialised);
  EXPECT_EQ(e.closesocket(5), ws::kSocketError);
  EXPECT_EQ(e.select(1, nullptr, nullptr, nullptr, nullptr), ws::kSocketError);
  EXPECT_EQ(e.gethostbyname("localhost"), nullptr);
  // htons still swaps the bytes, 0x1234 giving 0x3412.
  EXPECT_EQ(e.htons(0x1234), 0x3412);
  // Adding to a set still works, but the membership test reports false even for the handle just
  // added.
  TFDSet set;
  FdSetZero(set);
  FdSetAdd(5, set);
  EXPECT_FALSE(FdSetHas(5, set));
  TVarSin sin;
  EXPECT_EQ(ResolveSin(sin, "127.0.0.1", "80", ws::kAfInet, ws::kIpProtoTcp, ws::kSockStream, true),
            ws::kWsaNotInitialised);
  EXPECT_EQ(
      ResolveSin(sin, "localhost", "80", ws::kAfUnspec, ws::kIpProtoTcp, ws::kSockStream, true),
      ws::kWsaNotInitialised);

  // A socket made after the release fails each operation with an error value: connect gives
  // not-initialised, send gives a nonzero error, and reads see nothing.
  TTCPBlockSocket later;
  later.Connect("127.0.0.1", "80");
  EXPECT_EQ(later.LastError(), ws::kWsaNotInitialised);
  later.SendString("x");
  EXPECT_NE(later.LastError(), 0);
  EXPECT_FALSE(later.CanRead(0));
  EXPECT_EQ(later.WaitingData(), 0);
  later.CloseSocket();
  // The socket made before the release cannot create a new handle either.
  earlier.CreateSocketByName("127.0.0.1");
  EXPECT_EQ(earlier.Socket(), ws::kInvalidSocket);
}

// The length depends on the Winsock family number alone: 16 bytes for IPv4, 28 for IPv6, and 0 for
// anything else, an unset family included.
TEST(SocketBinding, SinLengthFollowsTheFamily) {
  TVarSin sin{};
  EXPECT_EQ(SinLength(sin), 0);
  sin.AddressFamily = ws::kAfInet;
  EXPECT_EQ(SinLength(sin), 16);
  sin.AddressFamily = ws::kAfInet6;
  EXPECT_EQ(SinLength(sin), 28);
  sin.AddressFamily = 10;  // the C library's IPv6 number is not Winsock's
  EXPECT_EQ(SinLength(sin), 0);
}

// The record is followed by guard bytes filled with 0xAA, and the source is 128 bytes of 0x55 that
// claim length 128. The copy stops at the record's size, so the guard stays intact while
// sin6_scope_id is filled from the source.
TEST(SocketBinding, AddressInfoCopyNeverExceedsTheRecord) {
  struct {
    TVarSin sin;
    unsigned char guard[16];
  } target;
  std::memset(&target, 0xAA, sizeof target);
  unsigned char source[128];
  std::memset(source, 0x55, sizeof source);
  TAddrInfo entry{};
  entry.ai_addr = reinterpret_cast<TSockAddr*>(source);
  entry.ai_addrlen = sizeof source;
  SinFromAddrInfo(target.sin, entry);
  for (unsigned char b : target.guard) ASSERT_EQ(b, 0xAA);
  EXPECT_EQ(target.sin.sin6_scope_id, 0x55555555U);

  entry.ai_addrlen = 16;  // an IPv4 address leaves the rest of the record zero
  SinFromAddrInfo(target.sin, entry);
  // The port bytes come from the source as 0x5555, while sin6_scope_id is cleared.
  EXPECT_EQ(target.sin.sin_port, 0x5555);
  EXPECT_EQ(target.sin.sin6_scope_id, 0U);
}

class SocketBindingTest : public ::testing::Test {
  testing::BoundSockets bound_;
};

// A set keeps duplicates and caps at 64 entries. Adding 7 twice makes 2, then 100 to 161 fill the
// remaining 62 slots, and 162 onward are dropped.
TEST_F(SocketBindingTest, FdSetHoldsAtMost64AndKeepsDuplicates) {
  TFDSet set;
  FdSetZero(set);
  FdSetAdd(7, set);
  FdSetAdd(7, set);
  EXPECT_EQ(set.fd_count, 2U);
  for (TSocket s = 100; s < 200; ++s) FdSetAdd(s, set);
  EXPECT_EQ(set.fd_count, 64U);
  EXPECT_TRUE(FdSetHas(7, set));
  EXPECT_TRUE(FdSetHas(161, set));
  EXPECT_FALSE(FdSetHas(162, set));
  FdSetZero(set);
  EXPECT_FALSE(FdSetHas(7, set));
}

// For each family: connect to a listener, accept, and compare the names both ends report. Then
// send five bytes and read them back.
TEST_F(SocketBindingTest, TcpLoopbackRoundTrip) {
  for (int family : {ws::kAfInet, ws::kAfInet6}) {
    SCOPED_TRACE(family);
    Socket listener(family, ws::kSockStream, ws::kIpProtoTcp);
    const TVarSin at = Listen(listener, family);
    Socket client(family, ws::kSockStream, ws::kIpProtoTcp);
    ASSERT_EQ(SockConnect(client.get(), at), 0) << LastError();
    TVarSin from;
    Socket server(SockAccept(listener.get(), from));
    ASSERT_NE(server.get(), ws::kInvalidSocket) << LastError();
    EXPECT_EQ(from.AddressFamily, family);

    TVarSin client_name, peer_name;
    ASSERT_EQ(SockLocalName(client.get(), client_name), 0);
    ASSERT_EQ(SockPeerName(client.get(), peer_name), 0);
    // The client's peer port is the listener's port, and the accepted sender's port is the
    // client's own local port.
    EXPECT_EQ(SinToPort(peer_name), SinToPort(at));
    EXPECT_EQ(SinToPort(from), SinToPort(client_name));
    EXPECT_EQ(SinToIP(peer_name), family == ws::kAfInet ? "127.0.0.1" : "::1");

    ASSERT_EQ(SockSend(client.get(), "hello", 5, 0), 5) << LastError();
    TFDSet read;
    ASSERT_TRUE(WaitReady(server.get(), &read, nullptr, nullptr, 5));
    EXPECT_TRUE(FdSetHas(server.get(), read));
    // FIONREAD reports the 5 queued bytes.
    std::uint32_t available = 0;
    ASSERT_EQ(Entries().ioctlsocket(server.get(), ws::kFionRead, &available), 0);
    EXPECT_EQ(available, 5U);
    char buffer[8] = {};
    // A 3-byte peek leaves the data queued, so the next read still returns all 5 bytes.
    EXPECT_EQ(SockRecv(server.get(), buffer, 3, ws::kMsgPeek), 3);
    EXPECT_EQ(SockRecv(server.get(), buffer, sizeof buffer, 0), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    client.Close();
    EXPECT_EQ(SockRecv(server.get(), buffer, sizeof buffer, 0), 0);  // orderly close
  }
}

// WSAPoll tells an orderly close (hang-up alone) from a reset (hang-up and error).
TEST_F(SocketBindingTest, PollTellsAResetFromAnOrderlyClose) {
  // The test needs WSAPoll in the table. The first poll, with no data sent yet, reports only write
  // readiness.
  ASSERT_NE(Entries().WSAPoll, nullptr);
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "orderly close");
    Socket listener(ws::kAfInet, ws::kSockStream, ws::kIpProtoTcp);
    const TVarSin at = Listen(listener, ws::kAfInet);
    Socket client(ws::kAfInet, ws::kSockStream, ws::kIpProtoTcp);
    ASSERT_EQ(SockConnect(client.get(), at), 0) << LastError();
    TVarSin from;
    Socket server(SockAccept(listener.get(), from));
    TPollFd polled{client.get(), static_cast<std::int16_t>(ws::kPollRdNorm | ws::kPollWrNorm), 0};
    ASSERT_EQ(Entries().WSAPoll(&polled, 1, 1000), 1);
    EXPECT_EQ(polled.revents, ws::kPollWrNorm);
    if (reset) {
      // Linger on with a time of 0 makes the close reset the connection instead of closing it in
      // order.
      const TLinger abort_at_once{1, 0};
      Entries().setsockopt(server.get(), ws::kSolSocket, ws::kSoLinger,
                           reinterpret_cast<const char*>(&abort_at_once), sizeof abort_at_once);
    }
    server.Close();
    polled = {client.get(), ws::kPollRdNorm, 0};
    // Polls up to 100 times, waiting up to 50 ms each time, until the hang-up bit shows.
    for (int i = 0; i < 100 && (polled.revents & ws::kPollHup) == 0; ++i) {
      polled.revents = 0;
      ASSERT_GE(Entries().WSAPoll(&polled, 1, 50), 0) << LastError();
    }
    EXPECT_NE(polled.revents & ws::kPollHup, 0);
    // The error bit must be set for the reset and only for it.
    EXPECT_EQ((polled.revents & ws::kPollErr) != 0, reset);
  }
}

TEST_F(SocketBindingTest, ErrorsAreWinsockNumbers) {
  for (int family : {ws::kAfInet, ws::kAfInet6}) {
    SCOPED_TRACE(family);
    // A connect to a bound port with no listener is refused, and binding a second socket to the
    // listener's address fails as already in use.
    const TVarSin closed = ClosedPort(family);
    Socket client(family, ws::kSockStream, ws::kIpProtoTcp);
    EXPECT_EQ(SockConnect(client.get(), closed), ws::kSocketError);
    EXPECT_EQ(LastError(), ws::kWsaEConnRefused);

    Socket listener(family, ws::kSockStream, ws::kIpProtoTcp);
    const TVarSin taken = Listen(listener, family);
    Socket second(family, ws::kSockStream, ws::kIpProtoTcp);
    EXPECT_EQ(SockBind(second.get(), taken), ws::kSocketError);
    EXPECT_EQ(LastError(), ws::kWsaEAddrInUse);
  }
  // A handle value that is not a socket, and an option number the table does not know, each fail
  // with their own Winsock code.
  EXPECT_EQ(Entries().closesocket(0x7FFFFF00), ws::kSocketError);
  EXPECT_EQ(LastError(), ws::kWsaENotSock);
  int value = 0;
  int length = sizeof value;
  Socket s(ws::kAfInet, ws::kSockStream, ws::kIpProtoTcp);
  EXPECT_EQ(Entries().getsockopt(s.get(), ws::kSolSocket, 0x7777, reinterpret_cast<char*>(&value),
                                 &length),
            ws::kSocketError);
  EXPECT_EQ(LastError(), ws::kWsaENoProtoOpt);
}

TEST_F(SocketBindingTest, NonBlockingConnectWouldBlockThenReportsItsOutcome) {
  Socket listener(ws::kAfInet, ws::kSockStream, ws::kIpProtoTcp);
  const TVarSin open = Listen(listener, ws::kAfInet);
  // FIONBIO with 1 makes the socket non-blocking. On loopback the connect may finish at once, so
  // would-block is checked only when it does not.
  Socket good(ws::kAfInet, ws::kSockStream, ws::kIpProtoTcp);
  std::uint32_t on = 1;
  ASSERT_EQ(Entries().ioctlsocket(good.get(), ws::kFionBio, &on), 0);
  const int result = SockConnect(good.get(), open);
  if (result != 0) {
    EXPECT_EQ(LastError(), ws::kWsaEWouldBlock);
  }
  // A finished connect shows as writable and not in the exception set, with no pending error.
  TFDSet write, except;
  ASSERT_TRUE(WaitReady(good.get(), nullptr, &write, &except, 5));
  EXPECT_TRUE(FdSetHas(good.get(), write));
  EXPECT_FALSE(FdSetHas(good.get(), except));
  EXPECT_EQ(PendingError(good.get()), 0);

  Socket bad(ws::kAfInet, ws::kSockStream, ws::kIpProtoTcp);
  ASSERT_EQ(Entries().ioctlsocket(bad.get(), ws::kFionBio, &on), 0);
  // A refused non-blocking connect may fail at once or report would-block. In the later case it
  // shows in the exception set, and SO_ERROR holds the refusal.
  ASSERT_EQ(SockConnect(bad.get(), ClosedPort(ws::kAfInet)), ws::kSocketError);
  const int error = LastError();
  ASSERT_TRUE(error == ws::kWsaEWouldBlock || error == ws::kWsaEConnRefused) << error;
  if (error == ws::kWsaEWouldBlock) {
    ASSERT_TRUE(WaitReady(bad.get(), nullptr, &write, &except, 5));
    EXPECT_TRUE(FdSetHas(bad.get(), except));
    EXPECT_FALSE(FdSetHas(bad.get(), write));
    EXPECT_EQ(PendingError(bad.get()), ws::kWsaEConnRefused);
  }
}

// select on an empty set fails with WSAEINVAL, even with a zero timeout.
TEST_F(SocketBindingTest, SelectRejectsEmptySetsAndTimesOut) {
  TFDSet read;
  FdSetZero(read);
  const TTimeVal zero{0, 0};
  EXPECT_EQ(Entries().select(0, &read, nullptr, nullptr, &zero), ws::kSocketError);
  EXPECT_EQ(LastError(), ws::kWsaEInval);

  Socket listener(ws::kAfInet, ws::kSockStream, ws::kIpProtoTcp);
  Listen(listener, ws::kAfInet);
  FdSetAdd(listener.get(), read);
  // This is 50 ms given as seconds and microseconds. With no pending connection, select times out
  // with 0 after at least 40 ms and empties the set.
  const TTimeVal short_wait{0, 50000};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Entries().select(0, &read, nullptr, nullptr, &short_wait), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
  EXPECT_EQ(read.fd_count, 0U);
}

TEST_F(SocketBindingTest, OptionValuesUseWinsockFormats) {
  Socket s(ws::kAfInet, ws::kSockStream, ws::kIpProtoTcp);
  // The receive timeout is a 32-bit millisecond count, read back with length 4 rather than as a
  // timeval.
  const std::uint32_t timeout_ms = 1500;
  ASSERT_EQ(Entries().setsockopt(s.get(), ws::kSolSocket, ws::kSoRcvTimeo,
                                 reinterpret_cast<const char*>(&timeout_ms), sizeof timeout_ms),
            0)
      << LastError();
  std::uint32_t read_back = 0;
  int length = sizeof read_back;
  ASSERT_EQ(Entries().getsockopt(s.get(), ws::kSolSocket, ws::kSoRcvTimeo,
                                 reinterpret_cast<char*>(&read_back), &length),
            0);
  EXPECT_EQ(read_back, timeout_ms);
  EXPECT_EQ(length, 4);

  // The linger value is read back field by field.
  const TLinger linger{1, 7};
  ASSERT_EQ(Entries().setsockopt(s.get(), ws::kSolSocket, ws::kSoLinger,
                                 reinterpret_cast<const char*>(&linger), sizeof linger),
            0)
      << LastError();
  TLinger linger_back{};
  length = sizeof linger_back;
  ASSERT_EQ(Entries().getsockopt(s.get(), ws::kSolSocket, ws::kSoLinger,
                                 reinterpret_cast<char*>(&linger_back), &length),
            0);
  EXPECT_EQ(linger_back.l_onoff, 1);
  EXPECT_EQ(linger_back.l_linger, 7);

  // TCP no-delay is set at the TCP protocol level and read back as nonzero. SO_TYPE of the handle
  // then reads as the stream type.
  const int on = 1;
  ASSERT_EQ(Entries().setsockopt(s.get(), ws::kIpProtoTcp, ws::kTcpNoDelay,
                                 reinterpret_cast<const char*>(&on), sizeof on),
            0);
  int value = 0;
  length = sizeof value;
  ASSERT_EQ(Entries().getsockopt(s.get(), ws::kIpProtoTcp, ws::kTcpNoDelay,
                                 reinterpret_cast<char*>(&value), &length),
            0);
  EXPECT_NE(value, 0);
  length = sizeof value;
  ASSERT_EQ(Entries().getsockopt(s.get(), ws::kSolSocket, ws::kSoType,
                                 reinterpret_cast<char*>(&value), &length),
            0);
  EXPECT_EQ(value, ws::kSockStream);
}

// A connected pair on IPv4 loopback.
struct Connection {
  // Members are built in declaration order, so listener and client exist before the constructor
  // body listens, connects and accepts into server.
  Socket listener{ws::kAfInet, ws::kSockStream, ws::kIpProtoTcp};
  Socket client{ws::kAfInet, ws::kSockStream, ws::kIpProtoTcp};
  Socket server;

  Connection() {
    const TVarSin at = Listen(listener, ws::kAfInet);
    EXPECT_EQ(SockConnect(client.get(), at), 0) << LastError();
    TVarSin from;
    server.Reset(SockAccept(listener.get(), from));
  }
};

// Sending on a dropped or shut-down connection is an error value, never a signal.
TEST_F(SocketBindingTest, SendingOnAClosedConnectionIsAnErrorValue) {
  // The client sends 4 KiB blocks and sleeps 10 ms after each one that is accepted. It stops after
  // three failed sends or 100 tries, and each failure must be a reset or an abort.
  Connection reset;
  const TLinger abort_on_close{1, 0};  // the peer closes with a reset
  Entries().setsockopt(reset.server.get(), ws::kSolSocket, ws::kSoLinger,
                       reinterpret_cast<const char*>(&abort_on_close), sizeof abort_on_close);
  reset.server.Close();
  const std::string block(4096, 'x');
  int failures = 0;
  for (int i = 0; i < 100 && failures < 3; ++i) {
    if (SockSend(reset.client.get(), block.data(), static_cast<int>(block.size()), 0) >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    ++failures;
    const int error = LastError();
    EXPECT_TRUE(error == ws::kWsaEConnReset || error == ws::kWsaEConnAborted) << error;
  }
  EXPECT_EQ(failures, 3);

  // After the send side is shut down, a send fails with WSAESHUTDOWN.
  Connection shut;
  ASSERT_EQ(Entries().shutdown(shut.client.get(), ws::kSdSend), 0);
  EXPECT_EQ(SockSend(shut.client.get(), "x", 1, 0), ws::kSocketError);
  EXPECT_EQ(LastError(), ws::kWsaEShutdown);
}

// Both ends are bound to loopback with system-chosen ports. The received sender record must carry
// the sender's family and its bound port.
TEST_F(SocketBindingTest, DatagramsCarryTheSenderRecord) {
  for (int family : {ws::kAfInet, ws::kAfInet6}) {
    SCOPED_TRACE(family);
    Socket receiver(family, ws::kSockDgram, ws::kIpProtoUdp);
    ASSERT_EQ(SockBind(receiver.get(), Loopback(family)), 0) << LastError();
    TVarSin target;
    ASSERT_EQ(SockLocalName(receiver.get(), target), 0);
    Socket sender(family, ws::kSockDgram, ws::kIpProtoUdp);
    ASSERT_EQ(SockBind(sender.get(), Loopback(family)), 0);
    TVarSin sender_name;
    ASSERT_EQ(SockLocalName(sender.get(), sender_name), 0);

    ASSERT_EQ(SockSendTo(sender.get(), "ping", 4, 0, target), 4) << LastError();
    TFDSet read;
    ASSERT_TRUE(WaitReady(receiver.get(), &read, nullptr, nullptr, 5));
    char buffer[16];
    TVarSin from;
    ASSERT_EQ(SockRecvFrom(receiver.get(), buffer, sizeof buffer, 0, from), 4) << LastError();
    EXPECT_EQ(std::string(buffer, 4), "ping");
    EXPECT_EQ(from.AddressFamily, family);
    EXPECT_EQ(SinToPort(from), SinToPort(sender_name));
  }
}

// The error starts at -1 so the test shows that LocalHostName sets it to 0. The name must be
// non-empty with no embedded NUL.
TEST_F(SocketBindingTest, LocalHostNameIsReported) {
  int error = -1;
  const std::string name = LocalHostName(&error);
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name.find('\0'), std::string::npos);
}

}  // namespace
}  // namespace ov
