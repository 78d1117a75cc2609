// Build helper, run on the build machine: writes the header of the texts of the executable's
// version resource as string literals in the resource script's code page (Windows-1252):
// OV_FILE_DESCRIPTION, the edition's title on one line, and each MACRO=TEXT given (UTF-8).
// Usage: version_strings SELECTOR OUTPUT-HEADER [MACRO=TEXT]...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "installer/edition_profile.h"
#include "net/ansi.h"

namespace {

// The title's line break (and the blanks around it) become one blank.
std::string OneLine(std::string_view title) {
  std::string out;
  for (char c : title) {
    const bool blank = c == ' ' || c == '\r' || c == '\n';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A resource-script string literal; bytes outside printable ASCII as three-digit octal escapes,
// which unlike hexadecimal ones cannot run into the next character.
std::string Literal(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: version_strings SELECTOR OUTPUT-HEADER [MACRO=TEXT]...\n");
    return 2;
  }
  char* end = nullptr;
  const long selector = std::strtol(argv[1], &end, 10);
  const auto profile =
      *end == '\0' ? ov::FindEditionProfile(static_cast<int>(selector)) : std::nullopt;
  if (!profile) {
    std::fprintf(stderr, "version_strings: no edition %s (the editions are -1 to 5)\n", argv[1]);
    return 1;
  }
  std::ofstream header(argv[2], std::ios::binary | std::ios::trunc);
  header << "// Generated at build time from the edition table; do not edit.\n"
         << "#define OV_FILE_DESCRIPTION " << Literal(ov::Utf8ToAnsi(OneLine(profile->Title)))
         << "\n";
  for (int i = 3; i < argc; ++i) {
    const std::string_view definition = argv[i];
    const auto equals = definition.find('=');
    if (equals == std::string_view::npos || equals == 0) {
      std::fprintf(stderr, "version_strings: expected MACRO=TEXT, got %s\n", argv[i]);
      return 2;
    }
    header << "#define " << definition.substr(0, equals) << ' '
           << Literal(ov::Utf8ToAnsi(definition.substr(equals + 1))) << "\n";
  }
  return header.good() ? 0 : 1;
}
