#pragma once

// The reply gating of a kept-alive connection: the handling of a request ends with two
// events on two threads, its reply sent (by whichever thread sent it) and the next request's
// first bytes read (on the I/O thread). Whichever comes last carries the connection on, so a
// keep-alive request costs no hand-back to the I/O thread.

#include <atomic>

namespace korvel::app {

class ReplyGate {
 public:
  // A new request: both events awaited, or the reply alone when nothing is read ahead
  // (pipelined bytes are in the buffer, or the connection ends after the reply).
  void Open(bool reading_ahead) { done_.store(reading_ahead ? 0 : kNextRead); }

  // Each is true for the one of the two that came last.
  bool ReplySent() { return Arrive(kReplySent); }
  bool NextRead() { return Arrive(kNextRead); }

  bool IsReplySent() const { return (done_.load() & kReplySent) != 0; }

 private:
  static constexpr int kReplySent = 1;
  static constexpr int kNextRead = 2;
  static constexpr int kBothDone = kReplySent | kNextRead;

  bool Arrive(int event) { return (done_.fetch_or(event) | event) == kBothDone; }

  std::atomic<int> done_{0};
};

}  // namespace korvel::app
