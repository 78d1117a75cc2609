// Base of the protocol clients: where to connect, from which local interface, how long to wait
// and with which credentials. The clients set their own defaults in their constructors.
//
// Time limits, all in milliseconds. Timeout bounds each single wait for the peer. On top of it:
// - ConnectTimeout bounds each connection attempt (0: the platform's own limit, which is
//   about 21 s on Windows and can be minutes elsewhere);
// - a data transfer fails with 10060 when fewer than ProgressBytes arrive in ProgressTime
//   (0 in either: no such check). This ends a peer that drips a byte just before every wait
//   would time out. Keep ProgressTime above Timeout, so that a pause the per-wait Timeout
//   allows is not taken for a stall.
// The clients add the limits of their own operations (a response head, a reply).
#pragma once

#include <cstdint>
#include <string>

namespace ov {

class TNetClient {
 public:
  TNetClient() = default;
  virtual ~TNetClient() = default;

  std::string TargetHost = "127.0.0.1";
  std::string TargetPort = "0";
  std::string IPInterface = "0.0.0.0";  // local address bound before connecting
  std::int32_t Timeout = 5000;          // milliseconds
  std::int32_t ConnectTimeout = 0;
  std::int32_t ProgressBytes = 1024;
  std::int32_t ProgressTime = 120000;
  std::string UserName;
  std::string Password;
};

}  // namespace ov
