// A throw-away PKI for TLS tests, made at test time by make_test_pki.sh with the openssl
// program (a Unix program in the Windows build too) in a fresh folder under /tmp, removed with
// the object. See the script for the certificates it holds.
#pragma once

#include <memory>
#include <string>

namespace ov::testing {

class TestPki {
 public:
  // Null with a reason in `error` when the openssl program fails or is missing.
  static std::unique_ptr<TestPki> Make(std::string* error);
  ~TestPki();
  TestPki(const TestPki&) = delete;
  TestPki& operator=(const TestPki&) = delete;

  // A file of the PKI ("ca.pem", "good.pem", ...) as a Unix program names it.
  std::string UnixPath(const std::string& name) const { return unix_folder_ + "/" + name; }
  // The same file as this process names it.
  std::string Path(const std::string& name) const;
  // The file's bytes.
  std::string Read(const std::string& name) const;

 private:
  TestPki() = default;
  std::string unix_folder_;
};

}  // namespace ov::testing
