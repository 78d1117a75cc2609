/*
 * Replays a download in a fixed order. It records the request, writes half the body to the ".part"
 * file and runs DuringTransfer, which may call Pause. Scripted failures follow, one per call, and
 * an unknown address then fails as a cut connection. Otherwise it checks the whole body and writes
 * the named file.
 */
#include "support/fake_downloader.h"

#include "crypto/sha256.h"

namespace ov::test {

DownloadResult FakeDownloader::Download(const std::string& url, const std::string& folder,
                                        const std::string& name) {
  Requests.push_back({url, folder, name});
  paused_ = false;
  if (!RaisedError.empty()) {
    DownloadResult raised = DownloadResult::Failure(DownloadCause::Other);
    raised.Detail = RaisedError;
    return raised;
  }
  const std::string part = folder + name + ".part";
  const auto body = Served.find(url);
  // For an unknown address the ".part" holds half of "partial", which is "par" (7 / 2 = 3 bytes).
  const std::string bytes = body == Served.end() ? std::string("partial") : body->second;
  files_.Put(part, bytes.substr(0, bytes.size() / 2));
  if (DuringTransfer) DuringTransfer();
  if (paused_) return DownloadResult::Pause();  // the ".part" stays for a later resume
  if (auto failures = Failures.find(url); failures != Failures.end() && !failures->second.empty()) {
    const DownloadResult failure = failures->second.front();
    failures->second.erase(failures->second.begin());
    return failure;
  }
  if (body == Served.end()) return DownloadResult::Failure(DownloadCause::ConnectionCut);
  // The ".part" goes before the check runs, so a rejected file leaves neither it nor the named
  // file.
  files_.Files.erase(part);
  if (check_ && !check_(folder + name, *crypto::Sha256Of(bytes)))
    return DownloadResult::Failure(DownloadCause::Rejected);
  files_.Put(folder + name, bytes);
  DownloadResult completed;
  completed.Bytes = bytes.size();
  return completed;
}

}  // namespace ov::test
