#pragma once
// The Windows firewall's automation objects, driven late-bound through IDispatch (COM must be
// initialised on the thread).

#include "platform/firewall.h"

namespace ov {

class Win32Firewall : public Firewall {
 public:
  FirewallResult OpenPort(const std::string& name, int port, FirewallScope scope) override;
};

}  // namespace ov
