// SPDX-License-Identifier: MIT
#include <windows.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/file_errors.h"
#include "platform/windows_support.h"

namespace velquist {

namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
  // A read-only page is one the user has kept from being replaced. Windows refuses to
  // replace it too, but only at the end, and some implementations of its API do not.
  const DWORD attributes = GetFileAttributesW(SystemPath(target_).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ThrowFileError("Cannot create file", target_, WindowsError(ERROR_ACCESS_DENIED));
  }
  std::mt19937_64 random(std::random_device{}());
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary_ = TemporaryPath(target_, random);
    // CREATE_NEW fails when the name is taken, so no other writer's file is ever reused.
    file = CreateFileW(SystemPath(temporary_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE)
    ThrowFileError("Cannot create file", target_, LastWindowsError());
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

AtomicFile::~AtomicFile() {
  if (!committed_) RemoveTemporary();
}

void AtomicFile::RemoveTemporary() noexcept {
  if (handle_ != -1) CloseHandle(Handle(handle_));
  handle_ = -1;
  DeleteFileW(SystemPath(temporary_).c_str());
}

void AtomicFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD put = 0;
    if (!WriteFile(Handle(handle_), bytes.data(), wanted, &put, nullptr)) {
      ThrowFileError("Cannot write file", target_, LastWindowsError());
    }
    bytes.remove_prefix(put);
  }
}

void AtomicFile::Commit() {
  // The new file is on the disk before it takes the earlier one's place, so a crash leaves
  // one of the two whole, never a file cut short.
  if (!FlushFileBuffers(Handle(handle_))) {
    ThrowFileError("Cannot write file", target_, LastWindowsError());
  }
  if (!CloseHandle(Handle(std::exchange(handle_, -1)))) {
    ThrowFileError("Cannot write file", target_, LastWindowsError());
  }
  // The replacement fails, and leaves the earlier file as it was, when that file is read-only
  // or another program holds it open without letting others delete it.
  const std::wstring target = SystemPath(target_);
  if (!MoveFileExW(SystemPath(temporary_).c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED) {
      // "Access denied" is all the move says both for a folder in the target's place and for
      // a page that another program holds open; each is named for what it is.
      const DWORD attributes = GetFileAttributesW(target.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ThrowFileError("Cannot create file", target_,
                       std::make_error_code(std::errc::is_a_directory));
      }
      const HANDLE probe = CreateFileW(target.c_str(), DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
      } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
        code = ERROR_SHARING_VIOLATION;
      }
    }
    ThrowFileError("Cannot create file", target_, WindowsError(code));
  }
  committed_ = true;
}

}  // namespace velquist
