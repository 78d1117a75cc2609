// Raises a flag for the length of a scope and lowers it again however the scope is left
// (a return, an exception): "busy", "probing", "running" markers.
#pragma once

namespace ov {

class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace ov
