// The English line ovfetch prints for a start that did not complete, by its cause.
#pragma once

#include <string>

#include "download/downloader_types.h"

namespace ov::fetch {

// "download of URL failed: connection refused", "... failed: the server answered 404 Not
// Found", ...; `ftp` picks the wording of a server reply.
std::string FailureMessage(const std::string& url, const TDownloadResult& result, bool ftp);
// A path with the platform's own separators.
std::string NativePath(std::string path);

}  // namespace ov::fetch
