#pragma once

// The one bound on the memory of the request bodies being read or handled, all connections
// together (server.max-body-memory-in-megabytes).

#include <atomic>
#include <cstddef>
#include <utility>

namespace korvel::app {

// Bytes taken from the bound on request bodies in flight, given back when this ends.
class BodyReservation {
 public:
  BodyReservation() = default;
  BodyReservation(std::atomic<size_t>& used, size_t bytes) : used_(&used), bytes_(bytes) {}
  BodyReservation(BodyReservation&& other) noexcept
      : used_(std::exchange(other.used_, nullptr)), bytes_(other.bytes_) {}
  BodyReservation& operator=(BodyReservation&& other) noexcept {
    if (this != &other) {
      GiveBack();
      used_ = std::exchange(other.used_, nullptr);
      bytes_ = other.bytes_;
    }
    return *this;
  }
  ~BodyReservation() { GiveBack(); }
  explicit operator bool() const { return used_ != nullptr; }

 private:
  void GiveBack() {
    if (used_) used_->fetch_sub(bytes_, std::memory_order_relaxed);
    used_ = nullptr;
  }
  std::atomic<size_t>* used_ = nullptr;
  size_t bytes_ = 0;
};

// The one bound on the memory of request bodies in flight, shared by every connection: a body
// takes its size (a chunked one the route's limit, all it may grow to) before it is read and
// gives it back when its request has been handled.
class BodyBudget {
 public:
  explicit BodyBudget(size_t limit) : limit_(limit) {}
  // The bytes, or an empty reservation when they do not fit under the bound.
  BodyReservation Take(size_t bytes) {
    size_t used = used_.load(std::memory_order_relaxed);
    do {
      if (bytes > limit_ || used > limit_ - bytes) return {};
    } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return BodyReservation(used_, bytes);
  }
  size_t Limit() const { return limit_; }

 private:
  const size_t limit_;
  std::atomic<size_t> used_{0};
};

}  // namespace korvel::app
