// SPDX-License-Identifier: MIT
// The log's lines and the progress of a run, from the run's own thread to the window's. They
// are gathered and handed over in batches with one hand-over pending at a time, so a fast
// run cannot flood the window's queue, and the window repaints while the run reads.
#ifndef VELQUIST_APP_LOG_HAND_OVER_H
#define VELQUIST_APP_LOG_HAND_OVER_H

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velquist {

class LogHandOver {
 public:
  struct Progress {
    std::size_t index;
    std::size_t count;
  };
  struct Batch {
    std::vector<std::string> lines;
    std::optional<Progress> progress;
  };

  // On the run's thread. True when the caller must post a hand-over to the window: none is
  // pending. The post itself happens outside the lock, so that the window's thread never
  // waits for a run's thread that lost the processor in the middle of posting.
  bool AddLine(const std::string& line) {
    const std::lock_guard lock(mutex_);
    pending_.lines.push_back(line);
    return !std::exchange(posted_, true);
  }
  bool SetProgress(std::size_t index, std::size_t count) {
    const std::lock_guard lock(mutex_);
    pending_.progress = Progress{index, count};
    return !std::exchange(posted_, true);
  }

  // On the window's thread: what has gathered since the last hand-over.
  Batch Take() {
    const std::lock_guard lock(mutex_);
    posted_ = false;
    return std::exchange(pending_, Batch{});
  }

 private:
  std::mutex mutex_;
  Batch pending_;
  bool posted_ = false;
};

}  // namespace velquist

#endif  // VELQUIST_APP_LOG_HAND_OVER_H
