#pragma once
// Opening a TCP port through the Windows firewall's automation objects.

#include <string>

namespace ov {

// Which remote addresses an opened port accepts: the computer's own subnet, or every address.
enum class FirewallScope { LocalSubnet, Any };

struct FirewallResult {
  enum class Status { Added, AlreadyOpen, Failed, Skipped };  // Skipped: no method on this Windows
  Status State = Status::Added;
  std::string Error;  // what failed, empty otherwise
};

class Firewall {
 public:
  virtual ~Firewall() = default;
  // Adds an enabled open TCP port with the given scope to the current profile's globally open
  // ports, unless that port is already open there under the same name.
  virtual FirewallResult OpenPort(const std::string& name, int port, FirewallScope scope) = 0;
};

}  // namespace ov
