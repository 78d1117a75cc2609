/*
 * Holds the settings and the error state of a TLS plug-in, and fails every operation. Each
 * operation records code -1 with one fixed text, and each getter returns an empty or neutral
 * value, so a socket built with this class never turns TLS on. DefaultSSLPlugin points at the
 * platform's factory, which new sockets use.
 */
#include "net/ssl_custom.h"

#include <utility>

#include "net/ssl_platform.h"

namespace ov {

TSSLClass DefaultSSLPlugin = &CreatePlatformSSL;

TCustomSSL::TCustomSSL(TTCPBlockSocket* owner) : owner_(owner) {}

TCustomSSL::~TCustomSSL() = default;

// Only settings are copied; OnVerifyCert, the SSH channel fields, the owner, the active flag and
// the last error keep this object's values.
void TCustomSSL::Assign(const TCustomSSL& value) {
  Username = value.Username;
  Password = value.Password;
  VerifyCert = value.VerifyCert;
  SSLType = value.SSLType;
  KeyPassword = value.KeyPassword;
  Ciphers = value.Ciphers;
  CertificateFile = value.CertificateFile;
  PrivateKeyFile = value.PrivateKeyFile;
  // Goes through the virtual setter so that a plug-in overriding it sees the new path.
  SetCertCAFile(value.CertCAFile());
  CertCA = value.CertCA;
  TrustCertificate = value.TrustCertificate;
  TrustCertificateFile = value.TrustCertificateFile;
  Certificate = value.Certificate;
  PrivateKey = value.PrivateKey;
  PFX = value.PFX;
  PFXfile = value.PFXfile;
  CertComplianceLevel = value.CertComplianceLevel;
  SNIHost = value.SNIHost;
}

void TCustomSSL::SetCertCAFile(const std::string& value) { cert_ca_file_ = value; }

bool TCustomSSL::PluginReserved() { return false; }

std::string TCustomSSL::LibVersion() { return {}; }
std::string TCustomSSL::LibName() { return {}; }

// Each operation below ends the same way: the error is set to -1 with the not-compiled text and a
// failure value is returned.
bool TCustomSSL::Connect() {
  FailNotSupported();
  return false;
}

bool TCustomSSL::Accept() {
  FailNotSupported();
  return false;
}

bool TCustomSSL::Shutdown() {
  FailNotSupported();
  return false;
}

bool TCustomSSL::BiShutdown() {
  FailNotSupported();
  return false;
}

int TCustomSSL::SendBuffer(const void*, int) {
  FailNotSupported();
  return -1;
}

int TCustomSSL::RecvBuffer(void*, int) {
  FailNotSupported();
  return -1;
}

// Returns 0 rather than -1: it is a count of waiting bytes, and none are waiting.
int TCustomSSL::WaitingData() {
  FailNotSupported();
  return 0;
}

std::string TCustomSSL::GetSSLVersion() { return {}; }
std::string TCustomSSL::GetPeerSubject() { return {}; }
int TCustomSSL::GetPeerSerialNo() { return -1; }
std::string TCustomSSL::GetPeerIssuer() { return {}; }
std::string TCustomSSL::GetPeerName() { return {}; }
std::uint32_t TCustomSSL::GetPeerNameHash() { return 0; }
std::string TCustomSSL::GetPeerFingerprint() { return {}; }
std::string TCustomSSL::GetCertInfo() { return {}; }
std::string TCustomSSL::GetCipherName() { return {}; }
int TCustomSSL::GetCipherBits() { return 0; }
int TCustomSSL::GetCipherAlgBits() { return 0; }
// Returns 1 regardless of the VerifyCert field.
int TCustomSSL::GetVerifyCert() { return 1; }

void TCustomSSL::FailNotSupported() { SetLastError(-1, "SSL/TLS support is not compiled!"); }

// Both fields are overwritten together; code 0 with an empty text is how a new operation clears
// the previous error.
void TCustomSSL::SetLastError(std::int32_t code, std::string text) {
  last_error_ = code;
  last_error_desc_ = std::move(text);
}

}  // namespace ov
