#pragma once
// Plain Portuguese sentences for a download that did not deliver its file, one per cause, and
// which causes a new attempt can cure.

#include <string>

#include "installer/file_downloader.h"

namespace ov {

// "o servidor srv.test não foi encontrado. ..." — what went wrong with `url`, stored as `path`.
std::string DownloadFailureText(const DownloadResult& result, const std::string& url,
                                const std::string& path);

// A cut, reset or stalled transfer resumes from its ".part"; the other causes need a person.
bool RetryCanHelp(DownloadCause cause);

// A refused certificate or secure connection, or a file the vendor's signature does not vouch
// for: every later run meets it again until its cause is mended (the server, this computer's
// clock), so the user is not told that running again resumes the installation.
bool NeedsAMend(DownloadCause cause);

// The host (and port) part of an address.
std::string HostOf(const std::string& url);

}  // namespace ov
