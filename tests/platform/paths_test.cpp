// SPDX-License-Identifier: MIT
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/file_errors.h"
#include "tests/support/file_fixtures.h"

namespace velquist {
namespace {

struct PathTextCase {
  const char* name;
  std::string path;
  std::string text;
};

// Listings name the row; the default would print its raw bytes, uninitialised padding included.
void PrintTo(const PathTextCase& row, std::ostream* out) { *out << row.name; }

class PathTextTest : public ::testing::TestWithParam<PathTextCase> {};

TEST_P(PathTextTest, GivesUtf8WithNoCharacterLost) {
#ifdef _WIN32
  EXPECT_EQ(PathText(PathFromText(GetParam().path)), GetParam().text);
#else
  EXPECT_EQ(PathText(std::filesystem::path(GetParam().path)), GetParam().text);
#endif
}

#ifdef _WIN32
// A Windows name is UTF-16 and comes back as UTF-8 whatever its script; only a lone surrogate,
// which no UTF-8 holds, shows as U+FFFD.
const PathTextCase kPathTextCases[] = {
    {"plain", "C:\\photos\\IMG_0001.jpg", "C:\\photos\\IMG_0001.jpg"},
    {"utf8_two_to_four_bytes", "C:\\caf\xC3\xA9\\\xE6\x97\xA5\xE6\x9C\xAC\\\xF0\x9F\x93\xB7.jpg",
     "C:\\caf\xC3\xA9\\\xE6\x97\xA5\xE6\x9C\xAC\\\xF0\x9F\x93\xB7.jpg"},
    {"cyrillic_and_greek", "\xD0\x9B\xD0\xB8\xD1\x81 \xCE\xA9\xCE\xBC.jpg",
     "\xD0\x9B\xD0\xB8\xD1\x81 \xCE\xA9\xCE\xBC.jpg"},
};

TEST(PathTextWindowsTest, LoneSurrogateShowsAsTheReplacementCharacter) {
  EXPECT_EQ(PathText(std::filesystem::path(std::wstring{L'a', wchar_t(0xD800), L'b'})),
            "a\xEF\xBF\xBD"
            "b");
}
#else

// Well-formed UTF-8 passes unchanged; any byte outside a well-formed sequence is taken as the
// Latin-1 character of its value, so the result is UTF-8 and every byte still shows.
const PathTextCase kPathTextCases[] = {
    {"plain", "/photos/IMG_0001.jpg", "/photos/IMG_0001.jpg"},
    {"colon_and_backslash", "/a:b\\c.jpg", "/a:b\\c.jpg"},
    {"utf8_two_to_four_bytes", "/caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x93\xB7.jpg",
     "/caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x93\xB7.jpg"},
    {"latin1_name", "/caf\xE9.jpg", "/caf\xC3\xA9.jpg"},
    {"lone_continuation_byte", "\x80", "\xC2\x80"},
    {"overlong_slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
    {"utf16_surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
    {"above_u10ffff", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
    {"sequence_cut_short_at_the_end", "a\xE6\x97", "a\xC3\xA6\xC2\x97"},
    {"sequence_cut_short_before_ascii", "\xE6\x97z", "\xC3\xA6\xC2\x97z"},
    {"highest_valid_and_ff", "\xF4\x8F\xBF\xBF\xFF", "\xF4\x8F\xBF\xBF\xC3\xBF"},
};
#endif

INSTANTIATE_TEST_SUITE_P(Cases, PathTextTest, ::testing::ValuesIn(kPathTextCases),
                         [](const ::testing::TestParamInfo<PathTextCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(ExecutableFolderTest, IsTheFolderOfTheRunningProgram) {
  const std::filesystem::path folder = ExecutableFolder();
  EXPECT_TRUE(folder.is_absolute());
#ifdef _WIN32
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "paths_test.exe"));
#else
  EXPECT_TRUE(std::filesystem::equivalent(folder / "paths_test", "/proc/self/exe"));
#endif
}

// Every file failure says what could not be done, the path in quotes as the user knows it
// (absolute), and the reason; where the system names no path, the quotes are left out.
TEST(FileErrorTest, OneFormForEveryFailure) {
  namespace fs = std::filesystem;
  const fs::path working = fs::current_path();
  const struct {
    const char* what;
    fs::path path;
    std::string message;
  } rows[] = {
      {"Cannot list folder", working / "photos",
       "Cannot list folder \"" + PathText(working / "photos") + "\". the reason"},
      {"Cannot open file", fs::path("photos") / "a.jpg",
       "Cannot open file \"" + PathText(working / "photos" / "a.jpg") + "\". the reason"},
      {"Cannot find the program's own file", fs::path(),
       "Cannot find the program's own file. the reason"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(testing::FileErrorMessage([&] { ThrowFileError(row.what, row.path, "the reason"); }),
              row.message);
  }
}

}  // namespace
}  // namespace velquist
