// SPDX-License-Identifier: MIT
// Small file fixtures for tests: writing and reading whole files, listing a folder, and the
// message of the FileError that a call raises, and a folder with one entry of each kind.
#ifndef VELQUIST_TESTS_SUPPORT_FILE_FIXTURES_H
#define VELQUIST_TESTS_SUPPORT_FILE_FIXTURES_H

#ifdef _WIN32
#include "platform/windows_support.h"
#else
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "platform/paths.h"

namespace velquist::testing {

inline void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in `folder`, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(PathBytes(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One entry of each kind in `folder`: "file" (the 10 bytes "0123456789"), "folder", and on
// Linux "pipe" (a FIFO) and "link" (to "folder"). False when the system cannot make a FIFO
// there. Windows has no FIFO in a folder (its devices are names such as NUL, in every folder),
// and a link there needs a privilege that a user seldom has.
inline bool MakeOneOfEachKind(const std::filesystem::path& folder) {
  WriteFileBytes(folder / "file", "0123456789");
  std::filesystem::create_directory(folder / "folder");
#ifdef _WIN32
  return true;
#else
  std::filesystem::create_directory_symlink(folder / "folder", folder / "link");
  return ::mkfifo((folder / "pipe").c_str(), 0600) == 0;
#endif
}

// The reasons that end a FileError for a file that is not there, and for a folder on the way
// that is not there: one text on Linux, the system's two texts on Windows.
inline std::string NoSuchFile() {
#ifdef _WIN32
  return WindowsError(2).message();  // ERROR_FILE_NOT_FOUND
#else
  return "No such file or directory";
#endif
}
inline std::string NoSuchFolder() {
#ifdef _WIN32
  return WindowsError(3).message();  // ERROR_PATH_NOT_FOUND
#else
  return "No such file or directory";
#endif
}

// The message of the FileError that `call` raises; "no FileError" when it raises none.
template <class Call>
std::string FileErrorMessage(Call&& call) {
  try {
    call();
  } catch (const FileError& error) {
    return error.what();
  }
  return "no FileError";
}

}  // namespace velquist::testing

#endif  // VELQUIST_TESTS_SUPPORT_FILE_FIXTURES_H
