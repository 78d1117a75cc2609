// netsh.exe stand-in: records its command line in "stand-in-calls.log" beside itself and keeps
// the inbound rules of "advfirewall firewall add|delete rule name = <name> ..." in
// "firewall-rules.txt" beside itself, one rule per line, as netsh keeps them in the firewall:
// add appends (a second add of a name makes a second rule, as netsh does), delete removes every
// rule of that name and exits 1 when there was none. Anything else: exit 0.
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "net/unicode.h"
#include "tools/rar_standin/standin_log.h"

namespace {

using ov::Narrow;

std::string RulesPath() { return Narrow(ov::standin::ProgramFolder()) + "firewall-rules.txt"; }

std::vector<std::string> ReadRules() {
  std::vector<std::string> rules;
  std::ifstream in(RulesPath());
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) rules.push_back(line);
  }
  return rules;
}

void WriteRules(const std::vector<std::string>& rules) {
  std::ofstream out(RulesPath(), std::ios::trunc);
  for (const std::string& rule : rules) out << rule << "\n";
}

// The value after "name =", e.g. Firebird.
std::string RuleName(const std::vector<std::string>& words) {
  for (std::size_t i = 0; i + 2 < words.size(); ++i) {
    if (words[i] == "name" && words[i + 1] == "=") return words[i + 2];
  }
  return {};
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < line.size()) {
    const std::size_t end = line.find(' ', start);
    words.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return words;
}

std::string Joined(const std::vector<std::string>& words, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < words.size(); ++i) text += (text.empty() ? "" : " ") + words[i];
  return text;
}

}  // namespace

int main() {
  ov::standin::RecordCall(L"netsh");
  std::vector<std::string> words;
  for (const auto& arg : ov::standin::Arguments()) words.push_back(Narrow(arg));
  if (words.size() < 5 || words[0] != "advfirewall" || words[1] != "firewall" || words[3] != "rule")
    return 0;
  std::vector<std::string> rules = ReadRules();
  const std::string name = RuleName(words);
  if (words[2] == "add") {
    rules.push_back(Joined(words, 4));
    WriteRules(rules);
    return 0;
  }
  if (words[2] == "delete") {
    std::vector<std::string> kept;
    for (const std::string& rule : rules) {
      if (RuleName(Words(rule)) != name) kept.push_back(rule);
    }
    WriteRules(kept);
    return kept.size() == rules.size() ? 1 : 0;
  }
  return 0;
}
