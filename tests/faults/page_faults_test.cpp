// SPDX-License-Identifier: MIT
// Templates that cannot be read and pages that cannot be written, through velquist-cli. Each
// run has a good photo and an earlier page beside it; a failure must end the run with status
// 2 and one message naming the file and the system's reason, after the closing rule and
// before the closing lines, leave the earlier page byte for byte, and leave no temporary
// file behind. Root ignores permissions, so the failures come from what binds root too:
// missing folders, files in the way, EIO, read-only and full mounts.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/faults/fault_support.h"
#include "tests/fuzz/page_script.h"
#include "tests/support/exif_builder.h"

namespace velquist::testing {
namespace {

constexpr char kEarlierPage[] = "<p>The page of an earlier run.</p>\r\n";

// A process of its own for mounts: what the tests mount is private to it and goes with it.
// Returns why mounting is not possible here, if it is not. The kernel ignores the source and
// type of a propagation change, a bind or a remount; they are given all the same, as
// "none", since memcheck takes a null one for a bad pointer.
std::optional<std::string> PrivateMounts() {
  static const std::optional<std::string> refusal = []() -> std::optional<std::string> {
    if (::unshare(CLONE_NEWNS) != 0) {
      return std::string("no mount namespace of our own: ") + std::strerror(errno);
    }
    if (::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("cannot make the mounts private: ") + std::strerror(errno);
    }
    return std::nullopt;
  }();
  return refusal;
}

// Unmounts what a test mounted, before its folder is removed.
class Mounts {
 public:
  Mounts() = default;
  Mounts(const Mounts&) = delete;
  Mounts& operator=(const Mounts&) = delete;
  ~Mounts() {
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
  }
  void Add(const fs::path& point) { points_.push_back(point); }

 private:
  std::vector<fs::path> points_;
};

// One run: a good photo in pictures/ with an earlier page beside it.
struct Scene {
  fs::path folder;
  fs::path templatePath = TestTemplate();
  std::vector<std::string> photos{"pictures/a.jpg"};
  fs::path page;         // where the page goes
  fs::path messagePath;  // the file the message must name
  Mounts* mounts = nullptr;

  fs::path Pictures() const { return folder / "pictures"; }
};

void FillPictures(const fs::path& pictures) {
  WriteBytes(pictures / "a.jpg", GpsPhoto(41.9, 12.5, "2021:05:20 09:30:00"));
  WriteBytes(pictures / "my_album.html", std::string_view(kEarlierPage));
}

struct PageFault {
  std::string name;
  std::function<std::optional<std::string>(Scene&)> setup;  // a reason to skip, or nothing
  std::string failure;                                      // "Cannot ... file"
  std::string reason;                                       // the system's text
};

std::function<std::optional<std::string>(Scene&)> TemplateAt(
    std::function<fs::path(Scene&)> place) {
  return [place](Scene& scene) -> std::optional<std::string> {
    scene.templatePath = place(scene);
    scene.messagePath = scene.templatePath;
    return std::nullopt;
  };
}

// The first photo decides the page's folder; a good photo follows, so that there is a page
// to write.
std::function<std::optional<std::string>(Scene&)> FirstPhotoAt(const std::string& photo) {
  return [photo](Scene& scene) -> std::optional<std::string> {
    scene.photos.insert(scene.photos.begin(), photo);
    scene.page =
        (fs::path(photo).is_absolute() ? fs::path(photo) : scene.folder / photo).parent_path() /
        "my_album.html";
    scene.messagePath = scene.page;
    return std::nullopt;
  };
}

std::optional<std::string> ReadOnlyPictures(Scene& scene) {
  if (auto refusal = PrivateMounts()) return refusal;
  const fs::path pictures = scene.Pictures();
  if (::mount(pictures.c_str(), pictures.c_str(), "none", MS_BIND, nullptr) != 0) {
    return std::string("bind mount refused: ") + std::strerror(errno);
  }
  scene.mounts->Add(pictures);
  if (::mount("none", pictures.c_str(), "none", MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    return std::string("read-only remount refused: ") + std::strerror(errno);
  }
  return std::nullopt;
}

// pictures/ on a 64 KiB memory file system, filled to the last byte after the photo and the
// earlier page were put there.
std::optional<std::string> FullPictures(Scene& scene) {
  if (auto refusal = PrivateMounts()) return refusal;
  const fs::path pictures = scene.Pictures();
  if (::mount("tmpfs", pictures.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
    return std::string("tmpfs mount refused: ") + std::strerror(errno);
  }
  scene.mounts->Add(pictures);
  FillPictures(pictures);
  FILE* filler = std::fopen((pictures / "filler").c_str(), "wb");
  if (filler == nullptr) return "cannot create the filler";
  const std::string block(4096, 'x');
  while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
  }
  std::fclose(filler);
  return std::nullopt;
}

const std::vector<PageFault>& PageFaults() {
  static const std::vector<PageFault> faults{
      {"TemplateMissing", TemplateAt([](Scene& s) { return s.folder / "none.html"; }),
       "Cannot open file", "No such file or directory"},
      {"TemplateIsAFolder", TemplateAt([](Scene& s) {
         fs::create_directories(s.folder / "templates");
         return s.folder / "templates";
       }),
       "Cannot open file", "Is a directory"},
      {"TemplateIsBehindAFile",
       TemplateAt([](Scene& s) { return s.Pictures() / "a.jpg" / "template.html"; }),
       "Cannot open file", "Not a directory"},
      // Root can open it, but every read fails.
      {"TemplateReadFailsWithEio", TemplateAt([](Scene&) { return fs::path("/proc/self/mem"); }),
       "Cannot read file", "Input/output error"},
      // Would wait for a writer forever.
      {"TemplateIsAFifo", TemplateAt([](Scene& s) {
         const fs::path fifo = s.folder / "template.html";
         ::mkfifo(fifo.c_str(), 0644);
         return fifo;
       }),
       "Cannot open file", "Not a regular file"},
      // Would never end, and fill the memory.
      {"TemplateIsAnEndlessDevice", TemplateAt([](Scene&) { return fs::path("/dev/zero"); }),
       "Cannot open file", "Not a regular file"},
      {"PageFolderMissing", FirstPhotoAt("absent/a.jpg"), "Cannot create file",
       "No such file or directory"},
      {"PageFolderIsAFile", FirstPhotoAt("pictures/a.jpg/b.jpg"), "Cannot create file",
       "Not a directory"},
      {"PageFolderIsAKernelFolder", FirstPhotoAt("/proc/velquist-a.jpg"), "Cannot create file",
       "No such file or directory"},
      {"PageNameIsAFolder",
       [](Scene& s) -> std::optional<std::string> {
         fs::remove(s.page);
         fs::create_directories(s.page);
         return std::nullopt;
       },
       "Cannot create file", "Is a directory"},
      {"PageFolderIsReadOnly", ReadOnlyPictures, "Cannot create file", "Read-only file system"},
      {"DiskIsFull", FullPictures, "Cannot write file", "No space left on device"},
  };
  return faults;
}

// Test listings name the case; the default would print the row's raw bytes.
void PrintTo(const PageFault& fault, std::ostream* out) { *out << fault.name; }

class PageFaultTest : public ::testing::TestWithParam<PageFault> {};

TEST_P(PageFaultTest, EndsTheRunWithItsMessageAndKeepsTheEarlierPage) {
  const PageFault& fault = GetParam();
  TempFolder folder;
  Mounts mounts;
  Scene scene;
  scene.folder = folder.path();
  scene.mounts = &mounts;
  fs::create_directories(scene.Pictures());
  FillPictures(scene.Pictures());
  scene.page = scene.Pictures() / "my_album.html";
  scene.messagePath = scene.page;
  if (const auto skip = fault.setup(scene)) GTEST_SKIP() << *skip;
  const std::vector<std::string> before = FolderNames(scene.Pictures());

  const CliOutcome outcome = RunAlbum(folder.path(), scene.photos, scene.templatePath);

  ASSERT_FALSE(outcome.timedOut) << "velquist-cli hung";
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "velquist-cli: " + fault.failure + " \"" + scene.messagePath.string() +
                             "\". " + fault.reason + "\n");
  // The photos were read and logged; the log stops after the closing rule.
  EXPECT_NE(outcome.out.find("Added OK!\n"), std::string::npos) << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with(ClosingRule())) << outcome.out;
  // The earlier page as it was, and nothing new beside it.
  if (fs::is_regular_file(scene.Pictures() / "my_album.html")) {
    EXPECT_EQ(ReadBytes(scene.Pictures() / "my_album.html"), kEarlierPage);
  }
  EXPECT_EQ(FolderNames(scene.Pictures()), before);
  if (fs::is_directory(scene.page.parent_path()) && scene.page.parent_path() != scene.Pictures()) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(scene.page)));
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, PageFaultTest, ::testing::ValuesIn(PageFaults()),
                         [](const ::testing::TestParamInfo<PageFault>& row) {
                           return row.param.name;
                         });

class PageLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Pictures());
    WriteBytes(Pictures() / "a.jpg", GpsPhoto(41.9, 12.5, "2021:05:20 09:30:00"));
  }
  fs::path Pictures() const { return folder_.path() / "pictures"; }
  fs::path Page() const { return Pictures() / "my_album.html"; }
  CliOutcome Run(const fs::path& templatePath = TestTemplate()) {
    return RunAlbum(folder_.path(), {"pictures"}, templatePath);
  }

  TempFolder folder_;
};

// The page replaces whatever has its name as a whole, a link included: it is never written
// through a link into the file the link names. A link planted in the photo folder can thus
// neither aim the page at another file nor at a full device, and an earlier page behind a
// link is no more lost than a plain earlier page.
TEST_F(PageLinkTest, APageNameThatLinksElsewhereIsReplacedNotWrittenThrough) {
  const fs::path elsewhere = folder_.path() / "elsewhere.html";
  WriteBytes(elsewhere, std::string_view(kEarlierPage));
  for (const fs::path& target : {fs::path("/dev/full"), elsewhere}) {
    SCOPED_TRACE(target);
    fs::remove(Page());
    fs::create_symlink(target, Page());

    const CliOutcome outcome = Run();

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.ends_with(ClosingLines(1, Page()))) << outcome.out;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Page())));
    EXPECT_EQ(PageValue(ReadBytes(Page()), "names"), "\"a.jpg\"");
    EXPECT_EQ(FolderNames(Pictures()), (std::vector<std::string>{"a.jpg", "my_album.html"}));
  }
  EXPECT_EQ(ReadBytes(elsewhere), kEarlierPage);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// An empty template is an empty page: the run writes what the template asks for.
TEST_F(PageLinkTest, AnEmptyTemplateGivesAnEmptyPage) {
  const fs::path empty = folder_.path() / "empty.html";
  WriteBytes(empty, std::string_view());
  WriteBytes(Page(), std::string_view(kEarlierPage));

  const CliOutcome outcome = Run(empty);

  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(outcome.out.ends_with(ClosingLines(1, Page()))) << outcome.out;
  EXPECT_EQ(ReadBytes(Page()), "");
}

// UTF-16 with a byte left over: the odd byte becomes U+FFFD, the rest of the template works,
// and the page keeps the template's encoding.
TEST_F(PageLinkTest, AUtf16TemplateWithAnOddByteCountStillGivesItsPage) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    const std::string text = ReadBytes(TestTemplate());
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text) {
      bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    bytes += 'A';
    const fs::path utf16 = folder_.path() / "utf16.html";
    WriteBytes(utf16, std::string_view(bytes));

    const CliOutcome outcome = Run(utf16);

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    PageEncoding encoding;
    const std::string page = PageText(ReadBytes(Page()), encoding);
    EXPECT_EQ(encoding, bigEndian ? PageEncoding::Utf16Be : PageEncoding::Utf16Le);
    EXPECT_EQ(PageValue(page, "names"), "\"a.jpg\"");
    EXPECT_EQ(PageValue(page, "count"), "1");
    EXPECT_TRUE(page.ends_with("\r\n\xEF\xBF\xBD\r\n")) << page;
  }
}

// A run that accepts no photo writes no page: the earlier one stays as it was.
TEST_F(PageLinkTest, ARunWithoutPhotosKeepsTheEarlierPage) {
  fs::remove(Pictures() / "a.jpg");
  JpegSpec noPosition;
  noPosition.exif = ExifBlockSpec{};
  noPosition.body = MinimalJpegBody();
  WriteBytes(Pictures() / "no-position.jpg", BuildJpeg(noPosition));
  WriteBytes(Page(), std::string_view(kEarlierPage));

  const CliOutcome outcome = Run();

  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_TRUE(outcome.out.ends_with("No photos added, so we have not create html for you.\n"));
  EXPECT_EQ(ReadBytes(Page()), kEarlierPage);
}

}  // namespace
}  // namespace velquist::testing
