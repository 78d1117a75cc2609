#include "net/tls_input_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ov {
namespace {

void Put(TlsInputBuffer& buffer, const std::string& bytes, std::size_t room) {
  char* at = buffer.Space(room);
  std::memcpy(at, bytes.data(), bytes.size());
  buffer.Commit(bytes.size());
}

std::string Held(TlsInputBuffer& buffer) { return {buffer.Data(), buffer.Size()}; }

TEST(TlsInputBuffer, KeepsTheUnconsumedTailAcrossReceives) {
  TlsInputBuffer buffer;
  Put(buffer, "record1record2-part", 32);
  buffer.Consume(7);
  EXPECT_EQ(Held(buffer), "record2-part");
  // The next receive keeps the tail in front of the new bytes, whatever room it asks for.
  Put(buffer, "-rest", 4096);
  EXPECT_EQ(Held(buffer), "record2-part-rest");
  buffer.Consume(17);
  EXPECT_TRUE(buffer.Empty());
  Put(buffer, "fresh", 8);
  EXPECT_EQ(Held(buffer), "fresh");
}

TEST(TlsInputBuffer, DecryptedBytesInFrontStayUntilTheNextReceive) {
  TlsInputBuffer buffer;
  Put(buffer, "plaintext!tail", 16);
  const char* plain = buffer.Data();
  buffer.Consume(10);  // the first record, decrypted where it lies
  EXPECT_EQ(std::string(plain, 10), "plaintext!");
  EXPECT_EQ(Held(buffer), "tail");
  buffer.Consume(100);  // more than held: all of it
  EXPECT_TRUE(buffer.Empty());
  EXPECT_EQ(std::string(plain, 10), "plaintext!");
}

}  // namespace
}  // namespace ov
