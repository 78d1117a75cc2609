// What the real TLS plug-ins share: the client handshake's preconditions (a host name to check,
// the trust to check against), the bounded byte path under them, and the failure texts that
// reach the socket's LastErrorDesc. Certificate checking cannot be switched off: the chain and
// the host name are checked on every connection, whatever VerifyCert says.
// Trust: CertCA (PEM bytes) or else CertCAFile (a PEM file) pins the CAs named there and
// replaces the system's trust; with both empty the system's trusted roots apply.
#pragma once

#include <string>
#include <string_view>

#include "net/ssl_custom.h"
#include "net/tls_transport.h"

namespace ov {

// Failure texts of the plug-ins.
inline constexpr char kCertExpired[] = "certificate expired";
inline constexpr char kCertNotYetValid[] = "certificate not yet valid";
inline constexpr char kCertNameMismatch[] = "certificate name mismatch";
inline constexpr char kCertUntrusted[] = "untrusted certificate";
inline constexpr char kHandshakeFailed[] = "TLS handshake failed: ";

// PEM text that every new plug-in takes as its CertCA: how a program pins its own CA for all its
// connections. It starts as the CA compiled in (OV_CA_CERT), empty without one; a program may
// replace it (ovfetch --cacert) before it connects.
extern std::string DefaultCertCA;

class TSSLClient : public TCustomSSL {
 public:
  explicit TSSLClient(TTCPBlockSocket* owner);

  // Handshake as the client; true when TLS is active and the peer's certificate passed.
  bool Connect() final;
  // This program only ever connects; a server side is refused.
  bool Accept() final;
  bool BiShutdown() final { return Shutdown(); }

 protected:
  // The backend's handshake and checks; records its own failure through Fail.
  virtual bool Handshake(const std::string& host, const std::string& ca_pem) = 0;

  // Records a failure (code stays the plug-in's; the socket reports 10091 with this text).
  void Fail(std::string text);
  // Records a failure of the byte path during the handshake.
  void FailTransport(TlsTransport::Status status);
  // After a read asked the network for more while `got` bytes were ready to return: true when
  // more came in; otherwise the read ends, recording a failure only when it returns nothing
  // (an end of stream without close_notify is no failure: the read just returns 0).
  bool MoreCameIn(TlsTransport::Status status, int got);

  TlsTransport& Transport() { return transport_; }

 private:
  bool ReadTrustedCAs(std::string& ca_pem);

  TlsTransport transport_;
};

// Splits "a.b.c.d" and bracketless IPv6 texts from host names: no SNI is sent for them.
bool IsIPLiteral(std::string_view host);

}  // namespace ov
