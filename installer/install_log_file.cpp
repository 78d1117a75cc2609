#include "installer/install_log_file.h"

#include <cctype>
#include <cstdio>

namespace ov {
namespace {

char LowerAscii(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string LowerCopy(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

bool EndsValue(char c) { return c == ' ' || c == '\t' || c == '"' || c == '\r' || c == '\n'; }

void ReplaceEverySecret(std::string& text, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + kRedacted.size()))
      text.replace(at, secret.size(), kRedacted);
  }
}

// The value after every "password=" (any letter case), up to a blank or a quote.
void ReplacePasswordSwitches(std::string& text) {
  static constexpr std::string_view kSwitch = "password=";
  for (std::size_t at = LowerCopy(text).find(kSwitch); at != std::string::npos;
       at = LowerCopy(text).find(kSwitch, at + 1)) {
    std::size_t start = at + kSwitch.size();
    std::size_t end = start;
    if (start < text.size() && text[start] == '"') {
      end = text.find('"', ++start);  // a quoted value may hold blanks
      if (end == std::string::npos) end = text.size();
    } else {
      while (end < text.size() && !EndsValue(text[end])) ++end;
    }
    if (end > start) text.replace(start, end - start, kRedacted);
  }
}

// The password of "scheme://user:password@host".
void ReplaceAddressPasswords(std::string& text) {
  for (std::size_t at = text.find("://"); at != std::string::npos; at = text.find("://", at + 3)) {
    const std::size_t start = at + 3;
    std::size_t end = start;
    while (end < text.size() && !EndsValue(text[end]) && text[end] != '/' && text[end] != '?' &&
           text[end] != '#')
      ++end;
    const std::size_t sign = text.rfind('@', end == 0 ? 0 : end - 1);
    if (sign == std::string::npos || sign < start) continue;
    const std::size_t colon = text.find(':', start);
    if (colon == std::string::npos || colon > sign) continue;
    text.replace(colon + 1, sign - colon - 1, kRedacted);
  }
}

std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      line += " | ";
    } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
      line += ' ';
    } else {
      line += c;
    }
  }
  return line;
}

}  // namespace

std::string RedactSecrets(std::string_view text, const std::vector<std::string>& secrets) {
  std::string redacted(text);
  ReplaceEverySecret(redacted, secrets);
  ReplacePasswordSwitches(redacted);
  ReplaceAddressPasswords(redacted);
  return redacted;
}

std::string LogEntryLine(const LocalTime& time, std::string_view text) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", time.Year, time.Month,
                time.Day, time.Hour, time.Minute, time.Second);
  return stamp + OneLine(text) + "\r\n";
}

InstallLogFile::InstallLogFile(FileAppender& files, const LocalClock& clock,
                               const std::string& install_path, const std::string& extra_path)
    : files_(files), clock_(clock) {
  paths_.push_back(install_path + kInstallLogFileName);
  if (!extra_path.empty() && LowerCopy(extra_path) != LowerCopy(paths_.front()))
    paths_.push_back(extra_path);
  targets_.resize(paths_.size());
}

void InstallLogFile::AddSecret(std::string secret) {
  if (!secret.empty()) secrets_.push_back(std::move(secret));
}

void InstallLogFile::Write(std::string_view text) {
  const LocalTime now = clock_.Now();
  const std::string line = LogEntryLine(now, RedactSecrets(text, secrets_));
  for (std::size_t index = 0; index < paths_.size(); ++index) Deliver(index, line);
}

void InstallLogFile::Deliver(std::size_t index, const std::string& line) {
  Target& target = targets_[index];
  std::string bytes = target.Pending;
  if (target.Dropped > 0)
    bytes += LogEntryLine(clock_.Now(), std::to_string(target.Dropped) +
                                            " linha(s) do registro não puderam ser gravadas "
                                            "neste arquivo.");
  bytes += line;
  target.LastError = files_.Append(paths_[index], bytes, kUtf8ByteOrderMark);
  if (target.LastError == 0) {
    target.Pending.clear();
    target.Dropped = 0;
  } else if (target.Pending.size() + line.size() <= kMaxPendingBytes) {
    target.Pending += line;
  } else {
    ++target.Dropped;
  }
}

}  // namespace ov
