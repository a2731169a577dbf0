/*
 * Runs submitted jobs on a fixed set of threads. A job goes directly to an idle thread's slot or,
 * with none idle, into the queue that threads check before they sleep. Stop lets queued jobs
 * finish before joining.
 */
#include "internal/app/worker_pool.h"

namespace korvel::app {

void WorkerPool::Start(size_t threads) {
  for (size_t i = 0; i < threads; ++i) slots_.push_back(std::make_unique<Slot>());
  for (auto& slot : slots_) threads_.emplace_back([this, slot = slot.get()] { Run(*slot); });
}

void WorkerPool::Submit(std::move_only_function<void()> job) {
  Slot* worker = nullptr;
  {
    std::lock_guard lock(mu_);
    if (idle_.empty()) {
      jobs_.push_back(std::move(job));
      return;
    }
    worker = idle_.back();
    idle_.pop_back();
  }
  worker->Hand(std::move(job));  // the slot lives as long as the pool
}

void WorkerPool::Stop() {
  std::vector<Slot*> idle;
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    idle.swap(idle_);
  }
  for (Slot* worker : idle) worker->Hand(nullptr);  // an empty job: look again, then end
  for (auto& t : threads_) t.join();
  threads_.clear();
  // Slots go after the joins, since running threads still use them.
  slots_.clear();
}

void WorkerPool::Slot::Hand(std::move_only_function<void()> next) {
  {
    std::lock_guard lock(mu);
    job = std::move(next);
    handed = true;
  }
  ready.notify_one();
}

std::move_only_function<void()> WorkerPool::Slot::Await() {
  std::unique_lock lock(mu);
  // The flag covers a job handed over before the wait begins, whose notification would otherwise
  // be lost.
  ready.wait(lock, [this] { return handed; });
  handed = false;
  return std::move(job);
}

void WorkerPool::Run(Slot& self) {
  while (true) {
    std::move_only_function<void()> job;
    {
      // Checking the queue and joining the idle list under one lock means Submit cannot queue a
      // job unseen by a thread about to sleep.
      std::lock_guard lock(mu_);
      if (!jobs_.empty()) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
      } else if (stopping_) {
        return;
      } else {
        idle_.push_back(&self);
      }
    }
    if (!job) job = self.Await();
    if (job) job();
  }
}

}  // namespace korvel::app
