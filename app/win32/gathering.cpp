// SPDX-License-Identifier: MIT
#include "app/win32/gathering.h"

#include <tlhelp32.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/windows_support.h"

namespace velquist::win32 {
namespace {

constexpr wchar_t GatheringClass[] = L"Velquist.Gathering";
constexpr ULONG_PTR HandOverData = 0x56514731;  // "VQG1": the hand-over's bytes follow
constexpr UINT_PTR TickTimer = 1;
constexpr UINT TickMilliseconds = 50;
// What the gathering window answers a hand-over.
constexpr LRESULT Taken = 1;     // gathered into the album
constexpr LRESULT Busy = 2;      // its run goes on: try again after it
constexpr LRESULT OtherKey = 3;  // another key under the same name: a window of its own

std::int64_t Milliseconds(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<std::int64_t>(value.QuadPart / 10'000);
}

std::int64_t Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return Milliseconds(now);
}

// When `process` was started, on the clock of Now; 0 when it cannot be told.
std::int64_t StartOf(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return Milliseconds(created);
}

std::wstring ImagePath(HANDLE process) {
  std::wstring path(32768, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process, 0, path.data(), &length)) return {};
  path.resize(length);
  return path;
}

std::wstring StartedUpName(DWORD process) {
  return L"Local\\Velquist.StartedUp." + std::to_wstring(process);
}

bool SaidStartedUp(DWORD process) {
  HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, StartedUpName(process).c_str());
  if (event == nullptr) return false;
  CloseHandle(event);
  return true;
}

// The start of the newest other instance of this program that is still starting up, among
// those started between `from` and `to`; 0 when there is none.
std::int64_t NewestStartingBetween(std::int64_t from, std::int64_t to) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  const std::wstring ownImage = ImagePath(GetCurrentProcess());
  const DWORD self = GetCurrentProcessId();
  std::int64_t newest = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) continue;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (process == nullptr) continue;
    const std::int64_t started = StartOf(process);
    const std::wstring image = ImagePath(process);
    CloseHandle(process);
    if (started < from || started > to || image.empty()) continue;
    if (CompareStringOrdinal(image.c_str(), -1, ownImage.c_str(), -1, TRUE) != CSTR_EQUAL) {
      continue;
    }
    if (!SaidStartedUp(entry.th32ProcessID)) newest = std::max(newest, started);
  }
  CloseHandle(snapshot);
  return newest;
}

}  // namespace

void SayStartedUp() {
  // Never closed: the name lasts as long as the process.
  static const HANDLE event =
      CreateEventW(nullptr, TRUE, TRUE, StartedUpName(GetCurrentProcessId()).c_str());
  (void)event;
}

// The lock and the clock that the instances of one key share.
class Gathering::Shared {
 public:
  explicit Shared(const std::wstring& name) {
    mutex_ = CreateMutexW(nullptr, FALSE, (L"Local\\" + name + L".Lock").c_str());
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  sizeof(GatheringClock), (L"Local\\" + name + L".Clock").c_str());
    if (mapping_ != nullptr) {
      clock_ = static_cast<GatheringClock*>(
          MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(GatheringClock)));
    }
    if (mutex_ == nullptr || clock_ == nullptr) {
      const std::string reason = LastWindowsError().message();
      Close();
      throw std::runtime_error("Cannot meet the other Velquist windows: " + reason);
    }
  }
  ~Shared() { Close(); }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // The clock while the lock is held. An instance that ended while holding it leaves the lock
  // abandoned, which is taken as free: the clock is whole, each change of it being one store.
  class Locked {
   public:
    explicit Locked(Shared& shared) : shared_(shared) {
      WaitForSingleObject(shared_.mutex_, INFINITE);
    }
    ~Locked() { ReleaseMutex(shared_.mutex_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    GatheringClock& clock() { return *shared_.clock_; }

   private:
    Shared& shared_;
  };

 private:
  void Close() {
    if (clock_ != nullptr) UnmapViewOfFile(clock_);
    if (mapping_ != nullptr) CloseHandle(mapping_);
    if (mutex_ != nullptr) CloseHandle(mutex_);
  }

  HANDLE mutex_ = nullptr;
  HANDLE mapping_ = nullptr;
  GatheringClock* clock_ = nullptr;
};

std::unique_ptr<Gathering> Gathering::HandOverOrGather(const WindowStart& start, bool& handedOver) {
  handedOver = false;
  const std::string key = GatheringKey(start);
  const std::wstring name = WideFromUtf8(GatheringName(key));
  auto shared = std::make_unique<Shared>(name);
  const std::int64_t started = StartOf(GetCurrentProcess());
  {
    Shared::Locked locked(*shared);
    locked.clock().onTheirWay += 1;
    locked.clock().latestStart = std::max(locked.clock().latestStart, started);
  }
  // Counted in: a gathering waits for this instance from now on through the clock.
  SayStartedUp();

  const std::string bytes = EncodeHandOver(key, start.photos);
  COPYDATASTRUCT data{HandOverData, static_cast<DWORD>(bytes.size()),
                      const_cast<char*>(bytes.data())};
  for (;;) {
    HWND found = nullptr;
    {
      Shared::Locked locked(*shared);
      found = FindWindowExW(HWND_MESSAGE, nullptr, GatheringClass, name.c_str());
      if (found == nullptr) {
        auto gathering = std::unique_ptr<Gathering>(
            new Gathering(std::move(shared), key, start.photos, name, started));
        locked.clock().onTheirWay -= 1;
        locked.clock().latestArrival = Now();
        return gathering;
      }
    }
    DWORD_PTR answer = 0;
    const bool sent = SendMessageTimeoutW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                          SMTO_ABORTIFHUNG, 60'000, &answer) != 0;
    if (sent && (answer == Taken || answer == OtherKey)) {
      Shared::Locked locked(*shared);
      locked.clock().onTheirWay -= 1;
      handedOver = answer == Taken;
      return nullptr;
    }
    // Busy with its run, or gone meanwhile: its run ends, and then it is gone, before this
    // instance gathers anew.
    Sleep(100);
  }
}

Gathering::Gathering(std::unique_ptr<Shared> shared, std::string key,
                     std::vector<std::filesystem::path> photos, const std::wstring& name,
                     std::int64_t started)
    : shared_(std::move(shared)),
      key_(std::move(key)),
      photos_(std::move(photos)),
      started_(started) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = GatheringClass;
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw std::runtime_error("Cannot register the gathering window's class: " +
                             LastWindowsError().message());
  }
  window_ = CreateWindowExW(0, GatheringClass, name.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            instance, this);
  if (window_ == nullptr) {
    throw std::runtime_error("Cannot create the gathering window: " + LastWindowsError().message());
  }
  SetTimer(window_, TickTimer, TickMilliseconds, nullptr);
}

Gathering::~Gathering() {
  if (window_ == nullptr) return;
  Shared::Locked locked(*shared_);
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

void Gathering::GatherInto(WindowController& controller) { controller_ = &controller; }

LRESULT CALLBACK Gathering::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* gathering = reinterpret_cast<Gathering*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (gathering != nullptr) {
    if (message == WM_COPYDATA) {
      return gathering->Receive(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    }
    if (message == WM_TIMER && wParam == TickTimer) {
      gathering->Tick();
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Gathering::Receive(const COPYDATASTRUCT& data) {
  if (data.dwData != HandOverData || data.lpData == nullptr) return 0;
  std::string key;
  std::vector<std::filesystem::path> paths;
  if (!DecodeHandOver({static_cast<const char*>(data.lpData), data.cbData}, key, paths)) return 0;
  if (key != key_) return OtherKey;
  if (state_ != State::Gathering) return Busy;
  photos_.insert(photos_.end(), std::make_move_iterator(paths.begin()),
                 std::make_move_iterator(paths.end()));
  Shared::Locked locked(*shared_);
  locked.clock().latestArrival = Now();
  return Taken;
}

void Gathering::Tick() {
  if (controller_ == nullptr) return;
  if (state_ == State::Gathering) {
    {
      Shared::Locked locked(*shared_);
      GatheringClock& clock = locked.clock();
      const std::int64_t pause = GatheringPause.count();
      const std::int64_t starting =
          NewestStartingBetween(started_ - pause, std::max(clock.latestStart, started_) + pause);
      if (!GatheringOver(clock, starting, Now())) return;
      // Those still counted in after the patience ran out will never come.
      clock.onTheirWay = 0;
      state_ = State::Running;
    }
    controller_->ImportGathered(std::move(photos_));
    photos_.clear();
    return;
  }
  if (state_ == State::Running && !controller_->RunInProgress()) {
    // The album is made: the next instance gathers anew, in a window of its own.
    Shared::Locked locked(*shared_);
    KillTimer(window_, TickTimer);
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    window_ = nullptr;
    state_ = State::Done;
  }
}

}  // namespace velquist::win32
