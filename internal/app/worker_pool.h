#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korvel::app {

// A fixed set of threads taking jobs from one queue: the request handlers, which block on the
// database. A job submitted while threads are idle goes straight to the one that became idle
// last (its stack and caches are still warm, and the others stay asleep); a thread that finds
// jobs queued when it finishes one takes the next without sleeping. Each idle thread sleeps on
// a lock and condition of its own: the job is handed over there, after the pool's lock is
// released, so neither the thread woken nor the threads submitting wait for the pool's lock
// because of the hand-off.
class WorkerPool {
 public:
  void Start(size_t threads);
  void Submit(std::move_only_function<void()> job);
  // Runs the queued jobs, then ends the threads.
  void Stop();

 private:
  // A thread's place in the pool. Taken off the idle list (under the pool's lock) by the one
  // thread that then hands it a job, so `job` has one writer and one reader at a time.
  struct Slot {
    std::mutex mu;
    std::condition_variable ready;
    bool handed = false;
    std::move_only_function<void()> job;

    void Hand(std::move_only_function<void()> next);
    std::move_only_function<void()> Await();
  };

  void Run(Slot& self);

  std::mutex mu_;
  std::deque<std::move_only_function<void()>> jobs_;
  std::vector<Slot*> idle_;  // the most recently idle last
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace korvel::app
