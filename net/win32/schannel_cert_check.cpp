/*
 * Checks a server certificate with CryptoAPI in three steps. It builds a chain for server
 * authentication, runs the SSL policy against the host name, and then requires the chain's own
 * trust status to be free of errors. With a non-empty ca_pem, PinnedRoots loads those certificates
 * into a memory store, and a chain engine is created with that store as its exclusive root, so
 * only they can end a trusted chain. Otherwise a null engine selects the default engine. Store,
 * Engine and Chain free their handles on every return path, and each failure maps to a shared
 * failure text.
 */
#include "net/win32/schannel_cert_check.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "net/ssl_client.h"
#include "net/unicode.h"

namespace ov {
namespace {

// The chain-engine settings as Windows 7 laid them out (48 bytes in a 32-bit process), the
// first layout with an exclusive root store; this build's headers describe the older one, and
// Wine refuses the larger later one.
struct ChainEngineConfigWin7 {
  DWORD cbSize;
  HCERTSTORE hRestrictedRoot;
  HCERTSTORE hRestrictedTrust;
  HCERTSTORE hRestrictedOther;
  DWORD cAdditionalStore;
  HCERTSTORE* rghAdditionalStore;
  DWORD dwFlags;
  DWORD dwUrlRetrievalTimeout;
  DWORD MaximumCachedCertificates;
  DWORD CycleDetectionModulus;
  HCERTSTORE hExclusiveRoot;
  HCERTSTORE hExclusiveTrustedPeople;
};
// Only checked in 32-bit builds, where the twelve 4-byte fields add up to exactly 48; 8-byte
// pointers and padding change the size elsewhere.
static_assert(sizeof(void*) != 4 || sizeof(ChainEngineConfigWin7) == 48);

struct StoreClose {
  void operator()(void* store) const { CertCloseStore(store, 0); }
};
using Store = std::unique_ptr<void, StoreClose>;

struct EngineFree {
  void operator()(void* engine) const {
    CertFreeCertificateChainEngine(static_cast<HCERTCHAINENGINE>(engine));
  }
};
using Engine = std::unique_ptr<void, EngineFree>;

struct ChainFree {
  void operator()(PCCERT_CHAIN_CONTEXT chain) const { CertFreeCertificateChain(chain); }
};
using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree>;

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// A memory store with every certificate of the PEM text; null when none could be read.
Store PinnedRoots(const std::string& pem) {
  // A new, empty store held only in memory; the pinned roots never touch a system store.
  Store store(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
  if (!store) return nullptr;
  static constexpr char kBegin[] = "-----BEGIN CERTIFICATE-----";
  static constexpr char kEnd[] = "-----END CERTIFICATE-----";
  int added = 0;
  // Setting at = end makes the next search start after the marker just found. A BEGIN with no END
  // after it stops the scan.
  for (std::size_t at = pem.find(kBegin); at != std::string::npos; at = pem.find(kBegin, at)) {
    const std::size_t end = pem.find(kEnd, at);
    if (end == std::string::npos) break;
    // The block runs from BEGIN through the last character of the END marker; sizeof kEnd - 1
    // leaves out the terminating NUL.
    const std::string block = pem.substr(at, end + sizeof kEnd - 1 - at);
    at = end;
    DWORD size = 0;
    // This first call passes a null buffer and only learns the decoded size.
    if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                              CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
      // A block that does not decode is skipped and does not fail the whole text.
      continue;
    }
    std::vector<BYTE> der(size);
    if (CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                             CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr) &&
        CertAddEncodedCertificateToStore(store.get(), kEncoding, der.data(), size,
                                         CERT_STORE_ADD_ALWAYS, nullptr)) {
      ++added;
    }
  }
  // With nothing added the result is null, so the caller reports no usable CA rather than checking
  // against an empty root set.
  return added > 0 ? std::move(store) : nullptr;
}

std::string Hex(DWORD code) {
  char text[16];
  // The code is zero-padded to eight uppercase digits; 255 gives 0x000000FF.
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

std::string TimeFailure(PCCERT_CONTEXT cert) {
  // A negative result means the current time lies before the validity start.
  return CertVerifyTimeValidity(nullptr, cert->pCertInfo) < 0 ? kCertNotYetValid : kCertExpired;
}

// The failure a policy error stands for.
std::string PolicyFailure(DWORD error, PCCERT_CONTEXT cert) {
  // Errors that plainly mean an untrusted issuer give the bare text; any other code gets its hex
  // value appended so it can still be told apart.
  switch (static_cast<HRESULT>(error)) {
    case CERT_E_EXPIRED:
      return TimeFailure(cert);
    case CERT_E_CN_NO_MATCH:
      return kCertNameMismatch;
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_UNTRUSTEDCA:
    case CERT_E_CHAINING:
      return kCertUntrusted;
    default:
      break;
  }
  return std::string(kCertUntrusted) + " (" + Hex(error) + ")";
}

// The failure an error in the chain's trust status stands for.
std::string ChainFailure(DWORD status, PCCERT_CONTEXT cert) {
  // Time is tested first, so a certificate that is both expired and untrusted reports the time
  // failure.
  if (status & CERT_TRUST_IS_NOT_TIME_VALID) return TimeFailure(cert);
  if (status & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN)) return kCertUntrusted;
  return std::string(kCertUntrusted) + " (chain status " + Hex(status) + ")";
}

Chain BuildChain(HCERTCHAINENGINE engine, PCCERT_CONTEXT cert) {
  // The usage list takes non-const char pointers, so the identifier is copied into a writable
  // static array.
  static char server_auth[] = szOID_PKIX_KP_SERVER_AUTH;
  char* usages[] = {server_auth};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  // With a single identifier, OR and AND matching require the same thing.
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  // The server's own store holds the intermediate certificates it sent.
  if (!CertGetCertificateChain(engine, cert, nullptr, cert->hCertStore, &para, 0, nullptr,
                               &chain)) {
    // A chain that cannot be built at all is reported as untrusted by the caller.
    return nullptr;
  }
  return Chain(chain);
}

DWORD SslPolicyError(PCCERT_CHAIN_CONTEXT chain, const std::string& host) {
  // The wide name must outlive the policy call, because ssl only points into it.
  std::wstring name = Widen(host);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = name.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status)) {
    // A failure of the call itself is returned as a policy error, which PolicyFailure reports with
    // its hex code.
    return static_cast<DWORD>(TRUST_E_FAIL);
  }
  return status.dwError;
}

}  // namespace

std::string CheckServerCertificate(PCCERT_CONTEXT cert, const std::string& host,
                                   const std::string& ca_pem) {
  // A null certificate comes from the caller when the context returned none.
  if (cert == nullptr) return std::string(kHandshakeFailed) + "the server sent no certificate";
  Store roots;
  Engine engine;
  if (!ca_pem.empty()) {
    roots = PinnedRoots(ca_pem);
    if (!roots) return std::string(kHandshakeFailed) + "no usable CA certificate";
    // Every field except cbSize and hExclusiveRoot stays zero. cbSize tells the API which layout
    // it received.
    ChainEngineConfigWin7 config{};
    config.cbSize = sizeof config;
    config.hExclusiveRoot = roots.get();
    HCERTCHAINENGINE made = nullptr;
    if (!CertCreateCertificateChainEngine(reinterpret_cast<CERT_CHAIN_ENGINE_CONFIG*>(&config),
                                          &made)) {
      return std::string(kHandshakeFailed) + "cannot pin the CA (" + Hex(GetLastError()) + ")";
    }
    // The engine is owned only once creation succeeded; on failure it stays null and nothing is
    // freed.
    engine.reset(made);
  }
  // With empty ca_pem, engine.get() is null and the default engine with the system's roots builds
  // the chain.
  const Chain chain = BuildChain(static_cast<HCERTCHAINENGINE>(engine.get()), cert);
  if (!chain) return kCertUntrusted;
  const DWORD policy_error = SslPolicyError(chain.get(), host);
  // Policy errors are reported before the chain status, so a host-name mismatch or an expiry takes
  // precedence over status flags.
  if (policy_error != 0) return PolicyFailure(policy_error, cert);
  const DWORD status = chain->TrustStatus.dwErrorStatus;
  // Any status flag fails the check, including ones that the policy step let pass.
  if (status != CERT_TRUST_NO_ERROR) return ChainFailure(status, cert);
  return {};
}

}  // namespace ov
