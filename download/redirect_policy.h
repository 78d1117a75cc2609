// Which redirects a download may follow.
#pragma once

#include <string_view>

namespace ov {

// True when a hop from `from` to `to` would leave TLS (https to any other scheme): a download
// that started over TLS never continues in the clear.
bool RedirectLeavesTls(std::string_view from, std::string_view to);

}  // namespace ov
