/*
 * Compares URL schemes case-insensitively; only a hop that starts from HTTPS can count as leaving
 * TLS.
 */
#include "download/redirect_policy.h"

#include "net/text_utils.h"
#include "protocols/http_text.h"

namespace ov {

bool RedirectLeavesTls(std::string_view from, std::string_view to) {
  const bool secure_before = UpperAscii(SplitUrl(from).Prot) == "HTTPS";
  return secure_before && UpperAscii(SplitUrl(to).Prot) != "HTTPS";
}

}  // namespace ov
