// SHA-256 from the platform (BCrypt under Wine, OpenSSL natively) against the standard's
// known answers, fed whole and in uneven pieces, and over files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "crypto/file_digest.h"
#include "crypto/sha256.h"

namespace ov::crypto {
namespace {

const std::string kMillionA(1000000, 'a');

struct KnownAnswer {
  std::string message, digest;
};
const KnownAnswer kKnownAnswers[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {kMillionA, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256, KnownAnswersWholeAndInPieces) {
  for (const KnownAnswer& known : kKnownAnswers) {
    EXPECT_EQ(ToHex(Sha256Of(known.message)), known.digest) << known.message.size() << " bytes";
    // Pieces that straddle the 64-byte block boundary in every way, as a socket delivers them.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{777}}) {
      Sha256 hash;
      for (std::size_t at = 0; at < known.message.size(); at += piece) {
        hash.Update(std::string_view(known.message).substr(at, piece));
      }
      EXPECT_EQ(ToHex(hash.Final()), known.digest) << known.message.size() << " bytes by " << piece;
    }
  }
}

TEST(Sha256, FinalAndResetStartOver) {
  Sha256 hash;
  hash.Update("abc");
  ASSERT_EQ(ToHex(hash.Final()), kKnownAnswers[1].digest);
  hash.Update("abc");  // a fresh digest after Final, not a continuation
  EXPECT_EQ(ToHex(hash.Final()), kKnownAnswers[1].digest);
  hash.Update("something received before a restart");
  hash.Reset();
  hash.Update("abc");
  EXPECT_EQ(ToHex(hash.Final()), kKnownAnswers[1].digest);
}

TEST(Sha256, HexForms) {
  const std::string text = kKnownAnswers[1].digest;
  ASSERT_TRUE(DigestFromHex(text));
  EXPECT_EQ(ToHex(*DigestFromHex(text)), text);
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(DigestFromHex(upper), DigestFromHex(text));
  for (const std::string& bad : {text.substr(1), text + "0", text.substr(1) + "g", std::string()}) {
    EXPECT_FALSE(DigestFromHex(bad)) << bad;
  }
}

TEST(Sha256, FileDigest) {
  const auto folder = std::filesystem::temp_directory_path() / "ov-sha256-file-test";
  std::filesystem::create_directories(folder);
  const auto path = folder / "million-a.bin";
  std::ofstream(path, std::ios::binary) << kMillionA;  // larger than one read block
  EXPECT_EQ(ToHex(Sha256OfFile(path)), kKnownAnswers[3].digest);
  std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
  EXPECT_EQ(ToHex(Sha256OfFile(path)), kKnownAnswers[0].digest);
  EXPECT_FALSE(Sha256OfFile(folder / "absent.bin"));
  EXPECT_FALSE(Sha256OfFile(folder));  // a folder has no content to vouch for
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ov::crypto
