/*
 * These helpers turn a URL into the parts of a request and parse the numbers of a response head.
 * The parsers return nullopt rather than a partial value, so the caller can mark the response
 * malformed. Their digit caps keep every accumulated value inside int64_t.
 */
#include "protocols/http_text.h"

#include "net/ansi.h"
#include "net/codec.h"
#include "net/text_utils.h"

namespace ov {
namespace {

std::string_view TrimControl(std::string_view text) {
  // Every byte up to 32 counts as blank, including space, tab, CR and LF; the cast keeps bytes of
  // 128 and above from counting.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

HttpTarget SplitRequestUrl(std::string_view url, const std::string& user_name,
                           const std::string& password) {
  const UrlParts parts = SplitUrl(TrimControl(url));
  HttpTarget target;
  target.Prot = parts.Prot;
  target.Host = parts.Host;
  target.Port = parts.Port;
  target.URI = parts.URI;
  const std::string user = DecodePercentEscapes(parts.User);
  // Credentials in the URL win over user_name and password, and the URL's password is used even
  // when it is empty.
  if (!user.empty()) {
    // Percent-decoded URL credentials are bytes already and go out unchanged.
    target.User = AnsiToUtf8(user);
    target.Credentials = user + ":" + DecodePercentEscapes(parts.Pass);
  } else if (!user_name.empty()) {
    target.User = user_name;
    // Caller-given names are UTF-8 text and become ANSI bytes here.
    target.Credentials = Utf8ToAnsi(user_name + ":" + password);
  }
  return target;
}

std::string EncodeRequestTarget(std::string_view target) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(target.size());
  for (const char c : target) {
    const auto byte = static_cast<unsigned char>(c);
    // CR, LF and NUL pass through unescaped so CheckWireText can refuse the line instead of having
    // them hidden as %0D.
    const bool refused_elsewhere = byte == '\r' || byte == '\n' || byte == 0;
    // "a b" gives "a%20b", the byte 0xC3 gives "%C3", and "%" is kept, so an escape already
    // present stays intact.
    if (refused_elsewhere || (byte > 0x20 && byte < 0x7F)) {
      out += c;
      continue;
    }
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps its length, so text shorter than prefix just compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

std::optional<std::int64_t> ParseDecimalLength(std::string_view text) {
  text = TrimControl(text);
  // At most 18 digits means at most 999999999999999999, below 2^63-1, so value*10 never overflows;
  // signs, "0x" and inner spaces fail.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<std::int64_t> ParseChunkSize(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  int digits = 0;
  for (char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // Leading zeros are not counted, so "00000000000000001A" has 2 digits; 15 digits is at most
    // 2^60-1, so value*16 stays in range.
    if (value != 0 || digit != 0) ++digits;
    if (digits > 15) return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace ov
