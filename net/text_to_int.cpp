#include "net/text_to_int.h"

namespace ov {
namespace {

int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9')
    value = c - '0';
  else if (c >= 'a' && c <= 'f')
    value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    value = c - 'A' + 10;
  return value < base ? value : -1;
}

// Strips a hexadecimal prefix from the front of `text`; true when one was there.
bool TakeHexPrefix(std::string_view& text) {
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    return true;
  }
  if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X')) {
    text.remove_prefix(1);
    return true;
  }
  return false;
}

// The rule for any signed range up to 64 bits: `max_magnitude` is the largest positive value.
// The magnitude is accumulated unsigned and checked before each step, so it cannot overflow.
std::optional<std::uint64_t> ReadMagnitude(std::string_view& text, bool& negative,
                                           std::uint64_t max_magnitude) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::uint64_t base = TakeHexPrefix(text) ? 16 : 10;
  if (text.empty()) return std::nullopt;
  const std::uint64_t limit = negative ? max_magnitude + 1 : max_magnitude;
  std::uint64_t magnitude = 0;
  for (char c : text) {
    const int digit = DigitValue(c, static_cast<int>(base));
    if (digit < 0) return std::nullopt;
    const auto value = static_cast<std::uint64_t>(digit);
    if (magnitude > (limit - value) / base) return std::nullopt;
    magnitude = magnitude * base + value;
  }
  return magnitude;
}

template <typename Int>
std::optional<Int> ReadSigned(std::string_view text, std::uint64_t max_magnitude) {
  bool negative = false;
  const std::optional<std::uint64_t> magnitude = ReadMagnitude(text, negative, max_magnitude);
  if (!magnitude) return std::nullopt;
  // Two's complement negation in unsigned arithmetic keeps the minimum value representable.
  return static_cast<Int>(negative ? 0 - *magnitude : *magnitude);
}

}  // namespace

std::optional<std::int32_t> TextToInt(std::string_view text) {
  return ReadSigned<std::int32_t>(text, INT32_MAX);
}

std::int32_t TextToIntDef(std::string_view text, std::int32_t fallback) {
  return TextToInt(text).value_or(fallback);
}

std::optional<std::int64_t> TextToInt64(std::string_view text) {
  return ReadSigned<std::int64_t>(text, INT64_MAX);
}

std::int64_t TextToInt64Def(std::string_view text, std::int64_t fallback) {
  return TextToInt64(text).value_or(fallback);
}

}  // namespace ov
