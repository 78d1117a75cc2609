#pragma once
// The answers the decision's Yes/No questions take when nobody is there to answer them
// (/SILENT, /VERYSILENT): always the one that leaves the customer's database server and data
// as they are.

namespace ov {

enum class DecisionQuestionId {
  OlderServer,    // a 1.5 or 2.0 server: remove it?
  OtherSoftware,  // removing it may disturb the other software using it: go on?
  Below30,        // a 2.1 or 2.5 server: replace it with 3.0, or keep it?
  UnknownServer,  // a server we do not know: install the product without touching it?
};

constexpr bool SilentAnswer(DecisionQuestionId question) {
  switch (question) {
    case DecisionQuestionId::OlderServer:
      return false;  // never uninstall a server (and the databases of others) unattended
    case DecisionQuestionId::OtherSoftware:
      return false;  // never put another vendor's software at risk unattended
    case DecisionQuestionId::Below30:
      return false;  // keep the working server; the product runs on it with the 2.1 database
    case DecisionQuestionId::UnknownServer:
      return true;  // the server stays untouched; only the product's files are installed
  }
  return false;
}

}  // namespace ov
