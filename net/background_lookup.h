// One address lookup (ResolveSin) on a short-lived worker thread, so that the thread that asked
// can go on answering (a window's messages, a stop request) while a slow name server is waited
// for. The worker owns copies of its inputs and shares only its result slot with the caller: a
// caller that gives up leaves it running on its own, and its late result goes with the slot.
//
// While it runs the worker holds a use of the socket binding (RetainSocketLibrary), so the
// library it calls into is never unloaded beneath it; it gives that use back before it hands
// over its result and touches nothing of the binding afterwards. A process may end while a
// worker still runs: the worker reaches only its own slot and the binding's state, which lives
// until the process is gone. When the binding is not loaded, or no thread can be had, the
// lookup runs on the caller's thread (unbound, it fails at once).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "net/socket_binding.h"

namespace ov {

class BackgroundLookup {
 public:
  // ResolveSin's inputs.
  struct Query {
    std::string host;
    std::string port;
    int family = ws::kAfUnspec;
    int protocol = 0;
    int socket_type = 0;
    bool prefer_ip4 = true;
  };

  // Starts the lookup.
  explicit BackgroundLookup(const Query& query);
  // Waits for a worker that has handed over its result; one still running is left to end on
  // its own.
  ~BackgroundLookup();
  BackgroundLookup(const BackgroundLookup&) = delete;
  BackgroundLookup& operator=(const BackgroundLookup&) = delete;

  // Waits at most `ms` for the outcome; true once it is there.
  bool WaitFor(std::int32_t ms);
  // ResolveSin's result and record; only after WaitFor returned true.
  int Result(TVarSin& sin) const;

  // Workers of the whole process that have not yet given back their use of the binding (for
  // tests that replace the binding's entries and must not do so beneath a running lookup).
  static int Running();

  struct Slot;

 private:
  std::shared_ptr<Slot> slot_;
  std::thread worker_;
};

}  // namespace ov
