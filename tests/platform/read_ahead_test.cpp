// SPDX-License-Identifier: MIT
// Work ahead on threads, taken back in order: every result at its own index whatever the
// depth and whatever order the jobs finish in, never more than `depth` ahead, and no thread
// left behind. Run under ThreadSanitizer by the test command as well.
#include "platform/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velquist {
namespace {

struct Depth {
  std::size_t depth;
  std::size_t threads;
};

class ReadAheadTest : public ::testing::TestWithParam<Depth> {};

TEST_P(ReadAheadTest, ResultsComeBackInOrderWhateverOrderTheyFinishIn) {
  const auto [depth, threads] = GetParam();
  constexpr std::size_t kCount = 60;
  std::atomic<int> running{0};
  std::atomic<int> mostRunning{0};
  // Later jobs of each window finish first: the scrambled order a slow device gives.
  ReadAhead<std::string> ahead(kCount, depth, threads, [&](std::size_t i) {
    const int now = ++running;
    for (int seen = mostRunning; now > seen && !mostRunning.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (7 - i % 7)));
    --running;
    return "photo " + std::to_string(i);
  });
  for (std::size_t i = 0; i < kCount; ++i) ASSERT_EQ(ahead.Take(i), "photo " + std::to_string(i));
  EXPECT_LE(static_cast<std::size_t>(mostRunning),
            std::max<std::size_t>(1, std::min(depth, threads)));
}

INSTANTIATE_TEST_SUITE_P(Depths, ReadAheadTest,
                         ::testing::Values(Depth{0, 0}, Depth{1, 1}, Depth{4, 2}, Depth{16, 16},
                                           Depth{100, 4}),
                         [](const auto& row) {
                           return "depth" + std::to_string(row.param.depth) + "_threads" +
                                  std::to_string(row.param.threads);
                         });

// Threads are added while the consumer waits: jobs that each wait until four of them run at
// once (as reads of a slow device overlap) all finish, and never more than the limit run.
// Without the growth the first job would wait for the others for ever (here: ten seconds).
TEST(ReadAhead, AConsumerKeptWaitingGetsMoreThreadsUpToTheLimit) {
  constexpr int kTogether = 4;
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int mostRunning = 0;
  bool everTogether = false;
  ReadAhead<bool> ahead(12, 8, kTogether, [&](std::size_t) {
    std::unique_lock<std::mutex> lock(mutex);
    mostRunning = std::max(mostRunning, ++running);
    if (running == kTogether) everTogether = true;
    changed.notify_all();
    const bool together =
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return everTogether; });
    --running;
    return together;
  });
  for (std::size_t i = 0; i < 12; ++i) EXPECT_TRUE(ahead.Take(i)) << "job " << i;
  EXPECT_EQ(mostRunning, kTogether);
}

TEST(ReadAhead, NeverRunsMoreThanDepthPastTheLastTaken) {
  constexpr std::size_t kDepth = 3;
  std::atomic<std::size_t> highestStarted{0};
  ReadAhead<std::size_t> ahead(50, kDepth, 8, [&](std::size_t i) {
    for (std::size_t seen = highestStarted;
         i > seen && !highestStarted.compare_exchange_weak(seen, i);) {
    }
    return i;
  });
  for (std::size_t i = 0; i < 50; ++i) {
    // Give the workers every chance to run past the window before checking.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_LE(highestStarted.load(), i + kDepth);
    ASSERT_EQ(ahead.Take(i), i);
  }
}

TEST(ReadAhead, AFailingJobReportsAtItsOwnPlaceAndStallsNoOther) {
  for (std::size_t depth : {std::size_t{0}, std::size_t{1}, std::size_t{16}}) {
    ReadAhead<int> ahead(10, depth, 4, [](std::size_t i) {
      if (i == 3) throw std::runtime_error("unreadable");
      return static_cast<int>(i);
    });
    for (std::size_t i = 0; i < 10; ++i) {
      if (i == 3) {
        EXPECT_THROW(ahead.Take(i), std::runtime_error);
      } else {
        EXPECT_EQ(ahead.Take(i), static_cast<int>(i));
      }
    }
  }
}

TEST(ReadAhead, StoppingEarlyJoinsEveryThread) {
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  {
    ReadAhead<int> ahead(1000, 16, 16, [&](std::size_t i) {
      ++started;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++finished;
      return static_cast<int>(i);
    });
    EXPECT_EQ(ahead.Take(0), 0);
  }
  // Only photo 0 and the window after it (1 to 1 + 16) were ever started, and the destructor
  // waited for every job it had started.
  EXPECT_LE(started.load(), 1 + 1 + 16);
  EXPECT_EQ(finished.load(), started.load());
}

}  // namespace
}  // namespace velquist
