/*
 * Converts between UTF-8 and the platform's wide strings one code point at a time. Widen decodes
 * with DecodeUtf8 and encodes with AppendWide. Narrow decodes with DecodeWide and encodes with
 * AppendUtf8. AppendUtf8 is where surrogates and out-of-range values from wide input are replaced.
 * Both loops advance only through the index each decoder moves, so every call consumes at least
 * one unit and the loop ends.
 */
#include "net/unicode.h"

#include <cstdint>

namespace ov {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one code point at `i` and advances past it; a malformed sequence (bad lead byte,
// missing continuation, overlong form, surrogate, beyond U+10FFFF) yields U+FFFD and skips
// only the bytes that were part of it.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  // Callers only call this while i < text.size(), so the first read is always in range.
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // 0xC0 and 0xC1 could only start overlong two-byte forms, and leads from 0xF5 up would exceed
  // U+10FFFF, so both fall to the replacement branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return kReplacement;
  }
  // A missing continuation returns without consuming the offending byte, so it is decoded again as
  // a new lead. For example, E2 41 gives U+FFFD and then 'A'.
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || !IsContinuation(static_cast<unsigned char>(text[i]))) {
      return kReplacement;
    }
    cp = cp << 6 | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  // An overlong E0 80 80 builds cp 0, below min 0x800, and an encoded surrogate ED A0 80 builds
  // 0xD800; both become U+FFFD.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

void AppendWide(std::wstring& out, char32_t cp) {
  if constexpr (sizeof(wchar_t) == 2) {
    // With 2-byte wchar_t, U+1F600 becomes 0xF600 after the subtraction, giving high unit
    // 0xD800+0x3D = 0xD83D and low unit 0xDC00+0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (cp >> 10));
      out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
      return;
    }
  }
  out += static_cast<wchar_t>(cp);
}

// Reads one code point of wide text; an unpaired surrogate yields U+FFFD.
char32_t DecodeWide(std::wstring_view text, std::size_t& i) {
  const auto unit = static_cast<char32_t>(text[i++]);
  if constexpr (sizeof(wchar_t) == 2) {
    // A high surrogate at the end of the text, or one not followed by a low surrogate, is returned
    // alone, and the following unit is left for the next call.
    if (unit >= 0xD800 && unit <= 0xDBFF && i < text.size()) {
      const auto low = static_cast<char32_t>(text[i]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        ++i;
        return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      }
    }
  }
  return unit;  // AppendUtf8 replaces surrogates and out-of-range values
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  // Replacing here covers lone surrogates that DecodeWide passes through and values above U+10FFFF
  // from 4-byte wchar_t.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::wstring Widen(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) AppendWide(out, DecodeUtf8(utf8, i));
  return out;
}

std::string Narrow(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size();) AppendUtf8(out, DecodeWide(wide, i));
  return out;
}

}  // namespace ov
