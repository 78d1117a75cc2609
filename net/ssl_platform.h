// The platform's TLS plug-in (OpenSSL on Linux, SChannel on Windows), the one new sockets get.
#pragma once

#include <memory>

#include "net/ssl_custom.h"

namespace ov {

// The TSSLClass of the platform's plug-in.
std::unique_ptr<TCustomSSL> CreatePlatformSSL(TTCPBlockSocket* owner);

}  // namespace ov
