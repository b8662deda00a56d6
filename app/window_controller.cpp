// SPDX-License-Identifier: MIT
#include "app/window_controller.h"

#include <exception>
#include <thread>
#include <utility>

#include "album/import_run.h"
#include "album/track.h"
#include "app/build_settings.h"
#include "app/data_files.h"
#include "app/form_design.h"
#include "app/instance_gathering.h"
#include "app/window_arguments.h"
#include "app/window_run_host.h"
#include "platform/paths.h"

namespace velquist {

std::filesystem::path TemplatePath;
std::string VersionLabel;

namespace {

// The readers tell a track's format by its content, so any file may be picked; the names the
// loggers and the phones give their files come first.
constexpr char TrackDialogTitle[] = "Open track files:";
constexpr char TrackDialogFilter[] =
    "Tracks(*.gpx;*.kml;*.kmz;*.nmea;*.nma;*.json;*.geojson)"
    "|*.gpx;*.kml;*.kmz;*.nmea;*.nma;*.json;*.geojson|All files(*.*)|*.*";

}  // namespace

// The run's host on the run's own thread. Its hand-overs reach the window's thread through
// the controller, which hands over to the host of the run going on, if any: a hand-over that
// comes after its run finds none, whatever the order the toolkit delivers its posts in.
class WindowController::RunHost final : public WindowRunHost {
 public:
  RunHost(WindowController& controller, std::optional<std::vector<std::filesystem::path>> given,
          std::vector<std::filesystem::path> tracks)
      : WindowRunHost(controller, std::move(given), std::move(tracks)),
        toolkit_(controller.toolkit_) {}

 private:
  void PostHandOver() override { toolkit_.PostHandOver(); }
  void RunOnWindow(const std::function<void()>& call) override { toolkit_.RunOnWindowThread(call); }
  void ShowLines(const std::vector<std::string>& lines) override { toolkit_.AppendLines(lines); }

  WindowToolkit& toolkit_;
};

WindowController::WindowController(std::filesystem::path programFolder, WindowToolkit& toolkit)
    : programFolder_(std::move(programFolder)), toolkit_(toolkit) {}

WindowController::~WindowController() = default;

void WindowController::FormShow() {
  TemplatePath = DataFilePath(programFolder_, TemplateFile);
  HomePageAddress = ProductWebAddress;
  VersionFilePath = DataFilePath(programFolder_, VersionFile);
  VersionLabel = ReadVersionLabel(VersionFilePath);
  toolkit_.SetCaption(FormCaption(VersionLabel));
}

void WindowController::Button1Click() { Run(std::nullopt); }

void WindowController::AddPhotos1Click() { Run(std::nullopt); }

void WindowController::AddTrack1Click() {
  if (RunInProgress()) return;
  std::vector<std::filesystem::path> picked;
  if (!toolkit_.PickFiles({TrackDialogTitle, TrackDialogFilter, 1}, picked)) return;
  for (std::filesystem::path& track : picked) KeepTrackForNextRun(std::move(track));
}

void WindowController::KeepTrackForNextRun(std::filesystem::path track) {
  toolkit_.AppendLines({"Track for the next run: " + PathText(track)});
  pendingTracks_.push_back(std::move(track));
}

void WindowController::Exit1Click() {
  // The run still writes to this window; the program ends when the run is over.
  if (running_) {
    quitAfterRun_ = true;
    return;
  }
  toolkit_.Quit(0);
}

void WindowController::Readme1Click() {
  toolkit_.OpenDocument(DataFilePath(programFolder_, ReadmeFile));
}

void WindowController::Homepage1Click() { toolkit_.OpenAddress(HomePageAddress); }

void WindowController::OnlineHelp1Click() { toolkit_.OpenAddress(SupportPageAddress()); }

bool WindowController::CloseRequested() {
  // The run still writes to this window; it closes when the run is over.
  if (running_) {
    closeAfterRun_ = true;
    return false;
  }
  return true;
}

bool WindowController::AcceptsDrop(const std::vector<std::filesystem::path>& paths) const {
  return !RunInProgress() && !paths.empty();
}

void WindowController::ShowAndImport(const Options& options) {
  std::vector<std::filesystem::path> photos = TakeStartOptions(options);
  toolkit_.Show();
  if (!photos.empty()) ScheduleRun(std::move(photos));
}

std::vector<std::filesystem::path> WindowController::TakeStartOptions(const Options& options) {
  WindowStart start = StartFromOptions(options);
  openPages_ = start.openPages;
  templateOverride_ = std::move(start.templatePath);
  pendingTracks_ = std::move(start.tracks);
  trackSettings_ = start.trackSettings;
  return std::move(start.photos);
}

void WindowController::ShowAndGather(const Options& options) {
  TakeStartOptions(options);
  toolkit_.Show();
  // A run about to start: Add Photos and drops wait for the gathered album.
  scheduledPhotos_.emplace();
  toolkit_.SetRunControlsEnabled(false);
}

void WindowController::ImportGathered(std::vector<std::filesystem::path> paths) {
  OrderAsPicked(paths);
  ScheduleRun(std::move(paths));
}

void WindowController::DropFiles(std::vector<std::filesystem::path> paths) {
  std::vector<std::filesystem::path> photos;
  std::vector<std::filesystem::path> tracks;
  for (std::filesystem::path& path : paths) {
    (IsTrackFile(path) ? tracks : photos).push_back(std::move(path));
  }
  if (photos.empty()) {
    for (std::filesystem::path& track : tracks) KeepTrackForNextRun(std::move(track));
    return;
  }
  // The run about to start names them in its own log, which replaces the window's.
  for (std::filesystem::path& track : tracks) pendingTracks_.push_back(std::move(track));
  ScheduleRun(std::move(photos));
}

void WindowController::ImportGiven(std::vector<std::filesystem::path> paths) {
  Run(std::move(paths));
}

void WindowController::ScheduleRun(std::vector<std::filesystem::path> paths) {
  scheduledPhotos_ = std::move(paths);
  toolkit_.SetRunControlsEnabled(false);
  toolkit_.PostStartRun();
}

void WindowController::StartScheduledRun() {
  if (!scheduledPhotos_) return;
  std::vector<std::filesystem::path> photos = std::move(*scheduledPhotos_);
  scheduledPhotos_.reset();
  Run(std::move(photos));
}

void WindowController::HandOver() {
  if (runHost_ != nullptr) runHost_->HandOver();
}

void WindowController::RunThreadEnded() {
  if (running_) runThreadEnded_ = true;
}

void WindowController::Run(std::optional<std::vector<std::filesystem::path>> given) {
  if (running_) return;
  running_ = true;
  runThreadEnded_ = false;
  toolkit_.SetRunControlsEnabled(false);
  RunHost host(*this, std::move(given), pendingTracks_);
  runHost_ = &host;
  const std::filesystem::path templatePath = templateOverride_.value_or(TemplatePath);
  std::exception_ptr error;
  ImportOutcome outcome = ImportOutcome::Cancelled;
  std::thread worker([&] {
    try {
      outcome = velquist::ImportRun(host, templatePath, {}, trackSettings_);
    } catch (...) {
      error = std::current_exception();
    }
    // Queued behind the run's last lines.
    toolkit_.PostRunEnded();
  });
  // Exit, or anything else quitting the event loop, waits for the run; the program ends after
  // it.
  const std::optional<int> loopQuit = toolkit_.TurnLoopUntil([this] { return runThreadEnded_; });
  worker.join();
  host.HandOver();
  runHost_ = nullptr;
  running_ = false;
  // The tracks went to the run that read photos; a dialog cancelled keeps them for the next.
  if (outcome != ImportOutcome::Cancelled || error) pendingTracks_.clear();
  toolkit_.HideProgress();
  toolkit_.SetRunControlsEnabled(true);
  toolkit_.RunEnded();
  if (loopQuit) {
    quitAfterRun_ = false;
    toolkit_.Quit(*loopQuit);
  } else if (std::exchange(quitAfterRun_, false)) {
    toolkit_.Quit(0);
  }
  if (std::exchange(closeAfterRun_, false)) toolkit_.Close();
  if (error) std::rethrow_exception(error);
}

void WindowController::ClearLog() { toolkit_.ClearLog(); }

void WindowController::AppendLog(const std::string& line) { toolkit_.AppendLines({line}); }

void WindowController::PhotoStarted(std::size_t index, std::size_t count) {
  toolkit_.ShowProgress(ProgressText(index, count));
}

bool WindowController::PickFiles(const OpenDialogSettings& settings,
                                 std::vector<std::filesystem::path>& picked) {
  return toolkit_.PickFiles(settings, picked);
}

void WindowController::ShowMessage(const std::string& text) { toolkit_.ShowMessage(text); }

void WindowController::OpenDocument(const std::filesystem::path& path) {
  if (openPages_) toolkit_.OpenDocument(path);
}

}  // namespace velquist
