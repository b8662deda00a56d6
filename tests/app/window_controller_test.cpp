// SPDX-License-Identifier: MIT
// The window's logic without a toolkit: the controller over a toolkit of the test's own, whose
// event loop is a queue on the test's thread, whose dialog hands over the test's picks and
// whose message box, opener and error box only record. The runs are real: sample photos, a
// template, a page written. Runs on Linux and, under wine, on Windows.
#include "app/window_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/build_settings.h"
#include "app/selection/arguments.h"
#include "platform/paths.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_dirs.h"

namespace velquist {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::SourceDir;
using testing::TempFolder;
using testing::WriteFileBytes;

fs::path SamplePhoto(const char* name) { return SourceDir() / "tests/cli/photos" / name; }

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The toolkit of the test. What the window showed and did goes to `events`, in order.
class FakeToolkit final : public WindowToolkit {
 public:
  WindowController* controller = nullptr;

  std::vector<std::string> events;
  std::vector<std::string> log;
  std::string caption = "Velquist";
  bool controlsEnabled = true;
  std::optional<std::string> progress;
  std::string lastProgress;                                // the last one shown, hidden or not
  std::deque<std::optional<std::vector<fs::path>>> picks;  // none: the dialog is cancelled
  std::vector<std::string> messages;
  std::vector<fs::path> documents;
  std::vector<std::string> addresses;
  std::vector<std::string> errors;  // what reached the error box
  // Called on the window's thread at the dialog, that is, in the middle of a run.
  std::function<void()> atTheDialog;
  // A quit of the event loop that the loop meets during the run, with its exit code.
  std::optional<int> loopQuit;
  // Hand-overs kept back by the event loop until ReleaseHandOvers, as if it delivered them late.
  bool holdHandOvers = false;

  // Handles what has been posted, as an idle event loop does.
  void TurnLoop() {
    while (HandleOne(/*wait=*/false)) {
    }
  }

  // Delivers the hand-overs held back; how many there were.
  int ReleaseHandOvers() {
    int held = 0;
    {
      const std::lock_guard lock(mutex_);
      held = std::exchange(heldHandOvers_, 0);
    }
    for (int i = 0; i < held; ++i) Post([this] { controller->HandOver(); });
    TurnLoop();
    return held;
  }

  void PostHandOver() override {
    {
      const std::lock_guard lock(mutex_);
      if (holdHandOvers) {
        ++heldHandOvers_;
        return;
      }
    }
    Post([this] { controller->HandOver(); });
  }
  void PostRunEnded() override {
    Post([this] { controller->RunThreadEnded(); });
  }
  void RunOnWindowThread(const std::function<void()>& call) override {
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    Post([&] {
      call();
      const std::lock_guard lock(mutex);
      done = true;
      doneChanged.notify_all();
    });
    std::unique_lock lock(mutex);
    doneChanged.wait(lock, [&] { return done; });
  }
  void PostStartRun() override {
    Post([this] { Guarded([this] { controller->StartScheduledRun(); }); });
  }
  std::optional<int> TurnLoopUntil(const std::function<bool()>& finished) override {
    while (!finished()) HandleOne(/*wait=*/true);
    return std::exchange(loopQuit, std::nullopt);
  }

  void Show() override {
    events.push_back("show");
    Guarded([this] { controller->FormShow(); });
  }
  void SetCaption(const std::string& text) override { caption = text; }
  void SetRunControlsEnabled(bool enabled) override {
    controlsEnabled = enabled;
    events.push_back(enabled ? "controls on" : "controls off");
  }
  void ShowProgress(const std::string& text) override { progress = lastProgress = text; }
  void HideProgress() override {
    progress.reset();
    events.push_back("progress hidden");
  }
  void ClearLog() override { log.clear(); }
  void AppendLines(const std::vector<std::string>& lines) override {
    log.insert(log.end(), lines.begin(), lines.end());
  }
  void RunEnded() override { events.push_back("run ended"); }
  void Close() override {
    events.push_back(controller->CloseRequested() ? "closed" : "close refused");
  }
  void Quit(int exitCode) override { events.push_back("quit " + std::to_string(exitCode)); }

  bool PickFiles(const OpenDialogSettings& /*settings*/, std::vector<fs::path>& picked) override {
    events.push_back("dialog");
    if (atTheDialog) std::exchange(atTheDialog, nullptr)();
    if (picks.empty()) throw std::logic_error("the test picked nothing");
    const std::optional<std::vector<fs::path>> pick = picks.front();
    picks.pop_front();
    if (!pick) return false;
    picked = *pick;
    return true;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void OpenDocument(const fs::path& document) override { documents.push_back(document); }
  void OpenAddress(const std::string& address) override { addresses.push_back(address); }

 private:
  // A handler's call, as the toolkits make it: what escapes goes to the error box.
  void Guarded(const std::function<void()>& call) {
    try {
      call();
    } catch (const std::exception& error) {
      errors.emplace_back(error.what());
    }
  }

  void Post(std::function<void()> call) {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(call));
    queueChanged_.notify_all();
  }

  bool HandleOne(bool wait) {
    std::unique_lock lock(mutex_);
    if (wait) queueChanged_.wait(lock, [this] { return !queue_.empty(); });
    if (queue_.empty()) return false;
    const std::function<void()> call = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    call();
    return true;
  }

  std::mutex mutex_;
  std::condition_variable queueChanged_;
  std::deque<std::function<void()>> queue_;
  int heldHandOvers_ = 0;
};

class WindowControllerTest : public ::testing::Test {
 protected:
  WindowControllerTest() : controller_(program_.path(), toolkit_) {
    toolkit_.controller = &controller_;
    fs::create_directories(program_.path() / "ini");
    fs::create_directories(program_.path() / "templates");
    WriteFileBytes(program_.path() / "ini" / "t.txt", "1.0.0.7\r\n");
    WriteFileBytes(TemplateFile(), ReadFileBytes(SourceDir() / "tests/cli/template.html"));
    WriteFileBytes(program_.path() / "readme.txt", "Velquist\n");
    for (const char* name : {"eiffel.jpg", "rome.jpg", "no-gps.jpg"}) {
      fs::copy_file(SamplePhoto(name), photos_.path() / name);
    }
    TemplatePath.clear();
    VersionLabel.clear();
  }

  fs::path TemplateFile() const { return program_.path() / "templates" / "template.html"; }
  fs::path Photo(const char* name) const { return photos_.path() / name; }

  // A GPX of two fixes 20 minutes apart around no-gps.jpg's 06:00:00 UTC, as `name` beside
  // the photos, and the window started as with --camera-zone +02:00, the zone of that photo's
  // clock.
  fs::path StartWithDayTrack(const char* name) {
    const fs::path track = photos_.path() / name;
    WriteFileBytes(track,
                   "<?xml version=\"1.0\"?><gpx version=\"1.1\" "
                   "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>"
                   "<trkpt lat=\"48.0\" lon=\"2.0\"><time>2021-06-02T05:50:00Z</time></trkpt>"
                   "<trkpt lat=\"48.2\" lon=\"2.4\"><time>2021-06-02T06:10:00Z</time></trkpt>"
                   "</trkseg></trk></gpx>\n");
    const std::string options[] = {"--camera-zone", "+02:00"};
    controller_.ShowAndImport(
        ParseArguments(std::vector<std::string_view>(std::begin(options), std::end(options)),
                       /*photosRequired=*/false));
    return track;
  }
  fs::path Page() const { return photos_.path() / "my_album.html"; }

  // The log of a run on rome.jpg and eiffel.jpg, in that order.
  std::vector<std::string> LogOfTwo() const {
    return {"Beginning to parse exif information of photos...",
            std::string(64, '-'),
            "",
            "file_1: rome.jpg",
            "latitude=41.9, longitude=12.5, OriginalDateTime=2021:05:20 09:30:00",
            "Added OK!",
            "",
            "file_2: eiffel.jpg",
            "latitude=48.8566666666667, longitude=2.29453333333333, "
            "OriginalDateTime=2021:06:01 10:00:00",
            "Added OK!",
            "",
            std::string(39, '-'),
            "",
            "Total added 2 photos in this album.",
            "The album html file was saved as " + PathText(Page())};
  }

  TempFolder program_;
  TempFolder photos_;
  FakeToolkit toolkit_;
  WindowController controller_;
};

TEST_F(WindowControllerTest, FormShowSetsThePathsTheHomePageAndTheCaption) {
  controller_.FormShow();
  EXPECT_EQ(toolkit_.caption, "Velquist 1.0.0.7");
  EXPECT_EQ(VersionLabel, "1.0.0.7");
  EXPECT_EQ(TemplatePath, TemplateFile());
  EXPECT_EQ(controller_.VersionFilePath, program_.path() / "ini" / "t.txt");
  EXPECT_EQ(controller_.HomePageAddress, ProductWebAddress);
}

TEST_F(WindowControllerTest, AVersionFileWithoutALineLeavesTheDesignCaption) {
  WriteFileBytes(program_.path() / "ini" / "t.txt", "");
  EXPECT_THROW(controller_.FormShow(), std::exception);
  EXPECT_EQ(toolkit_.caption, "Velquist");
  // What FormShow did before the error stands.
  EXPECT_EQ(TemplatePath, TemplateFile());
  EXPECT_EQ(controller_.HomePageAddress, ProductWebAddress);
}

TEST_F(WindowControllerTest, ARunOnGivenPhotosWritesThePageAndTheLog) {
  controller_.FormShow();
  controller_.ImportGiven({Photo("rome.jpg"), Photo("eiffel.jpg")});

  EXPECT_EQ(toolkit_.log, LogOfTwo());
  EXPECT_TRUE(Contains(ReadFileBytes(Page()), R"(names="rome.jpg","eiffel.jpg")"));
  EXPECT_EQ(toolkit_.documents, std::vector<fs::path>{Page()});
  // Given photos ask nobody; the controls are off during the run and back after it.
  EXPECT_EQ(toolkit_.events, (std::vector<std::string>{"controls off", "progress hidden",
                                                       "controls on", "run ended"}));
  EXPECT_TRUE(toolkit_.controlsEnabled);
  EXPECT_EQ(toolkit_.lastProgress, "photo 2 of 2");
  EXPECT_FALSE(toolkit_.progress);
  EXPECT_TRUE(toolkit_.messages.empty());
  EXPECT_FALSE(controller_.RunInProgress());
}

// A hand-over that reaches the window's thread only after its run is over finds no run, and
// changes nothing: the run's last hand-over has shown everything already.
TEST_F(WindowControllerTest, AHandOverDeliveredAfterItsRunFindsNoRun) {
  controller_.FormShow();
  toolkit_.holdHandOvers = true;
  controller_.ImportGiven({Photo("rome.jpg"), Photo("eiffel.jpg")});
  toolkit_.holdHandOvers = false;
  toolkit_.progress.reset();

  EXPECT_GT(toolkit_.ReleaseHandOvers(), 0);

  EXPECT_EQ(toolkit_.log, LogOfTwo());
  EXPECT_FALSE(toolkit_.progress);
  EXPECT_TRUE(fs::exists(Page()));
}

TEST_F(WindowControllerTest, AddPhotosRunsOnTheDialogsPicksAndACancelLeavesAnEmptyLog) {
  controller_.FormShow();
  toolkit_.picks.push_back(std::vector<fs::path>{Photo("rome.jpg"), Photo("eiffel.jpg")});
  controller_.Button1Click();
  EXPECT_EQ(toolkit_.log, LogOfTwo());
  EXPECT_EQ(toolkit_.documents, std::vector<fs::path>{Page()});

  toolkit_.picks.push_back(std::nullopt);
  controller_.AddPhotos1Click();
  EXPECT_TRUE(toolkit_.log.empty());
  EXPECT_EQ(toolkit_.documents.size(), 1u);
  EXPECT_TRUE(toolkit_.picks.empty());
}

// File > Add Track...: the tracks picked place the photos of the next run, and only of that
// one; a dialog cancelled adds none. no-gps.jpg was taken at 08:00:00 on the camera's clock,
// 06:00:00 UTC at +02:00, half way between the track's fixes.
TEST_F(WindowControllerTest, AddTrackPlacesThePhotosOfTheNextRun) {
  controller_.FormShow();
  const fs::path track = StartWithDayTrack("day.gpx");
  toolkit_.picks.push_back(std::nullopt);
  controller_.AddTrack1Click();
  toolkit_.picks.push_back(std::vector<fs::path>{track});
  controller_.AddTrack1Click();
  EXPECT_EQ(toolkit_.log, std::vector<std::string>{"Track for the next run: " + PathText(track)});

  toolkit_.picks.push_back(std::vector<fs::path>{Photo("no-gps.jpg")});
  controller_.AddPhotos1Click();
  const auto logged = [&](const std::string& line) {
    return std::find(toolkit_.log.begin(), toolkit_.log.end(), line) != toolkit_.log.end();
  };
  EXPECT_TRUE(
      logged("Track \"day.gpx\": 2 fixes in 1 segment, 2021-06-02 05:50:00 to "
             "2021-06-02 06:10:00 UTC"));
  EXPECT_TRUE(logged("latitude=48.1, longitude=2.2, OriginalDateTime=2021:06:02 08:00:00"));
  EXPECT_TRUE(logged("Added OK! (position from the track, 10 min from a fix)"));
  EXPECT_TRUE(fs::exists(Page()));

  toolkit_.picks.push_back(std::vector<fs::path>{Photo("no-gps.jpg")});
  controller_.AddPhotos1Click();
  EXPECT_TRUE(logged("No latitude and lonitude information found! Not added."));
  EXPECT_EQ(std::count_if(toolkit_.log.begin(), toolkit_.log.end(),
                          [](const std::string& line) { return line.starts_with("Track"); }),
            0);
}

// Track logs dropped with photos, or on their own before them, place the photos of the run
// the drop makes; they are told from photos by their content, whatever their names.
TEST_F(WindowControllerTest, DroppedTrackLogsPlaceTheDroppedPhotos) {
  controller_.FormShow();
  const fs::path track = StartWithDayTrack("day.txt");
  const auto logged = [&](const std::string& line) {
    return std::find(toolkit_.log.begin(), toolkit_.log.end(), line) != toolkit_.log.end();
  };

  // On its own: kept for the next run, and no run.
  ASSERT_TRUE(controller_.AcceptsDrop({track}));
  controller_.DropFiles({track});
  toolkit_.TurnLoop();
  EXPECT_EQ(toolkit_.log, std::vector<std::string>{"Track for the next run: " + PathText(track)});
  EXPECT_FALSE(fs::exists(Page()));

  controller_.DropFiles({Photo("no-gps.jpg")});
  toolkit_.TurnLoop();
  EXPECT_TRUE(logged("Added OK! (position from the track, 10 min from a fix)"));
  EXPECT_TRUE(fs::exists(Page()));

  // With the photos, in one drop: the track log is not read as a photo.
  toolkit_.log.clear();
  controller_.DropFiles({track, Photo("no-gps.jpg")});
  toolkit_.TurnLoop();
  EXPECT_TRUE(
      logged("Track \"day.txt\": 2 fixes in 1 segment, 2021-06-02 05:50:00 to "
             "2021-06-02 06:10:00 UTC"));
  EXPECT_TRUE(logged("Added OK! (position from the track, 10 min from a fix)"));
  EXPECT_FALSE(logged("file_2: day.txt"));
  EXPECT_TRUE(logged("Total added 1 photos in this album."));
}

// What comes in the middle of a run (at the dialog, before any photo is read) waits for the
// run: each case differs only in what comes and what the window does once the run is over.
enum class Interruption { SecondAddPhotos, Close, Exit, LoopQuit, ExitAndClose };

struct DuringARunCase {
  const char* name;
  Interruption interruption;
  std::vector<std::string> afterTheRun;  // the window's events after "run ended"
};

void PrintTo(const DuringARunCase& c, std::ostream* out) { *out << c.name; }

class DuringARun : public WindowControllerTest,
                   public ::testing::WithParamInterface<DuringARunCase> {};

TEST_P(DuringARun, WaitsForTheRun) {
  const DuringARunCase& c = GetParam();
  controller_.FormShow();
  toolkit_.picks.push_back(std::vector<fs::path>{Photo("rome.jpg"), Photo("eiffel.jpg")});
  bool refusedDrop = false;
  toolkit_.atTheDialog = [&] {
    refusedDrop = !controller_.AcceptsDrop({photos_.path()});
    switch (c.interruption) {
      case Interruption::SecondAddPhotos:
        controller_.AddPhotos1Click();
        controller_.Button1Click();
        break;
      case Interruption::Close:
        EXPECT_FALSE(controller_.CloseRequested());
        break;
      case Interruption::Exit:
        controller_.Exit1Click();
        break;
      case Interruption::LoopQuit:
        toolkit_.loopQuit = 3;
        break;
      case Interruption::ExitAndClose:
        controller_.Exit1Click();
        EXPECT_FALSE(controller_.CloseRequested());
        break;
    }
  };

  controller_.AddPhotos1Click();

  EXPECT_TRUE(refusedDrop);
  // The run went to its end: the whole log, the page, one dialog only.
  EXPECT_EQ(toolkit_.log, LogOfTwo());
  EXPECT_EQ(toolkit_.documents, std::vector<fs::path>{Page()});
  std::vector<std::string> expected = {"controls off", "dialog", "progress hidden", "controls on",
                                       "run ended"};
  expected.insert(expected.end(), c.afterTheRun.begin(), c.afterTheRun.end());
  EXPECT_EQ(toolkit_.events, expected);
  EXPECT_FALSE(controller_.RunInProgress());

  // Whatever came is done with: the next run ends without quitting or closing.
  toolkit_.events.clear();
  toolkit_.picks.push_back(std::vector<fs::path>{Photo("rome.jpg")});
  controller_.AddPhotos1Click();
  EXPECT_EQ(toolkit_.events, (std::vector<std::string>{"controls off", "dialog", "progress hidden",
                                                       "controls on", "run ended"}));
}

INSTANTIATE_TEST_SUITE_P(
    WindowControllerTest, DuringARun,
    ::testing::Values(
        DuringARunCase{"SecondAddPhotosIsIgnored", Interruption::SecondAddPhotos, {}},
        DuringARunCase{"CloseClosesAfterTheRun", Interruption::Close, {"closed"}},
        DuringARunCase{"ExitQuitsAfterTheRun", Interruption::Exit, {"quit 0"}},
        DuringARunCase{"ALoopQuitIsRepeatedAfterTheRun", Interruption::LoopQuit, {"quit 3"}},
        DuringARunCase{
            "ExitAndCloseQuitThenClose", Interruption::ExitAndClose, {"quit 0", "closed"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(WindowControllerTest, IdleExitQuitsAndCloseClosesAtOnce) {
  EXPECT_TRUE(controller_.CloseRequested());
  controller_.Exit1Click();
  EXPECT_EQ(toolkit_.events, std::vector<std::string>{"quit 0"});
}

TEST_F(WindowControllerTest, AnErrorOfTheRunReachesTheCallerAfterTheControlsAreBackOn) {
  controller_.FormShow();
  fs::remove(TemplateFile());
  for (void (WindowController::*handler)() :
       {&WindowController::Button1Click, &WindowController::AddPhotos1Click}) {
    toolkit_.events.clear();
    toolkit_.picks.push_back(std::vector<fs::path>{Photo("rome.jpg")});
    std::vector<std::string> eventsAtTheError;
    try {
      (controller_.*handler)();
      ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
      EXPECT_TRUE(Contains(error.what(), PathText(TemplateFile()))) << error.what();
      eventsAtTheError = toolkit_.events;
    }
    EXPECT_EQ(eventsAtTheError,
              (std::vector<std::string>{"controls off", "dialog", "progress hidden", "controls on",
                                        "run ended"}));
    EXPECT_FALSE(controller_.RunInProgress());
    EXPECT_FALSE(fs::exists(Page()));
    EXPECT_TRUE(toolkit_.documents.empty());
  }
}

// Help > Readme opens the read-me beside the program (whether or not it is there: the desktop
// says what it says), Homepage and Online Help their web addresses.
struct HelpCase {
  const char* name;
  void (WindowController::*handler)();
  const char* document;  // beside the program, or nullptr
  std::string address;   // or empty
};

void PrintTo(const HelpCase& c, std::ostream* out) { *out << c.name; }

class HelpCommand : public WindowControllerTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpCommand, OpensItsTarget) {
  const HelpCase& c = GetParam();
  fs::remove(program_.path() / "readme.txt");
  // --no-open is for the pages a run writes, not for these.
  controller_.ShowAndImport(ParseArguments({"--no-open"}, /*photosRequired=*/false));
  (controller_.*c.handler)();
  if (c.document != nullptr) {
    EXPECT_EQ(toolkit_.documents,
              std::vector<fs::path>{(program_.path() / c.document).make_preferred()});
    EXPECT_TRUE(toolkit_.addresses.empty());
  } else {
    EXPECT_TRUE(toolkit_.documents.empty());
    EXPECT_EQ(toolkit_.addresses, std::vector<std::string>{c.address});
  }
  EXPECT_TRUE(toolkit_.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    WindowControllerTest, HelpCommand,
    ::testing::Values(HelpCase{"Readme", &WindowController::Readme1Click, "readme.txt", ""},
                      HelpCase{"Homepage", &WindowController::Homepage1Click, nullptr,
                               ProductWebAddress},
                      HelpCase{"OnlineHelp", &WindowController::OnlineHelp1Click, nullptr,
                               std::string(ProductWebAddress) + "support.htm"}),
    [](const auto& row) { return std::string(row.param.name); });

// velquist's command line: the window shows first, its photos are read once the event loop
// turns, and the options decide whether the page opens and which template it fills.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> options;  // before the photos; {other} is a template of the test's
  bool opened;                       // whether the page written is opened
  const char* pageHolds;             // what the page holds, or nullptr: no page, an error
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class CommandLine : public WindowControllerTest,
                    public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLine, IsHonoured) {
  const CommandLineCase& c = GetParam();
  const fs::path other = photos_.path() / "other template.html";
  WriteFileBytes(other, "another template: count={velq_file_count}\r\n");
  std::vector<std::string> arguments;
  for (const std::string& option : c.options) {
    arguments.push_back(option == "{other}"     ? PathText(other)
                        : option == "{missing}" ? PathText(other) + ".gone"
                                                : option);
  }
  arguments.push_back(PathText(Photo("rome.jpg")));
  arguments.push_back(PathText(Photo("eiffel.jpg")));
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());

  controller_.ShowAndImport(ParseArguments(views, /*photosRequired=*/false));

  // Shown, with the run waiting for the event loop and nothing to be dropped meanwhile.
  EXPECT_EQ(toolkit_.caption, "Velquist 1.0.0.7");
  EXPECT_TRUE(controller_.RunInProgress());
  EXPECT_FALSE(toolkit_.controlsEnabled);
  EXPECT_FALSE(controller_.AcceptsDrop({photos_.path()}));
  EXPECT_TRUE(toolkit_.log.empty());

  toolkit_.TurnLoop();

  EXPECT_FALSE(controller_.RunInProgress());
  EXPECT_TRUE(toolkit_.controlsEnabled);
  EXPECT_EQ(toolkit_.events.front(), "show");
  EXPECT_EQ(std::count(toolkit_.events.begin(), toolkit_.events.end(), "dialog"), 0);
  if (c.pageHolds == nullptr) {
    ASSERT_EQ(toolkit_.errors.size(), 1u);
    EXPECT_TRUE(Contains(toolkit_.errors.front(), PathText(other) + ".gone"))
        << toolkit_.errors.front();
    EXPECT_FALSE(fs::exists(Page()));
  } else {
    EXPECT_TRUE(toolkit_.errors.empty());
    EXPECT_EQ(toolkit_.log, LogOfTwo());
    EXPECT_TRUE(Contains(ReadFileBytes(Page()), c.pageHolds));
  }
  EXPECT_EQ(toolkit_.documents, c.opened ? std::vector<fs::path>{Page()} : std::vector<fs::path>{});
}

INSTANTIATE_TEST_SUITE_P(
    WindowControllerTest, CommandLine,
    ::testing::Values(
        CommandLineCase{"PhotosAlone", {}, true, R"(names="rome.jpg","eiffel.jpg")"},
        CommandLineCase{"NoOpen", {"--no-open"}, false, R"(names="rome.jpg","eiffel.jpg")"},
        CommandLineCase{"Template", {"--template", "{other}"}, true, "another template: count=2"},
        CommandLineCase{"NoOpenAndTemplate",
                        {"--no-open", "--template", "{other}"},
                        false,
                        "another template: count=2"},
        CommandLineCase{"MissingTemplate", {"--template", "{missing}"}, false, nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

// A drop is taken while no run goes on or waits, and only of something.
TEST_F(WindowControllerTest, DropsAreTakenOnlyBetweenRuns) {
  controller_.FormShow();
  EXPECT_FALSE(controller_.AcceptsDrop({}));
  ASSERT_TRUE(controller_.AcceptsDrop({photos_.path()}));
  controller_.ScheduleRun({photos_.path()});
  EXPECT_FALSE(controller_.AcceptsDrop({photos_.path()}));
  toolkit_.TurnLoop();
  EXPECT_TRUE(controller_.AcceptsDrop({photos_.path()}));
  // A folder stands for its photos, in name order.
  ASSERT_GE(toolkit_.log.size(), 4u);
  EXPECT_EQ(toolkit_.log[3], "file_1: eiffel.jpg");
  EXPECT_TRUE(fs::exists(Page()));
}

}  // namespace
}  // namespace velquist
