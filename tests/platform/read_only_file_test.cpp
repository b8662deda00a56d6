// SPDX-License-Identifier: MIT
#include "platform/read_only_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/file_fixtures.h"
#include "tests/support/temp_folder.h"

namespace velquist {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteFileBytes;
using Result = ReadOnlyFile::OpenResult;

// Reads into a buffer of the length asked for and then cuts it to the count ReadAt returns, so a
// short read gives a shorter string and a read that returns 0 gives an empty one. An empty string
// alone does not tell the end of the file from a failure, so callers look at the error as well.
std::string ReadText(const ReadOnlyFile& file, std::uint64_t offset, std::size_t length,
                     std::error_code& error) {
  std::string bytes(length, '\0');
  // ReadAt runs before resize, as its argument, so the pointer from data() still belongs to the
  // full-length buffer while the bytes are written.
  bytes.resize(file.ReadAt(offset, length, reinterpret_cast<std::uint8_t*>(bytes.data()), error));
  return bytes;
}

TEST(ReadOnlyFileTest, OpensOnlyRegularFiles) {
  TempFolder dir;
  // A pipe without a writer would hold an open that waits for one; the photo reader's tests
  // show that it does not.
  ASSERT_TRUE(testing::MakeOneOfEachKind(dir.path()));
  // A folder or a device is told by the result alone: its row expects no error code, while
  // CannotOpen comes with one.
  const struct {
    const char* name;
    fs::path path;
    Result result;
    std::errc error;  // std::errc{} for none
  } rows[] = {
      {"regular file", dir.path() / "file", Result::Opened, {}},
      {"missing file", dir.path() / "missing.jpg", Result::CannotOpen,
       std::errc::no_such_file_or_directory},
      {"empty path", fs::path(), Result::CannotOpen, std::errc::no_such_file_or_directory},
      {"folder", dir.path() / "folder", Result::Folder, {}},
#ifdef _WIN32
      // Device names mean the device in any folder, whatever the extension; CON would read
      // the console, COM1 could wait for a serial port.
      {"null device", "NUL", Result::NotRegularFile, {}},
      {"console in a folder", dir.path() / "CON.jpg", Result::NotRegularFile, {}},
      {"serial port", dir.path() / "com1", Result::NotRegularFile, {}},
      {"device namespace", "\\\\.\\NUL", Result::NotRegularFile, {}},
#else
      {"link to a folder", dir.path() / "link", Result::Folder, {}},
      {"endless device", "/dev/zero", Result::NotRegularFile, {}},
      {"pipe", dir.path() / "pipe", Result::NotRegularFile, {}},
#endif
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ReadOnlyFile file;
    std::error_code error;
    EXPECT_EQ(file.Open(row.path, error), row.result);
    EXPECT_EQ(static_cast<bool>(error), row.error != std::errc{}) << error.message();
    if (error) {
      // Comparing an error_code with a std::errc goes through the portable error conditions, so a
      // system's own code number can match.
      EXPECT_EQ(error, row.error) << error.message();
    }
    EXPECT_EQ(file.IsOpen(), row.result == Result::Opened);
    // The fixture's regular file holds 10 bytes; after a refused open the size must be 0.
    EXPECT_EQ(file.Size(), row.result == Result::Opened ? 10u : 0u);
  }
}

TEST(ReadOnlyFileTest, ReadsAtOffsetsAndReportsTheEndAsAShortRead) {
  TempFolder dir;
  const fs::path path = dir.path() / "photo.jpg";
  WriteFileBytes(path, "0123456789");
  ReadOnlyFile file;
  std::error_code error;
  ASSERT_EQ(file.Open(path, error), Result::Opened);

  EXPECT_EQ(ReadText(file, 3, 4, error), "3456");
  EXPECT_EQ(ReadText(file, 0, 2, error), "01") << "reads do not move a position";
  // Of 10 bytes only two lie at or after offset 8, so asking for 5 gives "89", and the error stays
  // clear.
  EXPECT_EQ(ReadText(file, 8, 5, error), "89") << "past the end";
  EXPECT_FALSE(error);
  EXPECT_EQ(ReadText(file, 20, 5, error), "");
  EXPECT_FALSE(error);

  // A file cut short after opening keeps its size from the open; the lost range reads short.
  fs::resize_file(path, 4);
  EXPECT_EQ(file.Size(), 10u);
  // Four bytes are left, so offset 2 has only "23" to give of the 6 asked for, although Size()
  // still says 10.
  EXPECT_EQ(ReadText(file, 2, 6, error), "23");
  EXPECT_FALSE(error);
}

TEST(ReadOnlyFileTest, ReadOfAClosedFileIsAnError) {
  ReadOnlyFile file;
  std::error_code error;
  EXPECT_EQ(ReadText(file, 0, 4, error), "");
  EXPECT_TRUE(error);
}

TEST(ReadOnlyFileTest, MovesItsFileAndClosesOnReopen) {
  TempFolder dir;
  WriteFileBytes(dir.path() / "a", "first");
  WriteFileBytes(dir.path() / "b", "second file");
  std::error_code error;

  ReadOnlyFile first;
  ASSERT_EQ(first.Open(dir.path() / "a", error), Result::Opened);
  ReadOnlyFile moved(std::move(first));
  // The moved-from object is looked at on purpose: it must be closed and empty, leaving one owner
  // of the open file.
  EXPECT_FALSE(first.IsOpen());
  EXPECT_EQ(first.Size(), 0u);
  EXPECT_EQ(ReadText(moved, 0, 5, error), "first");

  ReadOnlyFile other;
  ASSERT_EQ(other.Open(dir.path() / "b", error), Result::Opened);
  // The target already has "a" open; after the assignment it must stand for "b", whose text is 11
  // bytes long.
  moved = std::move(other);
  EXPECT_EQ(moved.Size(), 11u);
  EXPECT_EQ(ReadText(moved, 0, 6, error), "second");

  // Opening a missing file closes the one opened before.
  EXPECT_EQ(moved.Open(dir.path() / "missing", error), Result::CannotOpen);
  EXPECT_FALSE(moved.IsOpen());
}

// Each object reads its own file, whatever the others do at the same time.
TEST(ReadOnlyFileTest, ObjectsOnManyThreadsReadIndependently) {
  TempFolder dir;
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>('a' + i % 26);
  WriteFileBytes(dir.path() / "photo.jpg", bytes);
  std::vector<std::thread> readers;
  // One counter for each thread, so plain ints need no lock; they are compared only after every
  // join.
  std::vector<int> mismatches(4, 0);
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    // The index is captured by value because the loop goes on changing its own t while the thread
    // runs.
    readers.emplace_back([&, t] {
      ReadOnlyFile file;
      std::error_code error;
      if (file.Open(dir.path() / "photo.jpg", error) != Result::Opened) {
        ++mismatches[t];
        return;
      }
      // Each thread starts at its own offset and steps by 7, so the threads read different ranges.
      // The bound stops at offset 4080, the last with 16 bytes left of 4096.
      for (std::size_t offset = t; offset + 16 <= bytes.size(); offset += 7) {
        if (ReadText(file, offset, 16, error) != bytes.substr(offset, 16)) ++mismatches[t];
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace velquist
