// SPDX-License-Identifier: MIT
// The instances of velquist.exe started once per file find one another (app/instance_gathering.h
// says what they agree on): a message-only window, named by the options' key, is the
// gathering window's address; a named mutex makes finding it and becoming it one step; a
// named shared clock counts the instances on their way. Every instance says when it has
// started up, so that the gathering also waits for one that Windows is still starting.
#ifndef VELQUIST_APP_WIN32_GATHERING_H
#define VELQUIST_APP_WIN32_GATHERING_H

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/instance_gathering.h"
#include "app/window_controller.h"

namespace velquist::win32 {

// Says that this process has started up and counted itself in where it belongs (or needs no
// gathering): the gathering windows stop waiting for it. Kept for the process's life.
void SayStartedUp();

class Gathering {
 public:
  // Hands the paths of `start` to the gathering window of its options and answers nothing;
  // while that window is busy with its run, waits for the run to end first. When there is no
  // such window, this instance becomes it: the answer gathers from now on.
  // `handedOver` says whether the paths went to another window; neither that nor an answer
  // when the window found gathers under another key (the names of two keys alike): this
  // instance then makes its album alone.
  static std::unique_ptr<Gathering> HandOverOrGather(const WindowStart& start, bool& handedOver);
  ~Gathering();
  Gathering(const Gathering&) = delete;
  Gathering& operator=(const Gathering&) = delete;

  // The window whose run makes the album: the paths gathered so far and those still to come
  // go to it once the gathering is over. Its controller outlives this object.
  void GatherInto(WindowController& controller);

 private:
  class Shared;
  enum class State { Gathering, Running, Done };

  Gathering(std::unique_ptr<Shared> shared, std::string key,
            std::vector<std::filesystem::path> photos, const std::wstring& name,
            std::int64_t started);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Receive(const COPYDATASTRUCT& data);
  void Tick();

  std::unique_ptr<Shared> shared_;
  std::string key_;
  std::vector<std::filesystem::path> photos_;
  std::int64_t started_ = 0;  // when this instance was started
  HWND window_ = nullptr;
  State state_ = State::Gathering;
  WindowController* controller_ = nullptr;
};

}  // namespace velquist::win32

#endif  // VELQUIST_APP_WIN32_GATHERING_H
