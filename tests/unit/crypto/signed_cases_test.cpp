// The shared table of signed release folders (made at test time by make_signed_cases.sh with
// openssl and sha256sum): the platform's verifier must accept the vendor's untouched release and
// refuse every altered one for the right reason. `ovsign verify` runs over the same folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/ec_public_key.h"
#include "crypto/file_verdict.h"
#include "crypto/folder_check.h"
#include "crypto/sha256.h"
#include "crypto/signed_manifest.h"

namespace ov::crypto {
namespace {

namespace fs = std::filesystem;

// The cases live in a "signed-cases" folder under the directory named by OV_BINARY_DIR, or under
// the working directory when that variable is unset.
fs::path CasesFolder() {
  const char* build = std::getenv("OV_BINARY_DIR");
  return fs::path(build ? build : ".") / "signed-cases";
}

// Returns the file's exact bytes. An absent file records a failure and yields an empty string, so
// the caller's own check fails as well instead of the test stopping here.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // EXPECT rather than ASSERT, since gtest's fatal assertions can only be used in functions that
  // return void.
  EXPECT_TRUE(in) << "missing " << path << " (made by the signed_cases_setup test)";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads keys/<name>.pub and parses it as PEM. The result is empty whenever FromPem refuses the
// key, as the P-384, RSA and compressed-point keys below show.
std::optional<EcP256PublicKey> Key(const std::string& name) {
  return EcP256PublicKey::FromPem(ReadFile(CasesFolder() / "keys" / (name + ".pub")));
}

// Checks the folder's SHA256SUMS against its detached SHA256SUMS.sig under the given key. The
// returned check carries the fault and, when the manifest is accepted, the parsed manifest.
ManifestCheck VerifyCase(const EcP256PublicKey& key, const std::string& name) {
  const fs::path folder = CasesFolder() / name;
  return VerifySignedManifest(key, ReadFile(folder / "SHA256SUMS"),
                              ReadFile(folder / "SHA256SUMS.sig"));
}

// Each description ends in a newline, so a folder's whole report compares as one string, and an
// empty string means no problem was found.
std::string Problems(const std::vector<FolderProblem>& problems) {
  std::string text;
  for (const FolderProblem& problem : problems) text += problem.Describe() + "\n";
  return text;
}

TEST(SignedCases, EachAlteredReleaseIsRefusedForItsReason) {
  // Fatal, since every case below dereferences the key.
  const std::optional<EcP256PublicKey> vendor = Key("vendor");
  ASSERT_TRUE(vendor);
  using Kind = FileVerdict;
  // Expected problems are built with FolderProblem::Describe, so the test compares kinds and paths
  // without restating their wording.
  const struct {
    std::string name;
    ManifestFault fault;
    std::string problems;  // what the folder check reports once the manifest is believed
  } cases[] = {
      {"good", ManifestFault::kNone, ""},
      {"tampered-manifest", ManifestFault::kBadSignature, ""},
      {"changed-byte", ManifestFault::kNone,
       FolderProblem{Kind::kMismatch, "RAR.exe"}.Describe() + "\n"},
      {"changed-file", ManifestFault::kNone,
       FolderProblem{Kind::kMismatch, "Programas/Firebird3.0.exe"}.Describe() + "\n"},
      {"missing-file", ManifestFault::kNone,
       FolderProblem{Kind::kMissing, "instala.bat"}.Describe() + "\n"},
      {"extra-file", ManifestFault::kNone,
       FolderProblem{Kind::kUnlisted, "Programas/extra.exe"}.Describe() + "\n"},
      {"crlf", ManifestFault::kCarriageReturn, ""},
      {"other-key", ManifestFault::kBadSignature, ""},
  };
  // Each case goes through the signature check first; only a manifest that passes it is used to
  // judge the folder's files.
  for (const auto& c : cases) {
    const ManifestCheck check = VerifyCase(*vendor, c.name);
    EXPECT_EQ(check.fault, c.fault) << c.name << ": " << check.Describe();
    // A refused manifest has nothing to believe, so its expected problems are never compared.
    if (!check.Ok()) continue;
    // A changed byte, a replaced file, a deleted file and an added file each give exactly one
    // problem, naming the file by its manifest path.
    EXPECT_EQ(Problems(CheckFolder(*check.manifest, CasesFolder() / c.name)), c.problems) << c.name;
  }
}

TEST(SignedCases, FilesAreJudgedOneByOneAsTheInstallerDoes) {
  const std::optional<EcP256PublicKey> vendor = Key("vendor");
  ASSERT_TRUE(vendor);
  const ManifestCheck check = VerifyCase(*vendor, "good");
  ASSERT_TRUE(check.Ok()) << check.Describe();
  const Manifest& manifest = *check.manifest;
  const fs::path good = CasesFolder() / "good";

  // Reused files, hashed before use: the HTML page in place of the program is refused.
  EXPECT_EQ(JudgeFile(manifest, "RAR.exe", good / "RAR.exe"), FileVerdict::kMatches);
  // The same name under changed-file holds other bytes, so its digest no longer matches the
  // listing.
  EXPECT_EQ(JudgeFile(manifest, "Programas/Firebird3.0.exe",
                      CasesFolder() / "changed-file/Programas/Firebird3.0.exe"),
            FileVerdict::kMismatch);
  // Listed bytes under another listed name are not vouched for.
  EXPECT_EQ(JudgeFile(manifest, "RAR.exe", good / "Programas/Firebird3.0.exe"),
            FileVerdict::kMismatch);
  // The verdict goes by name: bytes listed for RAR.exe do not vouch for a name the manifest lacks.
  EXPECT_EQ(JudgeFile(manifest, "Programas/extra.exe", good / "RAR.exe"), FileVerdict::kUnlisted);
  // A listed name whose local file cannot be read is kUnreadable, not kMismatch.
  EXPECT_EQ(JudgeFile(manifest, "instala.bat", good / "absent.bat"), FileVerdict::kUnreadable);

  // A download hashed while it arrives, in the pieces a socket delivers.
  const std::string received = ReadFile(good / "Programas/Firebird3.0.exe");
  Sha256 hash;
  // 16384-byte pieces; substr clamps the last one to what is left.
  for (std::size_t at = 0; at < received.size(); at += 16384) {
    hash.Update(std::string_view(received).substr(at, 16384));
  }
  // JudgeDigest takes a digest computed elsewhere, so a download hashed while it arrives need not
  // be read again from disk.
  EXPECT_EQ(JudgeDigest(manifest, "Programas/Firebird3.0.exe", hash.Final()),
            FileVerdict::kMatches);
  // Dropping only the first byte changes the digest and so the verdict.
  EXPECT_EQ(JudgeDigest(manifest, "Programas/Firebird3.0.exe", Sha256Of(received.substr(1))),
            FileVerdict::kMismatch);
  // A missing digest, as when the hash could not be made, is judged unreadable.
  EXPECT_EQ(JudgeDigest(manifest, "Programas/Firebird3.0.exe", std::nullopt),
            FileVerdict::kUnreadable);
}

TEST(SignedCases, TheOtherKeysSignatureIsValidOnlyUnderItsOwnKey) {
  const std::optional<EcP256PublicKey> other = Key("other");
  ASSERT_TRUE(other);
  // The other-key folder was signed with the other key, so it passes here, and it is refused under
  // the vendor's key in the first test.
  EXPECT_TRUE(VerifyCase(*other, "other-key").Ok());
  // The vendor's untouched release under the other key is refused as a bad signature.
  EXPECT_EQ(VerifyCase(*other, "good").fault, ManifestFault::kBadSignature);
}

TEST(SignedCases, SignatureCoversTheExactBytesAndOneEncoding) {
  const std::optional<EcP256PublicKey> vendor = Key("vendor");
  ASSERT_TRUE(vendor);
  const fs::path folder = CasesFolder() / "good";
  const std::string manifest = ReadFile(folder / "SHA256SUMS");
  const std::string signature = ReadFile(folder / "SHA256SUMS.sig");
  ASSERT_TRUE(vendor->Verify(manifest, signature));
  // The signature is over the SHA-256 of the manifest bytes, so checking that digest directly
  // gives the same answer as Verify.
  EXPECT_TRUE(vendor->VerifyDigest(*Sha256Of(manifest), signature));
  // One added or one removed trailing byte breaks the signature: line endings and trailing
  // newlines are not normalised before hashing.
  EXPECT_FALSE(vendor->Verify(manifest + "\n", signature));
  EXPECT_FALSE(vendor->Verify(manifest.substr(0, manifest.size() - 1), signature));
  // A byte after a valid signature is refused too, so only the exact encoding is taken.
  EXPECT_FALSE(vendor->Verify(manifest, signature + '\0'));
  EXPECT_FALSE(vendor->Verify(manifest, ""));
  std::string flipped = signature;
  // Flipping the low bit of the last signature byte is enough to make verification fail.
  flipped[flipped.size() - 1] = static_cast<char>(flipped.back() ^ 0x01);
  EXPECT_FALSE(vendor->Verify(manifest, flipped));
}

TEST(SignedCases, OnlyP256PublicKeysAreTaken) {
  EXPECT_TRUE(Key("vendor"));
  // Only an uncompressed P-256 public key is taken; P-384, RSA and compressed points are refused.
  EXPECT_FALSE(Key("p384"));
  EXPECT_FALSE(Key("rsa"));
  EXPECT_FALSE(Key("compressed"));  // valid, but not importable on every platform
  const std::string pem = ReadFile(CasesFolder() / "keys" / "vendor.pub");
  // A private key file is not read as a public key.
  EXPECT_FALSE(EcP256PublicKey::FromPem(ReadFile(CasesFolder() / "keys" / "vendor.key")));
  EXPECT_FALSE(EcP256PublicKey::FromPem(""));
  // Proper PEM armour around a body far too short for any key.
  EXPECT_FALSE(
      EcP256PublicKey::FromPem("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"));
  std::string damaged = pem;
  damaged[damaged.find('\n') + 60] ^= 0x01;  // a base64 digit of the point's X coordinate
  const std::optional<EcP256PublicKey> key = EcP256PublicKey::FromPem(damaged);
  if (key) {  // a changed point coordinate may still decode: it must not verify the vendor's
    EXPECT_FALSE(key->Verify(ReadFile(CasesFolder() / "good" / "SHA256SUMS"),
                             ReadFile(CasesFolder() / "good" / "SHA256SUMS.sig")));
  }
}

}  // namespace
}  // namespace ov::crypto
