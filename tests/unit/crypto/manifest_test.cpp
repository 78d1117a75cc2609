// Reading SHA256SUMS: well-formed sha256sum lines with safe relative paths only; everything a
// server could use to point outside the download folder or to confuse two files is refused.
#include <gtest/gtest.h>

#include <string>

#include "crypto/manifest.h"
#include "crypto/sha256.h"

namespace ov::crypto {
namespace {

// A digest that is well formed but is not the hash of any input used here.
const std::string kHexA(64, 'a');
// The test below checks that this is the SHA-256 of "abc".
const std::string kHexB = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Two spaces between the hex digest and the path is sha256sum's text-mode form, and every line
// must end in "\n".
std::string Line(const std::string& path, const std::string& hex = kHexA) {
  return hex + "  " + path + "\n";
}

TEST(Manifest, ListsEveryFileWithItsDigest) {
  // The third line uses sha256sum's " *" binary marker, and the path kept for it leaves the '*'
  // out. There are three entries in order, and digests come back as the bytes of the hex.
  const ManifestCheck check =
      ParseManifest(Line("Programas/Firebird3.0.exe", kHexB) + Line("RAR.exe") + kHexB +
                    " *dados/Banco Exemplo.fdb\n");
  ASSERT_TRUE(check.Ok()) << check.Describe();
  ASSERT_EQ(check.manifest->Entries().size(), 3u);
  EXPECT_EQ(check.manifest->Entries()[2].path, "dados/Banco Exemplo.fdb");
  const Sha256Digest* firebird = check.manifest->Find("Programas/Firebird3.0.exe");
  ASSERT_NE(firebird, nullptr);
  EXPECT_EQ(*firebird, *Sha256Of("abc"));
  ASSERT_NE(check.manifest->Find("RAR.exe"), nullptr);
  EXPECT_EQ(ToHex(*check.manifest->Find("RAR.exe")), kHexA);
  // Find matches the whole path exactly: case counts, a bare name does not match its folder path,
  // and no slash or space is added or trimmed.
  for (const char* absent : {"rar.exe", "Firebird3.0.exe", "/RAR.exe", "RAR.exe ", "Programas"}) {
    EXPECT_EQ(check.manifest->Find(absent), nullptr) << absent;
  }
  // An empty manifest parses as valid, with no entries.
  EXPECT_TRUE(ParseManifest("").Ok());
}

TEST(Manifest, FormatReadsBack) {
  const std::vector<ManifestEntry> entries = {{"a b/c.exe", *Sha256Of("abc")},
                                              {"RAR.exe", *DigestFromHex(kHexA)}};
  const std::string text = FormatManifest(entries);
  // The output uses the text-mode form in entry order, so it reads back to the same two entries.
  EXPECT_EQ(text, Line("a b/c.exe", kHexB) + Line("RAR.exe"));
  const ManifestCheck check = ParseManifest(text);
  ASSERT_TRUE(check.Ok());
  EXPECT_EQ(check.manifest->Entries().size(), 2u);
}

TEST(Manifest, RefusesMalformedAndUnsafeText) {
  const std::string good = Line("RAR.exe");
  const struct {
    std::string text;
    ManifestFault fault;
    std::size_t line;
  } cases[] = {
      {good + kHexB + "  setup.exe\r\n", ManifestFault::kCarriageReturn, 2},
      {good + "\r", ManifestFault::kCarriageReturn, 2},
      {good + kHexB + "  setup.exe", ManifestFault::kMalformedLine, 2},  // no final line end
      {good + "\n" + good, ManifestFault::kMalformedLine, 2},            // blank line
      {kHexA.substr(1) + "  RAR.exe\n", ManifestFault::kMalformedLine, 1},
      {kHexA + "a  RAR.exe\n", ManifestFault::kMalformedLine, 1},
      {"z" + kHexA.substr(1) + "  RAR.exe\n", ManifestFault::kMalformedLine, 1},
      {kHexA + " RAR.exe\n", ManifestFault::kMalformedLine, 1},
      {kHexA + "\tRAR.exe\n", ManifestFault::kMalformedLine, 1},
      {kHexA + "  \n", ManifestFault::kMalformedLine, 1},
      {"\\" + kHexA + "  RAR\\nexe\n", ManifestFault::kMalformedLine, 1},  // sha256sum's escaping
      {Line("../RAR.exe"), ManifestFault::kUnsafePath, 1},
      {Line("Programas/../../RAR.exe"), ManifestFault::kUnsafePath, 1},
      {Line("/etc/RAR.exe"), ManifestFault::kUnsafePath, 1},
      {Line("C:/Windows/RAR.exe"), ManifestFault::kUnsafePath, 1},
      {Line("Programas\\RAR.exe"), ManifestFault::kUnsafePath, 1},
      {Line("Programas//RAR.exe"), ManifestFault::kUnsafePath, 1},
      {Line("./RAR.exe"), ManifestFault::kUnsafePath, 1},
      {Line("Programas/"), ManifestFault::kUnsafePath, 1},
      {Line("RAR.exe."), ManifestFault::kUnsafePath, 1},  // Windows opens RAR.exe for it
      {Line("RAR.exe "), ManifestFault::kUnsafePath, 1},  // likewise
      {Line("RAR.exe:stream"), ManifestFault::kUnsafePath, 1},
      {Line(std::string("RAR\x01.exe")), ManifestFault::kUnsafePath, 1},
      {Line(std::string(1025, 'a')), ManifestFault::kUnsafePath, 1},
      {good + Line("RAR.exe", kHexB), ManifestFault::kDuplicatePath, 2},
      {good + Line("rar.EXE", kHexB), ManifestFault::kDuplicatePath, 2},  // one file on Windows
      {std::string(kMaxManifestBytes + 1, 'a'), ManifestFault::kTooLarge, 0},
  };
  // Each case must fail with its expected fault and line. The text is cut to 200 bytes in the
  // messages because the oversize case is kMaxManifestBytes + 1 bytes long.
  for (const auto& c : cases) {
    const ManifestCheck check = ParseManifest(c.text);
    EXPECT_FALSE(check.Ok()) << c.text.substr(0, 200);
    EXPECT_EQ(check.fault, c.fault) << c.text.substr(0, 200) << ": " << check.Describe();
    EXPECT_EQ(check.line, c.line) << c.text.substr(0, 200);
  }
}

}  // namespace
}  // namespace ov::crypto
