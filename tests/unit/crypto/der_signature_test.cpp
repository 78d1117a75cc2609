// The DER to r || s conversion BCrypt needs: canonical encodings only, so that a signature the
// server sends has one accepted form on both platforms.
#include <gtest/gtest.h>

#include <string>

#include "crypto/der_signature.h"

namespace ov::crypto {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int v : values) bytes += static_cast<char>(v);
  return bytes;
}

std::string Integer(const std::string& value) {
  return Bytes({0x02, static_cast<int>(value.size())}) + value;
}

std::string Sequence(const std::string& content) {
  return Bytes({0x30, static_cast<int>(content.size())}) + content;
}

// A 32-byte scalar whose top bit is set (needs a 00 in front in DER) and a short one.
const std::string kHighR = std::string(1, '\x80') + std::string(31, '\x11');
const std::string kShortS = Bytes({0x01, 0x02, 0x03});

TEST(DerSignature, CanonicalFormsBecomeRightAlignedScalars) {
  const auto raw = RawSignatureFromDer(Sequence(Integer('\0' + kHighR) + Integer(kShortS)));
  ASSERT_TRUE(raw);
  EXPECT_EQ(std::string(raw->begin(), raw->begin() + 32), kHighR);
  EXPECT_EQ(std::string(raw->begin() + 32, raw->end()), std::string(29, '\0') + kShortS);
}

TEST(DerSignature, NonCanonicalOrMalformedIsRefused) {
  const std::string r = Integer('\0' + kHighR);
  const std::string s = Integer(kShortS);
  const struct {
    const char* what;
    std::string der;
  } cases[] = {
      {"empty", ""},
      {"not a sequence", Bytes({0x31}) + Sequence(r + s).substr(1)},
      {"sequence length too long", Bytes({0x30, static_cast<int>((r + s).size() + 1)}) + r + s},
      {"sequence length too short", Bytes({0x30, static_cast<int>((r + s).size() - 1)}) + r + s},
      {"long-form length", Bytes({0x30, 0x81, static_cast<int>((r + s).size())}) + r + s},
      {"bytes after the sequence", Sequence(r + s) + Bytes({0x00})},
      {"one integer", Sequence(r)},
      {"three integers", Sequence(r + s + s)},
      {"not an integer", Sequence(Bytes({0x04, 0x01, 0x01}) + s)},
      {"empty integer", Sequence(Bytes({0x02, 0x00}) + s)},
      {"negative integer", Sequence(Integer(kHighR) + s)},
      {"needless leading zero", Sequence(r + Integer('\0' + kShortS))},
      {"33 significant bytes", Sequence(r + Integer(std::string(33, '\x11')))},
      {"integer beyond the sequence", Sequence(r + Bytes({0x02, 0x05, 0x01}))},
  };
  for (const auto& c : cases) EXPECT_FALSE(RawSignatureFromDer(c.der)) << c.what;
}

}  // namespace
}  // namespace ov::crypto
