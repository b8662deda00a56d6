// SPDX-License-Identifier: MIT
// A fresh folder under the system's temporary folder, removed with everything in it when the
// test is done.
#ifndef VELQUIST_TESTS_SUPPORT_TEMP_FOLDER_H
#define VELQUIST_TESTS_SUPPORT_TEMP_FOLDER_H

#include <filesystem>
#include <system_error>

#include "platform/temporary_folder.h"

namespace velquist::testing {

class TempFolder {
 public:
  TempFolder() : path_(CreateTemporaryFolder("velquist-test-")) {}
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace velquist::testing

#endif  // VELQUIST_TESTS_SUPPORT_TEMP_FOLDER_H
