// The SChannel plug-in: TLS 1.2 through SSPI, every encrypted byte moved by the bounded
// transport; the server's certificate is checked by hand (schannel_cert_check.h).
#define SECURITY_WIN32
#include <windows.h>
// The security headers need the base types first.
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "net/ssl_client.h"
#include "net/ssl_platform.h"
#include "net/tls_input_buffer.h"
#include "net/unicode.h"
#include "net/win32/schannel_cert_check.h"

namespace ov {
namespace {

// Largest raw read at once: many records, so that a large read costs few system calls.
constexpr std::size_t kRawRead = 256 * 1024;
constexpr ULONG kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                ISC_REQ_USE_SUPPLIED_CREDS | ISC_REQ_MANUAL_CRED_VALIDATION;

std::string StatusText(SECURITY_STATUS status) {
  switch (status) {
    case SEC_E_ALGORITHM_MISMATCH:
      return "no protocol version or cipher in common with the server";
    case SEC_E_UNSUPPORTED_FUNCTION:
      return "protocol version not supported";
    case SEC_E_ILLEGAL_MESSAGE:
      return "illegal message from the server";
    case SEC_E_INTERNAL_ERROR:
      return "internal error of the TLS library";
    default:
      break;
  }
  char text[32];
  std::snprintf(text, sizeof text, "error 0x%08lX", static_cast<unsigned long>(status));
  return text;
}

// A token SSPI allocated, given back when it goes out of scope.
struct OutputToken {
  SecBuffer buffer{0, SECBUFFER_TOKEN, nullptr};
  SecBufferDesc desc{SECBUFFER_VERSION, 1, &buffer};
  ~OutputToken() {
    if (buffer.pvBuffer != nullptr) FreeContextBuffer(buffer.pvBuffer);
  }
};

class TSSLSChannel final : public TSSLClient {
 public:
  using TSSLClient::TSSLClient;
  ~TSSLSChannel() override { Release(); }

  std::string LibVersion() override { return "SChannel"; }
  std::string LibName() override { return "ssl_schannel"; }

  bool Shutdown() override;
  int SendBuffer(const void* Buffer, int Len) override;
  int RecvBuffer(void* Buffer, int Len) override;
  int WaitingData() override;
  std::string GetSSLVersion() override { return SSLEnabled() ? "TLSv1.2" : ""; }

 protected:
  bool Handshake(const std::string& host, const std::string& ca_pem) override;

 private:
  bool AcquireCredentials();
  // The token exchange up to an established context.
  bool Negotiate(const std::string& host);
  bool CheckSession(const std::string& host, const std::string& ca_pem);
  // Sends a token SSPI produced; true when there was none or it went out.
  bool SendToken(const SecBuffer& token);
  // Receives more raw bytes after those held in `incoming_`.
  TlsTransport::Status ReceiveRaw(bool wait);
  // Keeps the bytes SSPI did not consume (an EXTRA buffer) as the start of `incoming_`.
  void KeepExtra(const SecBuffer& extra);
  enum class Decrypted : std::uint8_t { Record, Incomplete, Failed };
  // Decrypts the next whole record held in `incoming_` where it lies; its plaintext becomes
  // `plain_`. Only called once the plaintext before it was delivered.
  Decrypted DecryptNext();
  // Moves up to `length` bytes of held plaintext to `out`; the count.
  int TakePlain(char* out, int length);
  void Release();

  CredHandle cred_{};
  CtxtHandle ctx_{};
  bool have_cred_ = false;
  bool have_ctx_ = false;
  bool peer_closed_ = false;
  SecPkgContext_StreamSizes sizes_{};
  TlsInputBuffer incoming_;  // raw bytes not yet decrypted
  // Decrypted and not yet delivered: inside `incoming_`, in front of its held bytes, where the
  // record was decrypted in place; valid until the next receive into `incoming_`.
  const char* plain_ = nullptr;
  std::size_t plain_left_ = 0;
};

bool TSSLSChannel::AcquireCredentials() {
  SCHANNEL_CRED cred{};
  cred.dwVersion = SCHANNEL_CRED_VERSION;
  cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
  cred.dwFlags =
      SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
  TimeStamp expiry{};
  const SECURITY_STATUS status =
      AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                nullptr, &cred, nullptr, nullptr, &cred_, &expiry);
  if (status != SEC_E_OK) {
    Fail(std::string(kHandshakeFailed) + StatusText(status));
    return false;
  }
  have_cred_ = true;
  return true;
}

bool TSSLSChannel::SendToken(const SecBuffer& token) {
  if (token.cbBuffer == 0 || token.pvBuffer == nullptr) return true;
  const TlsTransport::Status status =
      Transport().SendAll(static_cast<const char*>(token.pvBuffer), token.cbBuffer);
  if (status == TlsTransport::Status::Ok) return true;
  FailTransport(status);
  return false;
}

TlsTransport::Status TSSLSChannel::ReceiveRaw(bool wait) {
  std::size_t came = 0;
  const TlsTransport::Status status =
      Transport().Receive(incoming_.Space(kRawRead), kRawRead, came, wait);
  incoming_.Commit(came);
  return status;
}

void TSSLSChannel::KeepExtra(const SecBuffer& extra) {
  if (extra.BufferType == SECBUFFER_EXTRA && extra.cbBuffer > 0) {
    incoming_.Consume(incoming_.Size() - extra.cbBuffer);
  } else {
    incoming_.Clear();
  }
}

bool TSSLSChannel::Negotiate(const std::string& host) {
  // No SNI for an address: the name checked is then the address itself.
  std::wstring target = IsIPLiteral(host) ? std::wstring() : Widen(host);
  ULONG attributes = 0;
  TimeStamp expiry{};
  {
    OutputToken out;
    const SECURITY_STATUS status = InitializeSecurityContextW(
        &cred_, nullptr, target.empty() ? nullptr : target.data(), kContextFlags, 0, 0, nullptr, 0,
        &ctx_, &out.desc, &attributes, &expiry);
    if (status != SEC_I_CONTINUE_NEEDED) {
      Fail(std::string(kHandshakeFailed) + StatusText(status));
      return false;
    }
    have_ctx_ = true;
    if (!SendToken(out.buffer)) return false;
  }
  incoming_.Clear();
  bool need_more = true;
  for (;;) {
    if (need_more) {
      const TlsTransport::Status got = ReceiveRaw(true);
      if (got != TlsTransport::Status::Ok) {
        FailTransport(got);
        return false;
      }
    }
    SecBuffer in[2] = {{static_cast<ULONG>(incoming_.Size()), SECBUFFER_TOKEN, incoming_.Data()},
                       {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc in_desc{SECBUFFER_VERSION, 2, in};
    OutputToken out;
    const SECURITY_STATUS status =
        InitializeSecurityContextW(&cred_, &ctx_, nullptr, kContextFlags, 0, 0, &in_desc, 0,
                                   nullptr, &out.desc, &attributes, &expiry);
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      need_more = true;
      continue;
    }
    if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
      Fail(std::string(kHandshakeFailed) + StatusText(status));
      return false;
    }
    if (!SendToken(out.buffer)) return false;
    KeepExtra(in[1]);
    if (status == SEC_E_OK) return true;
    need_more = incoming_.Empty();
  }
}

bool TSSLSChannel::CheckSession(const std::string& host, const std::string& ca_pem) {
  SecPkgContext_ConnectionInfo info{};
  if (QueryContextAttributesW(&ctx_, SECPKG_ATTR_CONNECTION_INFO, &info) != SEC_E_OK ||
      (info.dwProtocol & (SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT)) == 0) {
    Fail(std::string(kHandshakeFailed) + "protocol older than TLS 1.2");
    return false;
  }
  PCCERT_CONTEXT cert = nullptr;
  if (QueryContextAttributesW(&ctx_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert) != SEC_E_OK) {
    cert = nullptr;
  }
  std::string failure = CheckServerCertificate(cert, host, ca_pem);
  if (cert != nullptr) CertFreeCertificateContext(cert);
  if (!failure.empty()) {
    Fail(std::move(failure));
    return false;
  }
  if (QueryContextAttributesW(&ctx_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) {
    Fail(std::string(kHandshakeFailed) + "no record sizes");
    return false;
  }
  return true;
}

bool TSSLSChannel::Handshake(const std::string& host, const std::string& ca_pem) {
  Release();
  const bool ok = AcquireCredentials() && Negotiate(host) && CheckSession(host, ca_pem);
  if (!ok) Release();
  return ok;
}

TSSLSChannel::Decrypted TSSLSChannel::DecryptNext() {
  if (incoming_.Empty()) return Decrypted::Incomplete;
  SecBuffer buffers[4] = {{static_cast<ULONG>(incoming_.Size()), SECBUFFER_DATA, incoming_.Data()},
                          {0, SECBUFFER_EMPTY, nullptr},
                          {0, SECBUFFER_EMPTY, nullptr},
                          {0, SECBUFFER_EMPTY, nullptr}};
  SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
  const SECURITY_STATUS status = DecryptMessage(&ctx_, &desc, 0, nullptr);
  if (status == SEC_E_INCOMPLETE_MESSAGE) return Decrypted::Incomplete;
  if (status != SEC_E_OK && status != SEC_I_CONTEXT_EXPIRED) {
    Fail("TLS receive failed: " + StatusText(status));
    return Decrypted::Failed;
  }
  std::size_t rest = 0;  // the records after this one
  for (const SecBuffer& buffer : buffers) {
    if (buffer.BufferType == SECBUFFER_DATA) {
      plain_ = static_cast<const char*>(buffer.pvBuffer);
      plain_left_ = buffer.cbBuffer;
    }
    if (buffer.BufferType == SECBUFFER_EXTRA) rest = buffer.cbBuffer;
  }
  incoming_.Consume(incoming_.Size() - rest);
  if (status == SEC_I_CONTEXT_EXPIRED) peer_closed_ = true;  // the peer's close_notify
  return Decrypted::Record;
}

int TSSLSChannel::TakePlain(char* out, int length) {
  const std::size_t take = std::min(plain_left_, static_cast<std::size_t>(length));
  if (take == 0) return 0;
  std::memcpy(out, plain_, take);
  plain_ += take;
  plain_left_ -= take;
  return static_cast<int>(take);
}

int TSSLSChannel::RecvBuffer(void* Buffer, int Len) {
  SetLastError(0, {});
  if (!have_ctx_ || Len <= 0) return 0;
  auto* out = static_cast<char*>(Buffer);
  int got = 0;
  Transport().StartOperation();
  for (;;) {
    got += TakePlain(out + got, Len - got);
    if (got == Len || peer_closed_) break;
    const Decrypted next = DecryptNext();
    if (next == Decrypted::Failed) break;
    if (next == Decrypted::Record) continue;
    // No whole record held: more from the network, waiting for it only while nothing came yet.
    if (!MoreCameIn(ReceiveRaw(got == 0), got)) break;
  }
  return got;
}

int TSSLSChannel::WaitingData() {
  if (plain_left_ > 0) return static_cast<int>(std::min<std::size_t>(plain_left_, 65536));
  // Records already taken off the socket count too: they hold at most this much plaintext.
  return static_cast<int>(std::min<std::size_t>(incoming_.Size(), 65536));
}

int TSSLSChannel::SendBuffer(const void* Buffer, int Len) {
  SetLastError(0, {});
  if (!have_ctx_ || Len < 0) return -1;
  const auto* data = static_cast<const char*>(Buffer);
  std::string record;
  int sent = 0;
  Transport().StartOperation();
  while (sent < Len) {
    const ULONG piece = std::min<ULONG>(static_cast<ULONG>(Len - sent), sizes_.cbMaximumMessage);
    record.assign(sizes_.cbHeader + piece + sizes_.cbTrailer, '\0');
    std::memcpy(record.data() + sizes_.cbHeader, data + sent, piece);
    SecBuffer buffers[4] = {
        {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
        {piece, SECBUFFER_DATA, record.data() + sizes_.cbHeader},
        {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + piece},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    const SECURITY_STATUS status = EncryptMessage(&ctx_, 0, &desc, 0);
    if (status != SEC_E_OK) {
      Fail("TLS send failed: " + StatusText(status));
      return -1;
    }
    const std::size_t length = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
    const TlsTransport::Status result = Transport().SendAll(record.data(), length);
    if (result != TlsTransport::Status::Ok) {
      Fail(std::string("TLS send failed: ") + TlsTransport::Describe(result));
      return -1;
    }
    sent += static_cast<int>(piece);
  }
  return sent;
}

bool TSSLSChannel::Shutdown() {
  if (have_ctx_ && SSLEnabled()) {
    // Our close_notify; the peer's is not waited for.
    DWORD type = SCHANNEL_SHUTDOWN;
    SecBuffer control{sizeof type, SECBUFFER_TOKEN, &type};
    SecBufferDesc control_desc{SECBUFFER_VERSION, 1, &control};
    if (ApplyControlToken(&ctx_, &control_desc) == SEC_E_OK) {
      OutputToken out;
      ULONG attributes = 0;
      TimeStamp expiry{};
      const SECURITY_STATUS status =
          InitializeSecurityContextW(&cred_, &ctx_, nullptr, kContextFlags, 0, 0, nullptr, 0,
                                     nullptr, &out.desc, &attributes, &expiry);
      Transport().StartOperation();
      // A peer that already left cannot take it; that is no failure of the close.
      if ((status == SEC_E_OK || status == SEC_I_CONTEXT_EXPIRED) && out.buffer.cbBuffer > 0) {
        Transport().SendAll(static_cast<const char*>(out.buffer.pvBuffer), out.buffer.cbBuffer);
      }
    }
  }
  Release();
  return true;
}

void TSSLSChannel::Release() {
  if (have_ctx_) DeleteSecurityContext(&ctx_);
  if (have_cred_) FreeCredentialsHandle(&cred_);
  have_ctx_ = false;
  have_cred_ = false;
  peer_closed_ = false;
  incoming_.Clear();
  plain_ = nullptr;
  plain_left_ = 0;
  SetSSLEnabled(false);
}

}  // namespace

std::unique_ptr<TCustomSSL> CreatePlatformSSL(TTCPBlockSocket* owner) {
  return std::make_unique<TSSLSChannel>(owner);
}

}  // namespace ov
