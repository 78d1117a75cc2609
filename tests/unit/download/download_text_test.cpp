// Redirect targets, names offered by servers, Content-Range values and event counts.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "download/download_result.h"
#include "download/http_response_head.h"
#include "download/url_reference.h"

namespace ov {
namespace {

// The base has a port, a folder and a query, so each kind of reference shows what it keeps: the
// scheme only, the authority, the folder, or the path with a new query.
TEST(UrlReference, ResolvesAgainstTheRequestedUrl) {
  const std::string base = "http://h:81/pub/dir/file.rar?x=1";
  struct Case {
    std::string reference, expected;
  } cases[] = {
      {"http://other/a.rar", "http://other/a.rar"},
      {"//cdn:8080/a.rar", "http://cdn:8080/a.rar"},
      {"/root.rar", "http://h:81/root.rar"},
      {"sibling.rar", "http://h:81/pub/dir/sibling.rar"},
      {"../up.rar?y=2", "http://h:81/pub/up.rar?y=2"},
      {"./../../../top.rar", "http://h:81/top.rar"},
      {"?z=3", "http://h:81/pub/dir/file.rar?z=3"},
  };
  // "./../../../top.rar" climbs three levels from /pub/dir/ but stops at the root, giving
  // /top.rar.
  for (const Case& c : cases)
    EXPECT_EQ(ResolveUrlReference(base, c.reference), c.expected) << c.reference;
  // Host case and the default port 80 do not make authorities differ; port 81 does.
  EXPECT_EQ(UrlAuthority("http://H:80/x"), UrlAuthority("http://h/y"));
  EXPECT_NE(UrlAuthority("http://h:81/x"), UrlAuthority("http://h/x"));
}

TEST(ResponseHead, ProbedNames) {
  struct Case {
    std::string line, expected;
  } cases[] = {{"Content-Disposition: attachment; filename=\"a b.zip\"", "a b.zip"},
               {"Content-Disposition: attachment; filename=plain.rar", "plain.rar"},
               {"Content-Disposition: filename=\"C:\\\\Windows\\\\evil.dll\"", "evil.dll"},
               {"Content-Disposition: filename=/etc/passwd", "passwd"},
               {"Content-Disposition: filename=..", ""},
               {"Content-Disposition: filename=\"\"", ""},
               {"Content-Type: text/plain", ""}};
  for (const Case& c : cases) {
    // The head is given as lines, with the status line first and an empty line last. A filename
    // keeps only its last segment after / or \, and ".." or an empty name gives no name.
    EXPECT_EQ(ProbedFileName({"HTTP/1.0 200 OK", c.line, ""}), c.expected) << c.line;
  }
}

TEST(ResponseHead, HeaderValuesAndContentRange) {
  const std::vector<std::string> head = {"HTTP/1.0 302 Found", "LOCATION:   /x ", "Location: /y"};
  // The first matching header wins. Its name matches in any letter case, and the value loses its
  // surrounding spaces.
  EXPECT_EQ(HeaderValue(head, "Location"), "/x");
  // A value of spaces only counts as absent.
  EXPECT_FALSE(HeaderValue({"Location:  "}, "Location"));
  const auto full = ParseContentRange("bytes 100-199/5000000000");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->first, 100);
  EXPECT_EQ(full->last, 199);
  // 5000000000 exceeds 32 bits, so the total is kept in 64 bits.
  EXPECT_EQ(full->total, 5000000000LL);
  const auto unsatisfied = ParseContentRange("bytes */42");
  ASSERT_TRUE(unsatisfied);
  // The "*" form of an unsatisfied range has no first byte; -1 stands for it.
  EXPECT_EQ(unsatisfied->first, -1);
  EXPECT_EQ(unsatisfied->total, 42);
  // The unit must be bytes, the total a number, and the range two non-negative ends.
  EXPECT_FALSE(ParseContentRange("items 1-2/3"));
  EXPECT_FALSE(ParseContentRange("bytes 1-2/x"));
  EXPECT_FALSE(ParseContentRange("bytes 5/10"));
  EXPECT_FALSE(ParseContentRange("bytes -5-9/10"));
}

// Beyond 2 GiB both counts shrink by the same factor: a bar is full exactly at the end.
TEST(EngineCounts, EventsKeepTheRatioBeyond32Bits) {
  struct Case {
    std::int64_t total, done;
    std::int32_t event_total, event_done;
  } cases[] = {{5000, 5, 5000, 5},
               {0, 123, 0, 123},
               {6LL << 30, 3LL << 30, 3 << 29, 3 << 28},
               {6LL << 30, 6LL << 30, 3 << 29, 3 << 29}};
  for (const Case& c : cases) {
    // In the third case, 6 GiB does not fit an int32 even when halved, so both counts shrink by 4:
    // 6442450944 becomes 1610612736 and 3221225472 becomes 805306368, still one half.
    const EventCountPair counts = EventCounts(c.total, c.done);
    EXPECT_EQ(counts.total, c.event_total) << c.total;
    EXPECT_EQ(counts.done, c.event_done) << c.total;
  }
}

// The saved name is the decoded last segment; decoding never yields a folder or a control byte.
TEST(UrlReference, FileNameFromUrlPath) {
  struct Case {
    std::string path, expected;
  } cases[] = {{"/pub/file%20with%20spaces.bin", "file with spaces.bin"},
               {"/a%C3%A7%C3%A3o.bin", "a\xC3\xA7\xC3\xA3o.bin"},
               {"/x/..%2F..%2Fevil.exe", "evil.exe"},
               {"/x/%2E%2E", ""},
               {"/x/a%0D%0Ab", ""},
               {"/dir/", ""}};
  // A decoded slash splits segments, so only evil.exe stays; a decoded "..", a CR LF pair or a
  // trailing slash gives no name.
  for (const Case& c : cases) EXPECT_EQ(FileNameFromUrlPath(c.path), c.expected) << c.path;
}

// A failed write to the part file is told by the system's error of that write.
TEST(PartFileWrite, CauseFollowsTheSystemsError) {
  using K = FileWriteError::Kind;
  EXPECT_EQ(PartFileWriteFailure(K::DiskFull), TDownloadFailure::DiskFull);
  EXPECT_EQ(PartFileWriteFailure(K::AccessDenied), TDownloadFailure::AccessDenied);
  EXPECT_EQ(PartFileWriteFailure(K::Other), TDownloadFailure::WriteFailed);
  // The detail quotes the system's error number as given.
  EXPECT_EQ(PartFileWriteDetail(1117), "writing the part file failed (system error 1117)");
}

}  // namespace
}  // namespace ov
