// The OpenSSL plug-in: TLS 1.2 or later through memory BIOs, so that every encrypted byte moves
// through the bounded transport; OpenSSL checks the chain and the host name (or IP address).
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>

#include "net/ssl_client.h"
#include "net/ssl_platform.h"

namespace ov {
namespace {

struct SslCtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// Largest raw read at once: many records, so that a large read costs few system calls.
constexpr std::size_t kRawRead = 256 * 1024;

// The failure text of a rejected certificate.
std::string VerifyFailureText(long result) {
  switch (result) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return kCertExpired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return kCertNotYetValid;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return kCertNameMismatch;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return kCertUntrusted;
    default:
      break;
  }
  return std::string(kCertUntrusted) + " (" + X509_verify_cert_error_string(result) + ")";
}

// The first queued OpenSSL error as a reason; the queue is emptied.
std::string TakeErrorReason() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
  return reason != nullptr ? reason : "protocol error";
}

class TSSLOpenSSL final : public TSSLClient {
 public:
  using TSSLClient::TSSLClient;
  ~TSSLOpenSSL() override { Release(); }

  std::string LibVersion() override { return OpenSSL_version(OPENSSL_VERSION); }
  std::string LibName() override { return "ssl_openssl"; }

  bool Shutdown() override;
  int SendBuffer(const void* Buffer, int Len) override;
  int RecvBuffer(void* Buffer, int Len) override;
  int WaitingData() override;

  std::string GetSSLVersion() override { return ssl_ ? SSL_get_version(ssl_.get()) : ""; }
  std::string GetCipherName() override;
  std::string GetPeerSubject() override;
  std::string GetPeerIssuer() override;
  int GetVerifyCert() override {
    return ssl_ ? static_cast<int>(SSL_get_verify_result(ssl_.get())) : 1;
  }

 protected:
  bool Handshake(const std::string& host, const std::string& ca_pem) override;

 private:
  bool Prepare(const std::string& host, const std::string& ca_pem);
  bool LoadTrust(const std::string& ca_pem);
  // Sends what OpenSSL has written to the outgoing BIO.
  TlsTransport::Status Flush();
  // Moves raw bytes from the socket into the incoming BIO; without `wait` only those there.
  TlsTransport::Status Fill(bool wait = true);
  void ReportHandshakeFailure();
  std::string PeerName(X509_NAME* (*field)(const X509*));
  void Release();

  std::unique_ptr<SSL_CTX, SslCtxFree> ctx_;
  std::unique_ptr<SSL, SslFree> ssl_;
  BIO* incoming_ = nullptr;  // owned by ssl_
  BIO* outgoing_ = nullptr;  // owned by ssl_
  std::string raw_;
};

bool TSSLOpenSSL::LoadTrust(const std::string& ca_pem) {
  if (ca_pem.empty()) return SSL_CTX_set_default_verify_paths(ctx_.get()) == 1;
  // A pinned CA replaces the system's trust: only the certificates given here are roots.
  X509_STORE* store = X509_STORE_new();
  SSL_CTX_set_cert_store(ctx_.get(), store);
  BIO* pem = BIO_new_mem_buf(ca_pem.data(), static_cast<int>(ca_pem.size()));
  int loaded = 0;
  while (X509* cert = PEM_read_bio_X509(pem, nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(store, cert) == 1) ++loaded;
    X509_free(cert);
  }
  BIO_free(pem);
  ERR_clear_error();  // the end of the PEM text leaves an error queued
  return loaded > 0;
}

bool TSSLOpenSSL::Prepare(const std::string& host, const std::string& ca_pem) {
  Release();
  ctx_.reset(SSL_CTX_new(TLS_client_method()));
  if (!ctx_ || SSL_CTX_set_min_proto_version(ctx_.get(), TLS1_2_VERSION) != 1) return false;
  SSL_CTX_set_verify(ctx_.get(), SSL_VERIFY_PEER, nullptr);
  if (!LoadTrust(ca_pem)) {
    Fail(std::string(kHandshakeFailed) + "no usable CA certificate");
    return false;
  }
  ssl_.reset(SSL_new(ctx_.get()));
  if (!ssl_) return false;
  if (IsIPLiteral(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_.get()), host.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl_.get(), host.c_str());
    SSL_set1_host(ssl_.get(), host.c_str());
  }
  incoming_ = BIO_new(BIO_s_mem());
  outgoing_ = BIO_new(BIO_s_mem());
  SSL_set_bio(ssl_.get(), incoming_, outgoing_);
  SSL_set_connect_state(ssl_.get());
  return true;
}

bool TSSLOpenSSL::Handshake(const std::string& host, const std::string& ca_pem) {
  if (!Prepare(host, ca_pem)) {
    if (LastError() == 0) Fail(std::string(kHandshakeFailed) + TakeErrorReason());
    Release();
    return false;
  }
  for (;;) {
    const int r = SSL_do_handshake(ssl_.get());
    const int error = r == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl_.get(), r);
    const TlsTransport::Status flushed = Flush();
    if (r == 1 && flushed == TlsTransport::Status::Ok) return true;
    TlsTransport::Status status = flushed;
    if (flushed == TlsTransport::Status::Ok && error == SSL_ERROR_WANT_READ) status = Fill();
    if (status == TlsTransport::Status::Ok && error == SSL_ERROR_WANT_READ) continue;
    if (status == TlsTransport::Status::Ok) {
      ReportHandshakeFailure();
    } else {
      FailTransport(status);
    }
    Release();
    return false;
  }
}

void TSSLOpenSSL::ReportHandshakeFailure() {
  const long verified = SSL_get_verify_result(ssl_.get());
  if (verified != X509_V_OK) {
    ERR_clear_error();
    Fail(VerifyFailureText(verified));
  } else {
    Fail(std::string(kHandshakeFailed) + TakeErrorReason());
  }
}

TlsTransport::Status TSSLOpenSSL::Flush() {
  char* data = nullptr;
  const long pending = BIO_get_mem_data(outgoing_, &data);
  if (pending <= 0) return TlsTransport::Status::Ok;
  const TlsTransport::Status status = Transport().SendAll(data, static_cast<std::size_t>(pending));
  (void)BIO_reset(outgoing_);
  return status;
}

TlsTransport::Status TSSLOpenSSL::Fill(bool wait) {
  raw_.clear();
  const TlsTransport::Status status = Transport().Receive(raw_, kRawRead, wait);
  if (!raw_.empty()) BIO_write(incoming_, raw_.data(), static_cast<int>(raw_.size()));
  return status;
}

int TSSLOpenSSL::WaitingData() {
  if (!ssl_) return 0;
  const int plain = SSL_pending(ssl_.get());
  if (plain > 0) return plain;
  // Records already taken off the socket count too: they hold at most this much plaintext.
  return static_cast<int>(std::min<std::size_t>(BIO_ctrl_pending(incoming_), 65536));
}

int TSSLOpenSSL::RecvBuffer(void* Buffer, int Len) {
  SetLastError(0, {});
  if (!ssl_ || Len <= 0) return 0;
  auto* out = static_cast<char*>(Buffer);
  int got = 0;
  Transport().StartOperation();
  while (got < Len) {
    const int r = SSL_read(ssl_.get(), out + got, Len - got);
    if (r > 0) {
      got += r;
      continue;
    }
    const int error = SSL_get_error(ssl_.get(), r);
    if (error == SSL_ERROR_ZERO_RETURN) break;  // the peer's close_notify: a clean end
    if (error != SSL_ERROR_WANT_READ) {
      // Bytes that came already are delivered; the failure stays for the next call.
      if (got == 0) Fail("TLS receive failed: " + TakeErrorReason());
      break;
    }
    // More from the network: waiting for it only while nothing came yet.
    TlsTransport::Status status = Flush();  // answers the peer may need (key updates)
    if (status == TlsTransport::Status::Ok) status = Fill(got == 0);
    if (!MoreCameIn(status, got)) break;
  }
  return got;
}

int TSSLOpenSSL::SendBuffer(const void* Buffer, int Len) {
  SetLastError(0, {});
  if (!ssl_) return -1;
  Transport().StartOperation();
  const int r = SSL_write(ssl_.get(), Buffer, Len);
  if (r <= 0) {
    Fail("TLS send failed: " + TakeErrorReason());
    return -1;
  }
  const TlsTransport::Status status = Flush();
  if (status != TlsTransport::Status::Ok) {
    Fail(std::string("TLS send failed: ") + TlsTransport::Describe(status));
    return -1;
  }
  return r;
}

bool TSSLOpenSSL::Shutdown() {
  if (ssl_ && SSLEnabled()) {
    Transport().StartOperation();
    SSL_shutdown(ssl_.get());  // our close_notify; the peer's is not waited for
    Flush();
  }
  Release();
  return true;
}

void TSSLOpenSSL::Release() {
  ssl_.reset();
  ctx_.reset();
  incoming_ = nullptr;
  outgoing_ = nullptr;
  SetSSLEnabled(false);
  ERR_clear_error();
}

std::string TSSLOpenSSL::GetCipherName() {
  return ssl_ ? SSL_CIPHER_get_name(SSL_get_current_cipher(ssl_.get())) : "";
}

std::string TSSLOpenSSL::PeerName(X509_NAME* (*field)(const X509*)) {
  if (!ssl_) return {};
  X509* cert = SSL_get1_peer_certificate(ssl_.get());
  if (cert == nullptr) return {};
  char text[512] = {};
  X509_NAME_oneline(field(cert), text, sizeof text);
  X509_free(cert);
  return text;
}

std::string TSSLOpenSSL::GetPeerSubject() { return PeerName(&X509_get_subject_name); }
std::string TSSLOpenSSL::GetPeerIssuer() { return PeerName(&X509_get_issuer_name); }

}  // namespace

std::unique_ptr<TCustomSSL> CreatePlatformSSL(TTCPBlockSocket* owner) {
  return std::make_unique<TSSLOpenSSL>(owner);
}

}  // namespace ov
