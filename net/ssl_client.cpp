/*
 * Runs the client side of TLS for a socket's plug-in. Connect checks that the socket is open and
 * has a host name, gathers the trusted CA text, starts the transport's operation and hands both to
 * the backend's Handshake, marking TLS active only when that succeeds. Every failure goes through
 * Fail with the plug-in's own code, so the socket can show the text.
 */
#include "net/ssl_client.h"

#include <utility>

#include "net/ip_text.h"
#include "net/stream.h"
#include "net/tcp_block_socket.h"
#include "ov/build_config.h"

namespace ov {

std::string DefaultCertCA = build_config::kCaCertPem;

namespace {
// The plug-ins' own error number; the socket turns any failure into 10091.
constexpr std::int32_t kPluginFailure = -1;
}  // namespace

TSSLClient::TSSLClient(TTCPBlockSocket* owner) : TCustomSSL(owner), transport_(owner) {
  CertCA = DefaultCertCA;
}

bool IsIPLiteral(std::string_view host) { return IsIP4Text(host) || IsIP6Text(host); }

bool TSSLClient::Connect() {
  SetLastError(0, {});
  // Nothing is recorded as active here, so the socket keeps sending plain bytes after this
  // refusal.
  if (Owner() == nullptr || Owner()->Socket() == ws::kInvalidSocket) {
    Fail(std::string(kHandshakeFailed) + "not connected");
    return false;
  }
  // A second Connect on an active session returns at once, with the error already cleared, and
  // does no new handshake.
  if (SSLEnabled()) return true;
  // SNIHost wins; otherwise the socket's remote address is used, which through a proxy is the
  // target the socket reports rather than the proxy.
  const std::string host = SNIHost.empty() ? Owner()->GetRemoteSinIP() : SNIHost;
  if (host.empty()) {
    Fail(std::string(kHandshakeFailed) + "no host name to check the certificate against");
    return false;
  }
  std::string ca_pem;
  if (!ReadTrustedCAs(ca_pem)) return false;
  // Runs only after every precondition passed, so a refused Connect leaves the transport as it
  // was.
  Transport().StartOperation();
  if (!Handshake(host, ca_pem)) return false;
  SetSSLEnabled(true);
  return true;
}

bool TSSLClient::Accept() {
  Fail(std::string(kHandshakeFailed) + "server side not supported");
  return false;
}

bool TSSLClient::ReadTrustedCAs(std::string& ca_pem) {
  ca_pem = CertCA;
  // A non-empty CertCA is used and the file is ignored; with both empty, ca_pem stays empty for
  // Handshake.
  if (!ca_pem.empty() || CertCAFile().empty()) return true;
  // A bundle of every public CA is about 200 KiB; anything far larger is no CA file.
  constexpr std::int64_t kMaxCaFileBytes = 4 << 20;
  const auto file = FileStream::Open(CertCAFile(), FileStream::Mode::OpenRead, nullptr);
  // A missing or oversized file leaves ca_pem empty, because CertCA was empty to get here, so the
  // marker check below fails.
  if (file && file->Size() <= kMaxCaFileBytes) {
    ca_pem = ReadBytesFromStream(*file, static_cast<std::size_t>(file->Size()));
  }
  // Any readable file without at least one PEM certificate marker is refused, not passed on as
  // empty trust.
  if (ca_pem.find("-----BEGIN CERTIFICATE-----") != std::string::npos) return true;
  Fail(std::string(kHandshakeFailed) + "cannot read the CA file " + CertCAFile());
  return false;
}

void TSSLClient::Fail(std::string text) { SetLastError(kPluginFailure, std::move(text)); }

bool TSSLClient::MoreCameIn(TlsTransport::Status status, int got) {
  if (status == TlsTransport::Status::Ok) return true;
  // With status not Ok: got 5 ends the read quietly so the 5 bytes are returned; got 0 with Closed
  // also returns false without a failure; got 0 with any other status records one.
  if (got == 0 && status != TlsTransport::Status::Closed) {
    Fail(std::string("TLS receive failed: ") + TlsTransport::Describe(status));
  }
  return false;
}

void TSSLClient::FailTransport(TlsTransport::Status status) {
  Fail(std::string(kHandshakeFailed) + TlsTransport::Describe(status));
}

}  // namespace ov
