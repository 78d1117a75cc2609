// ovsign: what a vendor runs after publishing files on the download server. It makes the
// signing key, lists every file's SHA-256 in SHA256SUMS, signs that manifest and checks a
// published folder against it. Exit status 0 only when the command did all it was asked to.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "crypto/ec_public_key.h"
#include "crypto/file_digest.h"
#include "crypto/folder_check.h"
#include "crypto/manifest.h"
#include "crypto/signed_manifest.h"
#include "tools/ovsign/ovsign_files.h"
#include "tools/ovsign/ovsign_keys.h"

namespace {

namespace fs = std::filesystem;
using namespace ov;

// Larger key or signature files are refused by ReadSmallFile as unreadable; the manifest's cap
// comes from crypto.
constexpr std::size_t kMaxKeyBytes = 64 * 1024;
constexpr std::size_t kMaxSignatureBytes = 4 * 1024;

// Prints to stderr and returns exit status 1, so callers can return Fail(...) directly.
int Fail(const std::string& message) {
  std::fprintf(stderr, "ovsign: %s\n", message.c_str());
  return 1;
}

int Usage() {
  std::fputs(
      "usage: ovsign keygen KEY.pem PUB.pem   make a P-256 signing key and its public half\n"
      "       ovsign manifest DIR             write DIR/SHA256SUMS over every file under DIR\n"
      "       ovsign sign KEY.pem DIR         write DIR/SHA256SUMS.sig\n"
      "       ovsign verify PUB.pem DIR       check the signature and every file under DIR\n",
      stderr);
  // Status 2 tells a bad command line apart from a failed command, which exits with 1.
  return 2;
}

std::string Text(const fs::path& path) { return path.string(); }

int KeyGen(const fs::path& key_path, const fs::path& public_path) {
  const std::optional<ovsign::KeyPair> pair = ovsign::GenerateP256KeyPair();
  if (!pair) return Fail("cannot generate a P-256 key");
  // The private key is written first, and CreatePrivateFile refuses an existing file, so keygen
  // never replaces a signing key; the public file, by contrast, is overwritten.
  if (!ovsign::CreatePrivateFile(key_path, pair->private_pem)) {
    return Fail("cannot create " + Text(key_path) + " (it exists already or is not writable)");
  }
  if (!ovsign::WriteWholeFile(public_path, pair->public_pem)) {
    return Fail("cannot write " + Text(public_path));
  }
  std::printf("ovsign: wrote the signing key %s and its public key %s\n", Text(key_path).c_str(),
              Text(public_path).c_str());
  return 0;
}

int WriteManifest(const fs::path& dir) {
  const std::optional<std::vector<std::string>> files = crypto::ListFolderFiles(dir);
  if (!files) return Fail("cannot read the folder " + Text(dir));
  std::vector<crypto::ManifestEntry> entries;
  for (const std::string& file : *files) {
    // One unlistable name stops the whole manifest instead of being skipped.
    if (!crypto::IsSafeManifestPath(file)) return Fail(file + ": this name cannot be listed");
    const std::optional<crypto::Sha256Digest> digest =
        crypto::Sha256OfFile(dir / fs::path(std::u8string(file.begin(), file.end())));
    if (!digest) return Fail(file + ": cannot be read");
    entries.push_back({file, *digest});
  }
  const std::string text = crypto::FormatManifest(entries);
  // The text is parsed back before it is written, so a manifest that ParseManifest would refuse
  // never reaches the disk.
  const crypto::ManifestCheck check = crypto::ParseManifest(text);
  if (!check.Ok()) return Fail(check.Describe());
  if (!ovsign::WriteWholeFile(dir / crypto::kManifestName, text)) {
    return Fail("cannot write " + Text(dir / crypto::kManifestName));
  }
  std::printf("ovsign: listed %zu files in %s\n", entries.size(),
              Text(dir / crypto::kManifestName).c_str());
  return 0;
}

int Sign(const fs::path& key_path, const fs::path& dir) {
  const std::optional<std::string> manifest =
      ovsign::ReadSmallFile(dir / crypto::kManifestName, crypto::kMaxManifestBytes);
  if (!manifest) return Fail("cannot read " + Text(dir / crypto::kManifestName));
  // The exact bytes on disk are what gets signed, and only after ParseManifest accepts them, so a
  // malformed manifest is never signed.
  const crypto::ManifestCheck check = crypto::ParseManifest(*manifest);
  if (!check.Ok()) return Fail(check.Describe());
  const std::optional<std::string> private_pem = ovsign::ReadSmallFile(key_path, kMaxKeyBytes);
  if (!private_pem) return Fail("cannot read " + Text(key_path));
  const std::optional<ovsign::Signature> signature = ovsign::SignSha256(*private_pem, *manifest);
  std::optional<crypto::EcP256PublicKey> key;
  // The key counts as P-256 only when EcP256PublicKey::FromPem accepts its public half; SignSha256
  // by itself only checks that the key is EC.
  if (signature) key = crypto::EcP256PublicKey::FromPem(signature->public_pem);
  if (!key) return Fail(Text(key_path) + " is not a P-256 private key");
  // Checking the new signature before writing keeps a bad one from replacing the existing
  // signature file.
  if (!key->Verify(*manifest, signature->der)) return Fail("the new signature does not verify");
  if (!ovsign::WriteWholeFile(dir / crypto::kManifestSignatureName, signature->der)) {
    return Fail("cannot write " + Text(dir / crypto::kManifestSignatureName));
  }
  std::printf("ovsign: signed %s\n", Text(dir / crypto::kManifestName).c_str());
  return 0;
}

int Verify(const fs::path& public_path, const fs::path& dir) {
  // A missing file and a key that does not parse share one message.
  const std::optional<std::string> public_pem = ovsign::ReadSmallFile(public_path, kMaxKeyBytes);
  std::optional<crypto::EcP256PublicKey> key;
  if (public_pem) key = crypto::EcP256PublicKey::FromPem(*public_pem);
  if (!key) return Fail(Text(public_path) + " is not a P-256 public key");
  const std::optional<std::string> manifest =
      ovsign::ReadSmallFile(dir / crypto::kManifestName, crypto::kMaxManifestBytes);
  if (!manifest) return Fail("cannot read " + Text(dir / crypto::kManifestName));
  const std::optional<std::string> signature =
      ovsign::ReadSmallFile(dir / crypto::kManifestSignatureName, kMaxSignatureBytes);
  if (!signature) return Fail("cannot read " + Text(dir / crypto::kManifestSignatureName));
  // The signature is checked before any file is hashed, and check.manifest is only read after Ok()
  // holds.
  const crypto::ManifestCheck check = crypto::VerifySignedManifest(*key, *manifest, *signature);
  if (!check.Ok()) return Fail(check.Describe());
  const std::vector<crypto::FolderProblem> problems = crypto::CheckFolder(*check.manifest, dir);
  // Every problem is printed before the exit status is decided; Fail's return value is unused
  // here.
  for (const crypto::FolderProblem& problem : problems) Fail(problem.Describe());
  if (!problems.empty()) return 1;
  std::printf("ovsign: all %zu files match the signed manifest\n",
              check.manifest->Entries().size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // These are the arguments after the program name, and each command needs its exact count:
  // "ovsign sign KEY.pem" has two and falls through to the usage text.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "keygen") return KeyGen(args[1], args[2]);
  if (args.size() == 2 && args[0] == "manifest") return WriteManifest(args[1]);
  if (args.size() == 3 && args[0] == "sign") return Sign(args[1], args[2]);
  if (args.size() == 3 && args[0] == "verify") return Verify(args[1], args[2]);
  return Usage();
}
