/*
 * Holds pure string helpers that turn FTP reply lines into values and values into command
 * arguments. They also decode listing bytes into lines. They share no state, so they can be called
 * in any order.
 */
#include "protocols/ftp_send_text.h"

#include "net/ansi.h"
#include "net/text_to_int.h"
#include "net/text_utils.h"
#include "net/unicode.h"

namespace ov {
namespace {

// UTF-16 bytes (after the byte-order mark) as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) {
    const auto a = static_cast<std::uint8_t>(bytes[i]);
    const auto b = static_cast<std::uint8_t>(bytes[i + 1]);
    // Combines a pair of bytes into one UTF-16 unit in the requested byte order.
    return static_cast<std::uint32_t>(big_endian ? (a << 8 | b) : (b << 8 | a));
  };
  // A trailing odd byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t cp = unit(i);
    // A high surrogate followed by a low one forms one code point: D83D then DE00 gives 0x10000 +
    // 0xF400 + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
    AppendUtf8(out, static_cast<char32_t>(cp));
  }
  return out;
}

std::string DecodeListing(std::string_view bytes) {
  // A recognised mark is stripped before decoding; bytes with no mark go through AnsiToUtf8.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return Utf16ToUtf8(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return Utf16ToUtf8(bytes.substr(2), true);
  return AnsiToUtf8(bytes);
}

}  // namespace

std::string FtpReplyCode(std::string_view line) {
  // "230-Hi" gives "230", while "230" alone gives an empty code because the line must be longer
  // than three characters. The three characters are not checked for digits.
  if (line.size() > 3 && (line[3] == ' ' || line[3] == '-')) return std::string(line.substr(0, 3));
  return {};
}

std::string TrimControl(std::string_view value) {
  while (!value.empty() && static_cast<unsigned char>(value.front()) <= 32) value.remove_prefix(1);
  while (!value.empty() && static_cast<unsigned char>(value.back()) <= 32) value.remove_suffix(1);
  return std::string(value);
}

std::string DirectoryFromPwdReply(std::string_view line) {
  // '257 "/pub" is current' gives "/pub".
  const std::string after = TextAfter(line, "\"");
  return TrimControl(TextBefore(after, "\""));
}

std::int64_t SizeFromReply(std::string_view line) {
  // Takes the word after the first space, so "213 1048576 bytes" still gives 1048576.
  std::string value = TrimControl(TextAfter(line, " "));
  value = TrimControl(TextBefore(value, " "));
  return TextToInt64(value).value_or(-1);
}

FtpHostPort ParsePasvReply(std::string_view line) {
  const std::string trimmed = TrimControl(line);
  const std::size_t open = trimmed.find('(');
  const std::size_t close = trimmed.find(')');
  std::string fields;
  if (open != std::string::npos && close != std::string::npos) {
    if (close > open) fields = trimmed.substr(open + 1, close - open - 1);
  } else {
    // LastPos counts from 1, so the substring starts just after the last space.
    const int space = LastPos(" ", trimmed);  // 1-based
    fields = trimmed.substr(static_cast<std::size_t>(space));
  }
  FtpHostPort result;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) result.IP += '.';
    result.IP += CutTrimmedToken(fields, ",");
  }
  const std::int32_t high = TextToIntDef(CutTrimmedToken(fields, ","), 0);
  const std::int32_t low = TextToIntDef(CutTrimmedToken(fields, ","), 0);
  result.Port = std::to_string(static_cast<std::int64_t>(high) * 256 + low);
  return result;
}

std::string ParseEpsvPort(std::string_view line) {
  std::string inner = TrimControl(TextBefore(TextAfter(line, "("), ")"));
  if (!inner.empty()) inner.pop_back();  // the closing delimiter
  std::size_t start = inner.size();
  while (start > 0 && inner[start - 1] >= '0' && inner[start - 1] <= '9') --start;
  return inner.substr(start);
}

std::string PortArgument(std::string_view ip4, std::int32_t port) {
  return ReplaceAll(ip4, ".", ",") + "," + std::to_string(port / 256) + "," +
         std::to_string(port % 256);
}

std::vector<std::string> ListingLines(std::string_view bytes) {
  const std::string text = DecodeListing(bytes);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text, start, i - start);
    // CR LF counts as one line break. Empty lines between breaks are kept, and a last line without
    // a break is added after the loop.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text, start);
  return lines;
}

}  // namespace ov
