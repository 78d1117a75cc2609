// The server certificate check of the SChannel plug-in, done by hand with CryptoAPI because
// the SChannel credentials ask for manual validation (and Wine's SChannel checks nothing on its
// own): a chain built against the pinned CAs or the system's roots, the SSL policy with the host
// name, and a chain status free of every error (Wine's policy alone passes a leaf-only chain).
#pragma once

#include <windows.h>
// CryptoAPI needs the base types first.
#include <wincrypt.h>

#include <string>

namespace ov {

// Empty when `cert` is good for `host`; otherwise the failure text. `ca_pem` (PEM text, may
// hold several certificates) replaces the system's roots when not empty.
std::string CheckServerCertificate(PCCERT_CONTEXT cert, const std::string& host,
                                   const std::string& ca_pem);

}  // namespace ov
