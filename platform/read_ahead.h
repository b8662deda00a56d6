// SPDX-License-Identifier: MIT
// Work done ahead of its consumer on a few threads, taken back strictly in order. The import
// reads photos this way: on a card reader or a network share every request waits for the
// device, and with several requests in flight those waits overlap instead of adding up.
#ifndef VELQUIST_PLATFORM_READ_AHEAD_H
#define VELQUIST_PLATFORM_READ_AHEAD_H

#include <algorithm>
#include <chrono>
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
  // One thread starts at once, and more as the consumer finds its job unfinished (see Take):
  // jobs that wait on a slow device soon have every thread, while jobs served from memory
  // get no more than the processor has cores (each thread costs its stack and its
  // allocator's memory, which a short run pays for in page faults, and a switch to it).
  ReadAhead(std::size_t count, std::size_t depth, std::size_t threads, Job job)
      : count_(count),
        depth_(depth),
        batch_(std::max<std::size_t>(1, depth / 4)),
        maxWorkers_(std::min({std::max<std::size_t>(threads, 1), depth, count})),
        job_(std::move(job)),
        slots_(depth == 0 ? 0 : count) {
    if (depth_ == 0 || count_ == 0) return;
    workers_.reserve(maxWorkers_);
    workers_.emplace_back([this] { Work(); });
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
    const auto finished = [&] { return slots_[index].finished; };
    // A consumer kept waiting is what tells that the jobs need more threads. Up to one a core
    // comes at the first wait: jobs served from memory are work for the processor. Past that,
    // one more comes after each fifth of a millisecond of waiting, up to the limit: a photo
    // from memory takes a few hundredths of one, a read from a cold disk or a share some
    // tenths, and threads for jobs that only compute would each cost a switch per job. Only
    // this thread starts workers, so workers_ needs no lock of its own.
    bool waitedLong = false;
    while (!finished()) {
      if (workers_.size() < maxWorkers_) {
        if (workers_.size() < cores_ || waitedLong) workers_.emplace_back([this] { Work(); });
        waitedLong = !done_.wait_for(lock, std::chrono::microseconds(200), finished);
      } else {
        done_.wait(lock, finished);
      }
    }
    Slot slot = std::move(slots_[index]);
    slots_[index] = Slot{};
    taken_ = index + 1;
    // Workers that found the window full sleep until it has room for a batch of jobs, not
    // just one: waking a thread for every job taken costs more than the job itself when the
    // files come from memory. A wish with no thread waiting costs no system call.
    if (RoomForABatch()) wake_.notify_one();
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
      // A worker goes on while the window has room; once it is full, it sleeps until a
      // batch fits.
      if (next_ >= count_ || next_ > taken_ + depth_) {
        wake_.wait(lock, [&] { return stopping_ || (next_ < count_ && RoomForABatch()); });
      }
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
      done_.notify_one();  // only the consumer waits here
    }
  }

  // Whether jobs up to a batch past the next one fit in the window (at most depth_ past the
  // one taken last). A batch is one job when the window is that small.
  bool RoomForABatch() const { return next_ + batch_ <= taken_ + depth_ + 1; }

  const std::size_t count_;
  const std::size_t depth_;
  const std::size_t batch_;
  const std::size_t maxWorkers_;
  const std::size_t cores_ = std::max(1u, std::thread::hardware_concurrency());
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
