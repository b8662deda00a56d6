// SPDX-License-Identifier: MIT
#include "platform/text_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/errors.h"
#include "platform/paths.h"
#include "tests/support/file_fixtures.h"

namespace velquist {
namespace {

namespace fs = std::filesystem;

using velquist::testing::FileErrorMessage;
using velquist::testing::FolderNames;
using velquist::testing::ReadFileBytes;
using velquist::testing::WriteFileBytes;

// Gives each test a folder of its own under the system's temporary one, with a random number in
// its name to keep runs at the same time apart. Many tests compare the folder's whole list of
// names, so nothing but the test's own files may be put there.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    folder_ = fs::temp_directory_path() / ("text_file_test." + std::to_string(random()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw for a file that cannot be removed, so a
    // failed clean-up does not turn into a failed test.
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
};

// The bytes of a file, and what loading must make of them: the lines as UTF-8 without their
// breaks, and the encoding told from the mark at the start.
struct LoadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
  TextEncoding encoding;
};

// UTF-8 of U+00E9, U+1F600 and U+FFFD.
const std::string EAcute = "\xC3\xA9";
const std::string Grin = "\xF0\x9F\x98\x80";
const std::string Bad = "\xEF\xBF\xBD";

// Rows with a NUL byte give their length, since a string made from a bare literal would end at the
// first NUL. In Utf16Le the 12 bytes are the mark (2), U+00E9 (2), CR and LF (4) and a surrogate
// pair (4), which makes two lines. The table copies EAcute, Grin and Bad while it is being
// initialised, so those must stay defined above it.
const LoadCase LoadCases[] = {
    {"Empty", "", {}, TextEncoding::Utf8},
    {"LoneBreak", "\n", {""}, TextEncoding::Utf8},
    {"NoFinalBreak", "a\nb", {"a", "b"}, TextEncoding::Utf8},
    {"FinalBreakAddsNoLine", "a\nb\n", {"a", "b"}, TextEncoding::Utf8},
    {"EveryKindOfBreak", "a\r\nb\rc\nd", {"a", "b", "c", "d"}, TextEncoding::Utf8},
    {"CrCrLfIsTwoBreaks", "a\r\r\nb", {"a", "", "b"}, TextEncoding::Utf8},
    {"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}, TextEncoding::Utf8},
    {"EmptyLinesKept", "\r\n\r\nx\r\n\r\n", {"", "", "x", ""}, TextEncoding::Utf8},
    {"NoMarkKeepsAnyBytes",
     std::string("\xC3(\x80\xFF\x00z", 6),
     {std::string("\xC3(\x80\xFF\x00z", 6)},
     TextEncoding::Utf8},
    {"Utf8Mark", "\xEF\xBB\xBF" + EAcute + "\r\nx", {EAcute, "x"}, TextEncoding::Utf8Bom},
    {"Utf8MarkOnly", "\xEF\xBB\xBF", {}, TextEncoding::Utf8Bom},
    {"Utf16Le",
     std::string("\xFF\xFE\xE9\x00\r\x00\n\x00\x3D\xD8\x00\xDE", 12),
     {EAcute, Grin},
     TextEncoding::Utf16LeBom},
    {"Utf16Be",
     std::string("\xFE\xFF\x00\xE9\x00\n\xD8\x3D\xDE\x00\x00\r", 12),
     {EAcute, Grin},
     TextEncoding::Utf16BeBom},
    {"Utf16LoneHighSurrogate",
     std::string("\xFF\xFE\x3D\xD8x\x00", 6),
     {Bad + "x"},
     TextEncoding::Utf16LeBom},
    {"Utf16LoneLowSurrogate",
     std::string("\xFE\xFF\xDE\x00\x00x", 6),
     {Bad + "x"},
     TextEncoding::Utf16BeBom},
    {"Utf16HighSurrogateLast",
     std::string("\xFF\xFEx\x00\x3D\xD8", 6),
     {"x" + Bad},
     TextEncoding::Utf16LeBom},
    {"Utf16OddLastByte", std::string("\xFF\xFEx\x00y", 5), {"x" + Bad}, TextEncoding::Utf16LeBom},
    {"Utf16NulKept",
     std::string("\xFF\xFE\x00\x00", 4),
     {std::string(1, '\0')},
     TextEncoding::Utf16LeBom},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages in
// place of a dump of the struct.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// Adds only the parameter interface, because TestWithParam would bring in ::testing::Test a second
// time beside the one under TextFileTest.
class LoadTextFileTest : public TextFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTextFileTest, GivesLinesAndEncoding) {
  const LoadCase& c = GetParam();
  WriteFileBytes(folder_ / "in.txt", c.bytes);
  const TextFile file = LoadTextFile(folder_ / "in.txt");
  EXPECT_EQ(file.lines, c.lines);
  EXPECT_EQ(file.encoding, c.encoding);
}

// The row's name becomes the end of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LoadTextFileTest, ::testing::ValuesIn(LoadCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct SaveCase {
  const char* name;
  std::string text;
  TextEncoding encoding;
  std::string bytes;
};

// U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give the unit D83D and its lower ten,
// 0x200, give DE00, stored as 3D D8 00 DE in little-endian order. In Utf16OverlongAndCutShort the
// five bad bytes become five U+FFFD beside the z, so six units and the mark make 14 bytes.
const SaveCase SaveCases[] = {
    {"Utf8AsItIs", "a\xFF\r\n", TextEncoding::Utf8, "a\xFF\r\n"},
    {"Utf8WithMark", EAcute, TextEncoding::Utf8Bom, "\xEF\xBB\xBF" + EAcute},
    {"Utf16Le", "a" + EAcute + Grin, TextEncoding::Utf16LeBom,
     std::string("\xFF\xFE\x61\x00\xE9\x00\x3D\xD8\x00\xDE", 10)},
    {"Utf16Be", "a" + EAcute + Grin, TextEncoding::Utf16BeBom,
     std::string("\xFE\xFF\x00\x61\x00\xE9\xD8\x3D\xDE\x00", 10)},
    // Bytes that are not UTF-8 have no UTF-16 form.
    {"Utf16BadBytes", "\xFFz\xC3", TextEncoding::Utf16BeBom,
     std::string("\xFE\xFF\xFF\xFD\x00z\xFF\xFD", 8)},
    // An overlong form, and a sequence the text ends inside: each byte on its own.
    {"Utf16OverlongAndCutShort", "\xE0\x80z\xF0\x9F\x98", TextEncoding::Utf16LeBom,
     std::string("\xFF\xFE\xFD\xFF\xFD\xFFz\x00\xFD\xFF\xFD\xFF\xFD\xFF", 14)},
    {"EmptyUtf16IsOnlyTheMark", "", TextEncoding::Utf16LeBom, "\xFF\xFE"},
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveTextFileTest : public TextFileTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveTextFileTest, WritesBytesAndLoadsBack) {
  const SaveCase& c = GetParam();
  const fs::path path = folder_ / "out.txt";
  SaveTextFile(path, c.text, c.encoding);
  EXPECT_EQ(ReadFileBytes(path), c.bytes);
  // Only the encoding is compared after loading: bytes that are not UTF-8 were replaced on the way
  // to UTF-16, so the text need not come back the same.
  EXPECT_EQ(LoadTextFile(path).encoding, c.encoding);
  // The file must be alone in the folder, with no helper file left beside it.
  EXPECT_EQ(FolderNames(folder_), std::vector<std::string>{"out.txt"});
}

// Whatever pieces the text comes in, a sequence split between two of them included.
TEST_P(SaveTextFileTest, WrittenInPiecesGivesTheSameBytes) {
  const SaveCase& c = GetParam();
  const fs::path path = folder_ / "out.txt";
  // The two cuts i <= j make the pieces [0, i), [i, j) and [j, end), and any of them may be empty.
  // A text of 4 bytes gives 15 such splits; the empty text gives one, with three empty writes that
  // must still produce the mark.
  for (std::size_t i = 0; i <= c.text.size(); ++i) {
    for (std::size_t j = i; j <= c.text.size(); ++j) {
      TextFileWriter file(path, c.encoding);
      file.Write(std::string_view(c.text).substr(0, i));
      file.Write(std::string_view(c.text).substr(i, j - i));
      file.Write(std::string_view(c.text).substr(j));
      // The bytes are read back while the writer still exists, so Commit itself must have put them
      // in place, not the destructor.
      file.Commit();
      EXPECT_EQ(ReadFileBytes(path), c.bytes) << "pieces at " << i << " and " << j;
    }
  }
}

// Both parameterised tests of this fixture run on each row, so a new row is also tried at every
// pair of cuts.
INSTANTIATE_TEST_SUITE_P(Cases, SaveTextFileTest, ::testing::ValuesIn(SaveCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Texts larger than the writer's buffer, in pieces of odd sizes that cut sequences of every
// length, give the bytes of the whole text written at once.
TEST_F(TextFileTest, LargeTextInPiecesGivesTheBytesOfTheWholeText) {
  // One round adds 2 + 2 + 3 + 4 + 1 = 12 bytes, so the text ends at exactly 300,000. The sizes
  // below do not divide evenly by 12, which moves the cuts through the pattern: with 65,537 the
  // first cut falls at byte 5 of a round, inside the three-byte sequence at 4 to 6.
  std::string text;
  for (int i = 0; text.size() < 300'000; ++i)
    text += "ab" + EAcute + "\xE2\x82\xAC" + Grin + "\xFF";
  const fs::path whole = folder_ / "whole.txt";
  const fs::path pieces = folder_ / "pieces.txt";
  for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf8Bom,
                                      TextEncoding::Utf16LeBom, TextEncoding::Utf16BeBom}) {
    SaveTextFile(whole, text, encoding);
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{65'537}, std::size_t{200'003}}) {
      TextFileWriter file(pieces, encoding);
      for (std::size_t at = 0; at < text.size(); at += piece) {
        // substr shortens the last piece to what is left, so the loop needs no case for a
        // remainder.
        file.Write(std::string_view(text).substr(at, piece));
      }
      file.Commit();
      // Compared as a whole, not printed: the files are hundreds of kilobytes.
      EXPECT_TRUE(ReadFileBytes(pieces) == ReadFileBytes(whole))
          << "encoding " << static_cast<int>(encoding) << ", pieces of " << piece;
    }
  }
}

TEST_F(TextFileTest, WriterWithoutCommitLeavesTheEarlierFile) {
  const fs::path path = folder_ / "out.txt";
  WriteFileBytes(path, "earlier");
  {
    // The inner scope ends the writer without a Commit, so its destructor has run before the
    // folder is looked at. It must drop the 200,000 bytes and remove whatever it made beside the
    // earlier file.
    TextFileWriter file(path, TextEncoding::Utf8);
    file.Write(std::string(200'000, 'x'));
  }
  EXPECT_EQ(ReadFileBytes(path), "earlier");
  EXPECT_EQ(FolderNames(folder_), std::vector<std::string>{"out.txt"});
}

TEST_F(TextFileTest, SaveReplacesAnEarlierFileAndKeepsItsPermissions) {
  const fs::path path = folder_ / "page.html";
  // Longer than the new text, so a tail left over from the old content would show in the
  // comparison.
  WriteFileBytes(path, "an earlier, much longer content");
  // Set explicitly, since the mode of a newly made file depends on the umask.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  SaveTextFile(path, "new", TextEncoding::Utf8);
  EXPECT_EQ(ReadFileBytes(path), "new");
#ifndef _WIN32
  // POSIX mode bits; Windows has none to keep (its read-only page has a test of its own).
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  EXPECT_EQ(FolderNames(folder_), std::vector<std::string>{"page.html"});
}

TEST_F(TextFileTest, SaveKeepsEveryByteOfTheName) {
#ifdef _WIN32
  // Windows keeps " < > out of names, and a name is UTF-16: every script, emoji included.
  const fs::path path =
      folder_ / PathFromText("caf\xC3\xA9 \xCE\xB1 \xE6\x97\xA5 \xF0\x9F\x98\x80'.html");
#else
  // The byte FF occurs nowhere in UTF-8, so a name passed through a text conversion on its way to
  // the system would not come back the same.
  const fs::path path = folder_ / "caf\xC3\xA9 \xFF\"'<>.html";
#endif
  SaveTextFile(path, "x", TextEncoding::Utf8);
  EXPECT_EQ(ReadFileBytes(path), "x");
  EXPECT_EQ(FolderNames(folder_), std::vector<std::string>{PathBytes(path.filename())});
}

TEST_F(TextFileTest, MissingFileNamesPathAndReason) {
  const fs::path path = folder_ / "absent.txt";
  EXPECT_EQ(FileErrorMessage([&] { LoadTextFile(path); }),
            "Cannot open file \"" + path.string() + "\". " + testing::NoSuchFile());
}

TEST_F(TextFileTest, FolderIsNoTextFile) {
  EXPECT_EQ(FileErrorMessage([&] { LoadTextFile(folder_); }),
            "Cannot open file \"" + folder_.string() + "\". Is a directory");
}

// The working folder belongs to the whole process, so it has to be put back before TearDown
// removes the folder and before other tests run. The check is an EXPECT, which does not leave the
// test early, so the last line is still reached after a mismatch.
TEST_F(TextFileTest, RelativePathIsNamedInFull) {
  const fs::path before = fs::current_path();
  fs::current_path(folder_);
  const std::string message = FileErrorMessage([] { LoadTextFile("absent.txt"); });
  EXPECT_NE(message.find("\"" + (folder_ / "absent.txt").string() + "\""), std::string::npos)
      << message;
  fs::current_path(before);
}

TEST_F(TextFileTest, SaveIntoMissingFolderFailsWithPathAndReason) {
  const fs::path path = folder_ / "no such folder" / "my_album.html";
  EXPECT_EQ(FileErrorMessage([&] { SaveTextFile(path, "x", TextEncoding::Utf8); }),
            "Cannot create file \"" + path.string() + "\". " + testing::NoSuchFolder());
}

TEST_F(TextFileTest, SaveOverAFolderFailsAndLeavesNothingBehind) {
  const fs::path path = folder_ / "taken";
  // The folder inside shows that the refused save left the contents of "taken" alone.
  fs::create_directories(path / "inside");
  EXPECT_THROW(SaveTextFile(path, "x", TextEncoding::Utf8), FileError);
  EXPECT_TRUE(fs::is_directory(path / "inside"));
  EXPECT_EQ(FolderNames(folder_), std::vector<std::string>{"taken"});
}

// A write that fails half-way (here: the file size limit, which binds root too) must leave
// the earlier file as it was and remove the partial one.
TEST_F(TextFileTest, FailedWriteKeepsEarlierFileAndRemovesPartialOne) {
#ifdef _WIN32
  GTEST_SKIP() << "the file size limit is POSIX's; Windows has no per-process one";
#else
  const fs::path path = folder_ / "page.html";
  WriteFileBytes(path, "earlier");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error, which is what the message below reports.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered; the hard one stays, so the process may raise the soft one
  // again without special rights. With 4096 bytes allowed, the text of 100,000 cannot be written
  // whole.
  rlimit small = before;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_EQ(
      FileErrorMessage([&] { SaveTextFile(path, std::string(100000, 'x'), TextEncoding::Utf8); }),
      "Cannot write file \"" + path.string() + "\". File too large");
  // The limit goes back before the signal's handler, so no write can meet the small limit with the
  // default action in force.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(ReadFileBytes(path), "earlier");
  EXPECT_EQ(FolderNames(folder_), std::vector<std::string>{"page.html"});
#endif
}

TEST_F(TextFileTest, ReadOnlyFolderRefusesAndKeepsEarlierFile) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX permission bits of a folder; Windows' read-only page has its own test";
#else
  // Root may write whatever the mode bits say, so the save would succeed and the expected
  // exception would not come.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
#endif
  const fs::path path = folder_ / "page.html";
  WriteFileBytes(path, "earlier");
  // Without write permission on the folder no name in it can be made, replaced or removed,
  // although page.html itself may still be writable.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_THROW(SaveTextFile(path, "new", TextEncoding::Utf8), FileError);
  // Given back before the checks and TearDown, which could not remove page.html from a folder
  // without write permission.
  fs::permissions(folder_, fs::perms::owner_all);
  EXPECT_EQ(ReadFileBytes(path), "earlier");
  EXPECT_EQ(FolderNames(folder_), std::vector<std::string>{"page.html"});
}

}  // namespace
}  // namespace velquist
