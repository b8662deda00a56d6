// SPDX-License-Identifier: MIT
// Work done ahead of its consumer on a few threads, taken back strictly in order. The import
// reads photos this way: on a card reader or a network share every request waits for the
// device, and with several requests in flight those waits overlap instead of adding up.
#ifndef VELQUIST_PLATFORM_READ_AHEAD_H
#define VELQUIST_PLATFORM_READ_AHEAD_H

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace velquist {

template <typename Result>
class ReadAhead {
 public:
  using Job = std::function<Result(std::size_t index)>;

  // Runs job(0) .. job(count - 1), each once. With `depth` 0 nothing runs ahead: Take(i) runs
  // job(i) itself. Otherwise up to `threads` threads run the jobs in index order, never more
  // than `depth` past the one taken last, so at most depth + 1 results are held at a time.
  ReadAhead(std::size_t count, std::size_t depth, std::size_t threads, Job job)
      : count_(count), depth_(depth), job_(std::move(job)), slots_(depth == 0 ? 0 : count) {
    if (depth_ == 0) return;
    const std::size_t workers = std::min({std::max<std::size_t>(threads, 1), depth_, count_});
    workers_.reserve(workers);
    for (std::size_t k = 0; k < workers; ++k) workers_.emplace_back([this] { Work(); });
  }

  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // No thread outlives the run: jobs not yet started are dropped, running ones finish.
  ~ReadAhead() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  // The result of job(index); indices are taken in order 0, 1, 2, ... Waits while it runs.
  // An exception of the job is thrown here, at its own place in the order.
  Result Take(std::size_t index) {
    if (depth_ == 0) return job_(index);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return slots_[index].finished; });
    Slot slot = std::move(slots_[index]);
    slots_[index] = Slot{};
    taken_ = index + 1;
    wake_.notify_all();  // the window moved on
    lock.unlock();
    if (slot.error) std::rethrow_exception(slot.error);
    return std::move(*slot.result);
  }

 private:
  struct Slot {
    std::optional<Result> result;
    std::exception_ptr error;
    bool finished = false;
  };

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return stopping_ || (next_ < count_ && next_ <= taken_ + depth_); });
      if (stopping_) return;
      const std::size_t index = next_++;
      lock.unlock();
      Slot slot;
      try {
        slot.result.emplace(job_(index));
      } catch (...) {
        slot.error = std::current_exception();
      }
      slot.finished = true;
      lock.lock();
      slots_[index] = std::move(slot);
      done_.notify_all();
    }
  }

  const std::size_t count_;
  const std::size_t depth_;
  const Job job_;
  std::mutex mutex_;
  std::condition_variable wake_;  // workers: the window moved, or stop
  std::condition_variable done_;  // consumer: a job finished
  std::vector<Slot> slots_;
  std::size_t next_ = 0;   // the next job to start
  std::size_t taken_ = 0;  // the job the consumer takes next
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_READ_AHEAD_H
