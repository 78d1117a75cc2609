/*
 * Checks the vendor's signature over the server's manifest once, then answers file by file whether
 * a downloaded file has the SHA-256 that the accepted manifest lists. Accept has to succeed before
 * Vouches can return true. A failed Accept leaves no manifest behind, so every later Vouches
 * returns false.
 */
#include "installer/signed_payload.h"

#include <utility>

#include "crypto/ec_public_key.h"
#include "crypto/file_verdict.h"
#include "crypto/signed_manifest.h"

namespace ov {
namespace {

const std::string kNothingTaken = " Nenhum arquivo foi baixado nem executado.";

}  // namespace

SignedPayload::SignedPayload(std::string key_pem, std::string base_url)
    : key_pem_(std::move(key_pem)), base_url_(std::move(base_url)) {}

std::optional<std::string> SignedPayload::Accept(std::string_view manifest,
                                                 std::string_view signature) {
  // Cleared first, so a failed call cannot leave an earlier accepted manifest in force.
  manifest_.reset();
  // A key that does not load counts as a signature that fails: nothing is taken unchecked.
  const std::optional<crypto::EcP256PublicKey> key = crypto::EcP256PublicKey::FromPem(key_pem_);
  crypto::ManifestCheck check;
  if (key) check = crypto::VerifySignedManifest(*key, manifest, signature);
  // An oversized manifest gets the same signature message as a bad signature. Only the remaining
  // faults are reported as a format error with the offending line.
  if (!key || check.fault == crypto::ManifestFault::kBadSignature ||
      check.fault == crypto::ManifestFault::kTooLarge) {
    return "A assinatura digital da lista de arquivos do servidor (SHA256SUMS) n\u00e3o confere "
           "com a do fornecedor: os arquivos do servidor n\u00e3o correspondem aos que o "
           "fornecedor assinou." +
           kNothingTaken;
  }
  if (!check.Ok()) {
    return "A lista de arquivos assinada pelo fornecedor (SHA256SUMS) est\u00e1 em um formato "
           "inv\u00e1lido (linha " +
           std::to_string(check.line) + ")." + kNothingTaken;
  }
  manifest_ = std::move(check.manifest);
  return std::nullopt;
}

bool SignedPayload::Vouches(const std::string& url,
                            const std::optional<crypto::Sha256Digest>& digest) const {
  // A URL that does not begin with the base folder is never vouched for.
  if (!manifest_ || url.compare(0, base_url_.size(), base_url_) != 0) return false;
  // The part after the base is the manifest path. For a base of 12 characters and a URL of 20, the
  // last 8 characters are looked up.
  const std::string listed = url.substr(base_url_.size());
  // Only an exact match vouches; a missing digest or any other verdict gives false.
  return crypto::JudgeDigest(*manifest_, listed, digest) == crypto::FileVerdict::kMatches;
}

}  // namespace ov
