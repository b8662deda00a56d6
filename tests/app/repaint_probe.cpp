// SPDX-License-Identifier: MIT
// How alive the window stays during a long run: shows the window over the program's own data
// folder, runs the import on the PHOTOs given (as a drop of them does, opening nothing) and
// reports the longest time between two paints of the window while the run went on, and the
// longest between two ticks of a 10 ms timer. A measuring tool, not a test:
// scripts/measure-repaint.sh runs it on a cold disk under xvfb-run.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/Unit1.h"
#include "platform/error_box.h"
#include "platform/gui_application.h"
#include "platform/paths.h"

namespace velquist {
namespace {

class PaintClock : public QObject {
 public:
  PaintClock(const QWidget& window, const QElapsedTimer& clock) : window_(window), clock_(clock) {}
  std::vector<qint64> paints;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == &window_) {
      paints.push_back(clock_.nsecsElapsed());
    }
    return false;
  }

 private:
  const QWidget& window_;
  const QElapsedTimer& clock_;
};

struct Gap {
  qint64 length = 0;
  qint64 start = 0;
};

Gap LongestGap(const std::vector<qint64>& times, qint64 from, qint64 to) {
  Gap longest;
  qint64 previous = from;
  for (qint64 time : times) {
    if (time < from) continue;
    time = std::min(time, to);
    if (time - previous > longest.length) longest = {time - previous, previous - from};
    previous = time;
    if (time == to) return longest;
  }
  if (to - previous > longest.length) longest = {to - previous, previous - from};
  return longest;
}

// How long this thread has waited, ready to run, for a processor (Linux schedstat); -1 where
// the system does not tell.
qint64 ReadyButWaiting() {
  std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
  if (file == nullptr) return -1;
  long long running = 0;
  long long waiting = -1;
  if (std::fscanf(file, "%lld %lld", &running, &waiting) != 2) waiting = -1;
  std::fclose(file);
  return waiting;
}

}  // namespace
}  // namespace velquist

// Drops the clean pages of every file from the page cache, as `echo 3 >
// /proc/sys/vm/drop_caches` does; the pages of the running program stay, being in use.
bool DropCaches() {
  ::sync();
  std::FILE* file = std::fopen("/proc/sys/vm/drop_caches", "w");
  if (file == nullptr) return false;
  const bool written = std::fputs("3\n", file) >= 0;
  return std::fclose(file) == 0 && written;
}

int main(int argc, char** argv) {
  velquist::GuiApplication application(argc, argv);
  bool idle = false;
  bool warmUp = false;
  bool favourWindow = false;
  std::vector<std::filesystem::path> photos;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--idle") {
      idle = true;
    } else if (argument == "--warm-up") {
      warmUp = true;
    } else if (argument == "--favour-window") {
      favourWindow = true;
    } else {
      photos.push_back(std::filesystem::absolute(argument));
    }
  }
  if (idle == !photos.empty()) {
    std::fprintf(stderr,
                 "usage: repaint_probe [--warm-up] [--favour-window] PHOTO...   or   "
                 "repaint_probe --idle\n"
                 "--warm-up: one run first, then the page cache dropped (needs root), then the "
                 "measured run\n"
                 "--favour-window: the window's thread (not the run's) ahead of other programs, "
                 "as on a machine that is not shared (needs root)\n");
    return 2;
  }

  QElapsedTimer clock;
  clock.start();
  velquist::WindowServices services;
  services.open = [](const QUrl&) {};
  velquist::TForm1 window(velquist::ExecutableFolder().parent_path() / "bin", services);
  velquist::PaintClock paints(window, clock);
  QApplication::instance()->installEventFilter(&paints);

  qint64 started = 0;
  qint64 ended = 0;
  std::vector<qint64> ticks;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  std::vector<qint64> waits;  // the window's thread's time spent ready to run but not running
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ticks.push_back(clock.nsecsElapsed());
    waits.push_back(velquist::ReadyButWaiting());
  });
  const auto measure = [&] {
    ticker.start(10);
    started = clock.nsecsElapsed();
    if (idle) {
      // A second of the idle window with its log moving, for comparison.
      auto* lines = new QTimer(&window);
      QObject::connect(lines, &QTimer::timeout, [&] { window.AppendLog("idle"); });
      lines->start(1);
      QTimer::singleShot(1000, [&] {
        ended = clock.nsecsElapsed();
        QCoreApplication::quit();
      });
      return;
    }
    if (favourWindow) {
      // Once the run's thread exists (its reader threads take its priority, not this one's),
      // the window's thread goes ahead of it and of the other programs on the machine.
      QTimer::singleShot(0, [] {
        const auto thread = static_cast<id_t>(::gettid());
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, thread);
        if (errno != 0 || ::setpriority(PRIO_PROCESS, thread, std::max(nice - 10, -20)) != 0) {
          std::fprintf(stderr, "repaint_probe: cannot raise the window's priority (not root?)\n");
        }
      });
    }
    velquist::RunGuarded([&] { window.ImportGiven(photos); });
    ended = clock.nsecsElapsed();
    QTimer::singleShot(200, [] { QCoreApplication::quit(); });
  };
  // The window settles first: its own start (fonts and code read from a cold disk) is not the
  // run's.
  window.show();
  QTimer::singleShot(1000, [&] {
    if (!warmUp) return measure();
    velquist::RunGuarded([&] { window.ImportGiven(photos); });
    if (!DropCaches()) {
      std::fprintf(stderr, "repaint_probe: cannot drop the page cache (not root?)\n");
      QCoreApplication::exit(1);
      return;
    }
    QTimer::singleShot(500, measure);
  });
  if (QApplication::exec() != 0) return 1;

  std::size_t during = 0;
  for (const qint64 time : paints.paints) during += time >= started && time <= ended ? 1 : 0;
  const velquist::Gap paintGap = velquist::LongestGap(paints.paints, started, ended);
  const velquist::Gap tickGap = velquist::LongestGap(ticks, started, ended);
  const auto ms = [](qint64 ns) { return static_cast<double>(ns) / 1e6; };
  // Of the longest gap between two ticks, the part the window's thread stood ready to run while
  // the processors ran other threads and programs.
  double waited = -1;
  const auto gapEnd =
      std::find(ticks.begin(), ticks.end(), started + tickGap.start + tickGap.length);
  if (gapEnd != ticks.begin() && gapEnd != ticks.end()) {
    const auto index = static_cast<std::size_t>(gapEnd - ticks.begin());
    if (waits[index] >= 0 && waits[index - 1] >= 0) waited = ms(waits[index] - waits[index - 1]);
  }
  std::printf(
      "%s %.0f ms, %zu paints; longest time without a paint %.1f ms (from %.0f ms on); longest "
      "time between two ticks of a 10 ms timer %.1f ms (from %.0f ms on; %.1f ms of it ready to "
      "run but waiting for a processor)\n",
      idle ? "idle" : "run", ms(ended - started), during, ms(paintGap.length), ms(paintGap.start),
      ms(tickGap.length), ms(tickGap.start), waited);
  return 0;
}
