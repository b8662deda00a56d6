// SPDX-License-Identifier: MIT
#include <windows.h>

#include <algorithm>

#include "platform/read_only_file.h"
#include "platform/windows_support.h"

namespace velquist {

namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

void ReadOnlyFile::Close() {
  if (handle_ != NoHandle) CloseHandle(Handle(handle_));
  handle_ = NoHandle;
  size_ = 0;
}

ReadOnlyFile::OpenResult ReadOnlyFile::Open(const std::filesystem::path& path,
                                            std::error_code& error) {
  Close();
  error.clear();
  // A device is never opened: the console would be read as a photo, a serial port could
  // keep the open waiting.
  if (IsDevicePath(path)) return OpenResult::NotRegularFile;
  const std::wstring systemPath = SystemPath(path);
  // Other programs may go on reading, writing, renaming or deleting the file while it is
  // read here, as they may on Linux; the handle is not inherited (no security attributes).
  const HANDLE file = CreateFileW(
      systemPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A folder cannot be opened as a file at all; it says so only as "access denied".
    if (code == ERROR_ACCESS_DENIED) {
      const DWORD attributes = GetFileAttributesW(systemPath.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return OpenResult::Folder;
      }
    }
    error = WindowsError(code);
    return OpenResult::CannotOpen;
  }
  OpenResult result = OpenResult::Opened;
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    result = OpenResult::NotRegularFile;
  } else if (!GetFileInformationByHandle(file, &information)) {
    error = LastWindowsError();
    result = OpenResult::CannotInspect;
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    result = OpenResult::Folder;
  }
  if (result != OpenResult::Opened) {
    CloseHandle(file);
    return result;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  size_ = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  return result;
}

std::size_t ReadOnlyFile::ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* into,
                                 std::error_code& error) const {
  error.clear();
  std::size_t done = 0;
  while (done < length) {
    // One ReadFile moves at most a DWORD's worth; a large range is read in parts.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(length - done, 1u << 30));
    const std::uint64_t at = offset + done;
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!ReadFile(Handle(handle_), into + done, wanted, &got, &position)) {
      const DWORD code = GetLastError();
      if (code != ERROR_HANDLE_EOF) error = WindowsError(code);
      break;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace velquist
