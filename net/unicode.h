// UTF-8 <-> wide text for system calls (UTF-16 where wchar_t has 2 bytes, UTF-32 elsewhere).
// Invalid input is never fatal: each bad sequence becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace ov {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// Appends one code point as UTF-8; a surrogate or a value beyond U+10FFFF becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace ov
