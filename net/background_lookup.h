// One address lookup (ResolveSin) on a short-lived worker thread, so that the thread that asked
// can go on answering (a window's messages, a stop request) while a slow name server is waited
// for. The worker owns copies of its inputs and shares only its result slot with the caller: a
// caller that gives up leaves it running on its own, and its late result goes with the slot.
// While it runs the worker holds a use of the socket binding (RetainSocketLibrary), so the
// library it calls into is never unloaded beneath it. The classic lookups inside ResolveSin
// still take the binding's lock, one at a time across the process.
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

  // Starts the lookup; when no thread can be had, it runs here before the constructor returns.
  explicit BackgroundLookup(const Query& query);
  // Waits for a worker that has finished; one still running is left to end on its own.
  ~BackgroundLookup();
  BackgroundLookup(const BackgroundLookup&) = delete;
  BackgroundLookup& operator=(const BackgroundLookup&) = delete;

  // Waits at most `ms` for the outcome; true once it is there.
  bool WaitFor(std::int32_t ms);
  // ResolveSin's result and record; only after WaitFor returned true.
  int Result(TVarSin& sin) const;

  struct Slot;

 private:
  std::shared_ptr<Slot> slot_;
  std::thread worker_;
};

}  // namespace ov
