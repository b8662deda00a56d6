// SPDX-License-Identifier: MIT
// What the window does, whichever toolkit draws it: the handlers of its menu, button, drops
// and close box, its showing, its command line, and the Add Photos run, which goes on beside
// the event loop on a thread of its own. The Qt window on Linux and the Win32 window on
// Windows each draw the window and implement WindowToolkit; the rest is here, once.
#ifndef VELQUIST_APP_WINDOW_CONTROLLER_H
#define VELQUIST_APP_WINDOW_CONTROLLER_H

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "album/import_host.h"
#include "album/import_run.h"
#include "app/selection/arguments.h"

namespace velquist {

// The template that every Add Photos run fills, and the version label of the caption. Both
// live for the whole process and are set when the window is shown.
extern std::filesystem::path TemplatePath;
extern std::string VersionLabel;

class WindowController;

// What the controller asks of the window's toolkit. Each call comes on the window's thread,
// but for the three that say they come from the run's thread.
class WindowToolkit {
 public:
  virtual ~WindowToolkit() = default;

  // The window's thread and its event loop.
  // From the run's thread: the window's thread calls the controller's HandOver soon. Returns
  // at once.
  virtual void PostHandOver() = 0;
  // From the run's thread, as its last call: the window's thread calls the controller's
  // RunThreadEnded after whatever the run's thread posted before. Returns at once.
  virtual void PostRunEnded() = 0;
  // From the run's thread: runs `call` on the window's thread and waits for it to return.
  virtual void RunOnWindowThread(const std::function<void()>& call) = 0;
  // The window's thread calls the controller's StartScheduledRun once its event loop is back,
  // as it calls a handler: an error escaping it goes to the error box.
  virtual void PostStartRun() = 0;
  // Turns the event loop, every event handled as usual (the posts above too), until
  // `finished()` holds. A quit of the event loop that comes meanwhile is not carried out but
  // answered with its exit code, which the controller repeats once the run is over; nothing
  // when none came (or the toolkit keeps the quit itself until its loop is back).
  virtual std::optional<int> TurnLoopUntil(const std::function<bool()>& finished) = 0;

  // The window.
  // Shows the window; FormShow runs on its showing, as a handler.
  virtual void Show() = 0;
  virtual void SetCaption(const std::string& text) = 0;
  // Add Photos, its menu item (and the drops, which the controller refuses itself).
  virtual void SetRunControlsEnabled(bool enabled) = 0;
  // The progress beside the button while a run goes on.
  virtual void ShowProgress(const std::string& text) = 0;
  virtual void HideProgress() = 0;
  virtual void ClearLog() = 0;
  // Appends `lines` to the log, each followed by a line break, and keeps the newest in view.
  virtual void AppendLines(const std::vector<std::string>& lines) = 0;
  // A run has ended, whichever way, and its controls are back; before the quit or the close
  // it may bring. Nothing by default.
  virtual void RunEnded() {}
  // Closes the window as its close box does (which asks the controller's CloseRequested).
  virtual void Close() = 0;
  // Ends the event loop with `exitCode`, and with it the program.
  virtual void Quit(int exitCode) = 0;

  // The person and the desktop.
  // The multi-select open dialog (photos, or track logs); false when the person cancels.
  virtual bool PickFiles(const OpenDialogSettings& settings,
                         std::vector<std::filesystem::path>& picked) = 0;
  // A message box over the window with an OK button, captioned ApplicationTitle.
  virtual void ShowMessage(const std::string& text) = 0;
  // The desktop's default handler for a document or a web address; failures not reported.
  virtual void OpenDocument(const std::filesystem::path& document) = 0;
  virtual void OpenAddress(const std::string& address) = 0;
};

// The window's logic over a toolkit. As an ImportHost it is the window on the window's own
// thread, which the run's host reaches from the run's thread.
class WindowController : public ImportHost {
 public:
  // `programFolder` holds the files that ship with the program (templates/, ini/,
  // readme.txt): the executable's folder. `toolkit` outlives the controller.
  WindowController(std::filesystem::path programFolder, WindowToolkit& toolkit);
  ~WindowController() override;
  WindowController(const WindowController&) = delete;
  WindowController& operator=(const WindowController&) = delete;

  // The window's events.
  // Its showing: the data files' paths, the home page, the version label and the caption.
  void FormShow();
  // Add Photos (the button and the menu item): one run over the dialog's picks. Returns when
  // the run is over, and throws what the run threw; nothing while a run goes on.
  void Button1Click();
  void AddPhotos1Click();
  // File > Add Track...: track logs picked in a dialog, for the next run to place photos by;
  // nothing while a run goes on.
  void AddTrack1Click();
  // File > Exit: the program ends, after the run when one goes on.
  void Exit1Click();
  void Readme1Click();
  void Homepage1Click();
  void OnlineHelp1Click();
  // Whether the window may close now; during a run it closes once the run is over.
  bool CloseRequested();
  // Whether the window takes a drop of `paths` (local files and folders; none when the drag
  // holds anything else). A drop taken is given to ScheduleRun.
  bool AcceptsDrop(const std::vector<std::filesystem::path>& paths) const;
  // A drop taken: the track logs among the files (told by their content) wait for the next
  // run, as Add Track's do, and the rest is made into an album at once, if anything is left.
  void DropFiles(std::vector<std::filesystem::path> paths);

  // velquist's command line (as velquist-cli takes it): whether pages are opened, the
  // template to fill; shows the window, then its photos are read as if picked in the dialog.
  void ShowAndImport(const Options& options);
  // The same, for the window that gathers the paths of the instances started once per file
  // (app/instance_gathering.h): the window is shown and its run controls stay off while the
  // paths come in; its run starts with ImportGathered.
  void ShowAndGather(const Options& options);
  // The gathered paths (absolute files and folders) made into one album, ordered as the open
  // dialog picks them.
  void ImportGathered(std::vector<std::filesystem::path> paths);
  // The same run as Add Photos on `paths` (absolute files and folders) instead of the
  // dialog's picks.
  void ImportGiven(std::vector<std::filesystem::path> paths);
  // Starts a run on `paths` once the event loop is back: a drop's source waits for the drop
  // to end, and the command line's run wants the window up first. The run controls are off
  // from now on.
  void ScheduleRun(std::vector<std::filesystem::path> paths);
  // Whether a run is going or about to start.
  bool RunInProgress() const { return running_ || scheduledPhotos_.has_value(); }

  // What the toolkit calls when the posts above come to the window's thread.
  void HandOver();
  void RunThreadEnded();
  void StartScheduledRun();

  // The log, the progress and the dialogs on the window's thread, as the run sees them.
  void ClearLog() override;
  void AppendLog(const std::string& line) override;
  void PhotoStarted(std::size_t index, std::size_t count) override;
  bool PickFiles(const OpenDialogSettings& settings,
                 std::vector<std::filesystem::path>& picked) override;
  void ShowMessage(const std::string& text) override;
  void OpenDocument(const std::filesystem::path& path) override;

  // The home page, set by FormShow.
  std::string HomePageAddress;
  // ini/t.txt beside the executable, set by FormShow.
  std::filesystem::path VersionFilePath;

 private:
  class RunHost;

  void Run(std::optional<std::vector<std::filesystem::path>> given);
  // A track log for the next run, named in the log.
  void KeepTrackForNextRun(std::filesystem::path track);
  // The start's options (pages opened or not, template, tracks) kept for the runs; returns
  // the photos given.
  std::vector<std::filesystem::path> TakeStartOptions(const Options& options);

  std::filesystem::path programFolder_;
  WindowToolkit& toolkit_;
  // The host of the run going on, for the hand-overs posted to the window's thread.
  RunHost* runHost_ = nullptr;
  bool running_ = false;
  bool runThreadEnded_ = false;
  bool closeAfterRun_ = false;
  bool quitAfterRun_ = false;
  std::optional<std::vector<std::filesystem::path>> scheduledPhotos_;
  // From the command line: whether written pages are opened, and the template to fill.
  bool openPages_ = true;
  std::optional<std::filesystem::path> templateOverride_;
  // The track logs for the next run (the command line's, Add Track's), and how photos are
  // placed from tracks (the command line's options).
  std::vector<std::filesystem::path> pendingTracks_;
  TrackSettings trackSettings_;
};

}  // namespace velquist

#endif  // VELQUIST_APP_WINDOW_CONTROLLER_H
