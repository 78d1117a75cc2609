// Test helper: binds and starts the socket interface for the lifetime of the object.
#pragma once

#include <gtest/gtest.h>

#include "net/socket_binding.h"

namespace ov::testing {

class BoundSockets {
 public:
  BoundSockets() {
    bound_ = LoadSocketLibrary("");
    EXPECT_TRUE(bound_) << "the platform's socket library did not load";
    if (bound_) {
      EXPECT_EQ(StartupSocketInterface(), 0);
    }
  }
  ~BoundSockets() {
    if (!bound_) return;
    CleanupSocketInterface();
    ReleaseSocketLibrary();
  }
  BoundSockets(const BoundSockets&) = delete;
  BoundSockets& operator=(const BoundSockets&) = delete;

 private:
  bool bound_ = false;
};

// Takes the process's binding down for a test that needs a first load of its own (or none at
// all), and puts it back afterwards as it was (bound and started as often), so such a test also
// passes after others in one process.
class UnboundForTest {
 public:
  UnboundForTest() {
    while (SocketLibraryBound()) {
      ReleaseSocketLibrary();
      ++released_;
    }
  }
  ~UnboundForTest() {
    SetHiddenEntriesForTesting({});
    while (SocketLibraryBound()) ReleaseSocketLibrary();
    for (int i = 0; i < released_; ++i) {
      if (LoadSocketLibrary("")) StartupSocketInterface();
    }
  }
  UnboundForTest(const UnboundForTest&) = delete;
  UnboundForTest& operator=(const UnboundForTest&) = delete;

 private:
  int released_ = 0;
};

}  // namespace ov::testing
