// SPDX-License-Identifier: MIT
// Fuzz entry point of the album page: arbitrary file names, capture times and coordinates go
// through WriteAlbumPage into a test template, and the page must give every text back.
//
// Input: a control byte, then the photos. Texts are taken from the front, each ending at a
// backslash followed by any byte but a backslash ("\\" stands for one backslash), a file
// name and a capture time per photo; the coordinates of each photo are taken from the back,
// 8 bytes each. Control bits 0-1 pick the template's encoding, bits 2-3 its line breaks,
// bit 4 whether its last line ends with a break, bit 5 whether coordinates are raw doubles
// (NaN, infinities and huge values included) or ten-millionths of a degree, bit 6 whether
// each photo takes a third text from the front as its thumbnail's bytes.
//
// Checked on every page: the lines outside the lists are the template's; each list parses
// as script and gives back exactly the table's texts (a byte that is not well-formed UTF-8
// as the lone surrogate U+DC00 + byte); the thumbnail list gives back each thumbnail as a
// base64 data: address, or "" for none; no list can end the script element; the log closes
// as it should; no temporary file is left beside the page; and a run with no photo leaves
// the earlier page as it was.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "album/album_page.h"
#include "album/coordinates.h"
#include "album/import_host.h"
#include "album/photo_table.h"
#include "base/number_text.h"
#include "page_script.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;
using velquist::PhotoEntry;
using velquist::testing::PageEncoding;

constexpr std::size_t kMaxPhotos = 64;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "album_page_fuzzer: %s\n", what.c_str());
  std::abort();
}

void Check(bool condition, const std::string& what) {
  if (!condition) Fail(what);
}

// The template's lines. Placeholder lines are checked by what they must become; every
// other line must come through unchanged, the wrongly spelt placeholders included.
const std::vector<std::string>& TemplateLines() {
  static const std::vector<std::string> lines{
      "<!DOCTYPE html>",
      "<html><head><meta charset=\"utf-8\"><title>Album \xE2\x80\x94 \xC3\x9Cn\xC3\xAF"
      "c\xC3\xB6"
      "d\xC3\xA9 \xF0\x9F\x97\xBA</title></head>",
      "<body><script>",
      "var first = [{velq_lat_long_photo_1}];",
      "var names = [{velq_filenames}];",
      "var times = [{velq_datetimes}];",
      "var positions = [{velq_latlngs}];",
      "var shorts = [{velq_latlngs_short}];",
      "var count = {velq_file_count};",
      "var again = [{velq_datetimes}]; var againCount = {velq_file_count};",
      "var kept = \"{Velq_Filenames} {velq_filenames {velq_file_count \";",
      "",
      // After the empty line, so that the "mixed" breaks never put a CR before its LF.
      "var thumbs = [{velq_thumbnails}];",
      "</script></body></html>",
  };
  return lines;
}

void AppendUnit(std::string& out, char32_t unit, bool bigEndian) {
  const auto high = static_cast<char>(unit >> 8);
  const auto low = static_cast<char>(unit & 0xFF);
  out += bigEndian ? high : low;
  out += bigEndian ? low : high;
}

// The template file's bytes for one control byte.
std::string TemplateBytes(std::uint8_t control) {
  static constexpr std::array<std::string_view, 4> kBreaks{"\n", "\r\n", "\r", "mixed"};
  const std::string_view breakStyle = kBreaks[(control >> 2) & 3u];
  const bool finalBreak = (control & 0x10u) != 0;
  const std::vector<std::string>& lines = TemplateLines();
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 == lines.size() && !finalBreak) break;
    text += breakStyle == "mixed" ? std::array<const char*, 3>{"\n", "\r\n", "\r"}[i % 3]
                                  : std::string(breakStyle);
  }
  const auto encoding = static_cast<PageEncoding>(control & 3u);
  if (encoding == PageEncoding::Plain) return text;
  if (encoding == PageEncoding::Utf8Mark) return "\xEF\xBB\xBF" + text;
  const bool bigEndian = encoding == PageEncoding::Utf16Be;
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t pos = 0; pos < text.size();) {
    const auto [c, length] = velquist::testing::WellFormedUtf8At(text, pos);
    pos += length;
    if (c >= 0x10000) {
      AppendUnit(bytes, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
      AppendUnit(bytes, 0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
    } else {
      AppendUnit(bytes, c, bigEndian);
    }
  }
  return bytes;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of its own in memory, holding the templates and the page.
class Workspace {
 public:
  Workspace() {
    std::string pattern = "/dev/shm/velquist-page-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      pattern = (fs::temp_directory_path() / "velquist-page-fuzz-XXXXXX").string();
      Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp failed");
    }
    folder_ = pattern;
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path Page() const { return folder_ / velquist::AlbumFileName; }

  fs::path Template(std::uint8_t control) {
    const std::uint8_t key = control & 0x1Fu;
    auto found = templates_.find(key);
    if (found == templates_.end()) {
      const fs::path path = folder_ / ("template-" + std::to_string(key) + ".html");
      std::ofstream(path, std::ios::binary) << TemplateBytes(key);
      found = templates_.emplace(key, path).first;
    }
    return found->second;
  }

  // Names in the folder other than the templates and the page.
  std::vector<std::string> Strays() const {
    std::vector<std::string> strays;
    DIR* dir = ::opendir(folder_.c_str());
    Check(dir != nullptr, "opendir failed");
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == ".." || name == velquist::AlbumFileName ||
          name.starts_with("template-")) {
        continue;
      }
      strays.emplace_back(name);
    }
    ::closedir(dir);
    return strays;
  }

 private:
  fs::path folder_;
  std::map<std::uint8_t, fs::path> templates_;
};

class RecordingHost : public velquist::ImportHost {
 public:
  void ClearLog() override { Fail("the page cleared the log"); }
  void AppendLog(const std::string& line) override { log.push_back(line); }
  bool PickFiles(const velquist::OpenDialogSettings&, std::vector<fs::path>&) override {
    Fail("the page showed the open dialog");
  }
  void ShowMessage(const std::string&) override { Fail("the page showed a message"); }
  void OpenDocument(const fs::path& path) override { opened.push_back(path); }

  std::vector<std::string> log;
  std::vector<fs::path> opened;
};

// FuzzedDataProvider's way of taking strings: texts from the front, numbers from the back.
class Input {
 public:
  explicit Input(std::string_view bytes) : bytes_(bytes) {}

  bool Empty() const { return bytes_.empty(); }

  std::uint8_t Byte() {
    if (bytes_.empty()) return 0;
    const auto value = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return value;
  }

  std::string Text() {
    std::string text;
    while (!bytes_.empty()) {
      const char c = bytes_.front();
      bytes_.remove_prefix(1);
      if (c == '\\' && !bytes_.empty()) {
        const char next = bytes_.front();
        bytes_.remove_prefix(1);
        if (next != '\\') break;
      }
      text += c;
    }
    return text;
  }

  std::uint64_t BackWord() {
    std::uint64_t value = 0;
    for (int i = 0; i < 8 && !bytes_.empty(); ++i) {
      value = (value << 8) | static_cast<std::uint8_t>(bytes_.back());
      bytes_.remove_suffix(1);
    }
    return value;
  }

 private:
  std::string_view bytes_;
};

void SetCoordinate(std::uint64_t bits, bool raw, std::string& full, std::string& shortText) {
  const double value = raw ? std::bit_cast<double>(bits)
                           : static_cast<double>(static_cast<std::int32_t>(bits)) / 1e7;
  full = velquist::FloatToText(value);
  shortText = std::isfinite(value) ? velquist::ShortCoordinateText(full) : full;
}

// The list between `prefix` and `suffix` of a page line, or a failure naming the line.
std::string_view ListOf(std::string_view line, std::string_view prefix, std::string_view suffix) {
  Check(line.starts_with(prefix) && line.ends_with(suffix) &&
            line.size() >= prefix.size() + suffix.size(),
        "a list line lost its frame: " + std::string(line.substr(0, 200)));
  const std::string_view list =
      line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
  // Whatever a text holds, it must not end or open a script element, nor open a comment.
  std::string lower(list);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  Check(lower.find("</script") == std::string::npos && lower.find("<script") == std::string::npos &&
            lower.find("<!--") == std::string::npos,
        "a list can break out of the script element");
  return list;
}

void CheckStrings(std::string_view list, const std::vector<PhotoEntry>& table,
                  std::string PhotoEntry::*field, const char* name) {
  const auto values = velquist::testing::ReadStringList(list);
  Check(values.has_value(), std::string("the ") + name + " list does not parse as script");
  Check(values->size() == table.size(), std::string("the ") + name + " list has a wrong length");
  for (std::size_t i = 0; i < table.size(); ++i) {
    Check((*values)[i] == velquist::testing::ExpectedScriptUnits(table[i].*field),
          std::string("a ") + name + " does not come back from the page");
  }
}

// Base64 the slow way, one bit at a time, so it shares nothing with the page's encoder.
std::u16string ExpectedThumbnail(std::string_view bytes) {
  if (bytes.empty()) return {};
  static constexpr std::string_view Digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::u16string out = u"data:image/jpeg;base64,";
  const std::size_t bits = bytes.size() * 8;
  for (std::size_t start = 0; start < bits; start += 6) {
    std::size_t digit = 0;
    for (std::size_t b = start; b < start + 6; ++b) {
      const bool set = b < bits && ((static_cast<unsigned char>(bytes[b / 8]) >> (7 - b % 8)) & 1u);
      digit = digit * 2 + (set ? 1 : 0);
    }
    out += static_cast<char16_t>(Digits[digit]);
  }
  while (out.size() % 4 != 3) out += u'=';  // the prefix is 23 characters long
  return out;
}

void CheckThumbnails(std::string_view list, const std::vector<PhotoEntry>& table) {
  const auto values = velquist::testing::ReadStringList(list);
  Check(values.has_value(), "the thumbnail list does not parse as script");
  Check(values->size() == table.size(), "the thumbnail list has a wrong length");
  for (std::size_t i = 0; i < table.size(); ++i) {
    Check((*values)[i] == ExpectedThumbnail(table[i].thumbnail),
          "a thumbnail does not come back from the page");
  }
}

void CheckPairs(std::string_view list, const std::vector<PhotoEntry>& table,
                std::string PhotoEntry::*latitude, std::string PhotoEntry::*longitude) {
  const auto pairs = velquist::testing::ReadPairList(list);
  Check(pairs.has_value(), "a position list does not parse as script");
  Check(pairs->size() == table.size(), "a position list has a wrong length");
  for (std::size_t i = 0; i < table.size(); ++i) {
    Check((*pairs)[i].first == velquist::testing::ExpectedScriptNumber(table[i].*latitude) &&
              (*pairs)[i].second == velquist::testing::ExpectedScriptNumber(table[i].*longitude),
          "a position does not come back from the page");
  }
}

void CheckPage(const std::string& bytes, std::uint8_t control,
               const std::vector<PhotoEntry>& table) {
  PageEncoding encoding;
  const std::string text = velquist::testing::PageText(bytes, encoding);
  Check(encoding == static_cast<PageEncoding>(control & 3u),
        "the page is not in the template's encoding");
  const auto lines = velquist::testing::PageLines(text);
  Check(lines.has_value(), "the page's lines do not all end with CR LF");
  const std::vector<std::string>& expected = TemplateLines();
  Check(lines->size() == expected.size(), "the page has another number of lines");
  const std::string count = std::to_string(table.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string& line = (*lines)[i];
    const std::string& model = expected[i];
    if (model.find("{velq_") == std::string::npos || model.starts_with("var kept")) {
      Check(line == model, "a template line changed: " + model);
    } else if (model.starts_with("var first")) {
      const auto pair = velquist::testing::ReadNumberPair(ListOf(line, "var first = [", "];"));
      Check(pair.has_value() &&
                pair->first == velquist::testing::ExpectedScriptNumber(table[0].latitudeShort) &&
                pair->second == velquist::testing::ExpectedScriptNumber(table[0].longitudeShort),
            "the first photo's position does not come back from the page");
    } else if (model.starts_with("var names")) {
      CheckStrings(ListOf(line, "var names = [", "];"), table, &PhotoEntry::fileName, "file name");
    } else if (model.starts_with("var times")) {
      CheckStrings(ListOf(line, "var times = [", "];"), table, &PhotoEntry::captureTime,
                   "capture time");
    } else if (model.starts_with("var positions")) {
      CheckPairs(ListOf(line, "var positions = [", "];"), table, &PhotoEntry::latitude,
                 &PhotoEntry::longitude);
    } else if (model.starts_with("var shorts")) {
      CheckPairs(ListOf(line, "var shorts = [", "];"), table, &PhotoEntry::latitudeShort,
                 &PhotoEntry::longitudeShort);
    } else if (model.starts_with("var thumbs")) {
      CheckThumbnails(ListOf(line, "var thumbs = [", "];"), table);
    } else if (model.starts_with("var count")) {
      Check(line == "var count = " + count + ";", "the count does not come back from the page");
    } else if (model.starts_with("var again")) {
      const std::string tail = "]; var againCount = " + count + ";";
      CheckStrings(ListOf(line, "var again = [", tail), table, &PhotoEntry::captureTime,
                   "repeated capture time");
    } else {
      Fail("the test template has a line the fuzzer does not know");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Workspace workspace;
  Input input(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::uint8_t control = input.Byte();
  const bool rawCoordinates = (control & 0x20u) != 0;
  const bool thumbnails = (control & 0x40u) != 0;

  std::vector<PhotoEntry> table;
  std::deque<std::string> thumbnailBytes;  // what the entries' thumbnails view
  while (!input.Empty() && table.size() < kMaxPhotos) {
    PhotoEntry& entry = table.emplace_back();
    entry.fileName = input.Text();
    entry.captureTime = input.Text();
    if (thumbnails) entry.thumbnail = thumbnailBytes.emplace_back(input.Text());
    SetCoordinate(input.BackWord(), rawCoordinates, entry.latitude, entry.latitudeShort);
    SetCoordinate(input.BackWord(), rawCoordinates, entry.longitude, entry.longitudeShort);
  }

  const fs::path page = workspace.Page();
  const fs::path templatePath = workspace.Template(control);
  const std::string earlier = ReadBytes(page);
  RecordingHost host;
  const bool written = velquist::WriteAlbumPage(table, table.size(), page, templatePath, host);

  const std::vector<std::string> opening{std::string(39, '-'), ""};
  Check(written == !table.empty(), "WriteAlbumPage misreports whether it wrote");
  Check(workspace.Strays().empty(), "a temporary file was left beside the page");
  if (table.empty()) {
    Check(host.log == std::vector<std::string>{opening[0], opening[1],
                                               "No photos added, so we have not create html "
                                               "for you."},
          "the log of a run without photos is wrong");
    Check(host.opened.empty(), "a run without photos opened a page");
    Check(ReadBytes(page) == earlier, "a run without photos changed the earlier page");
    return 0;
  }
  const std::vector<std::string> log{
      opening[0], opening[1],
      "Total added " + std::to_string(table.size()) + " photos in this album.",
      "The album html file was saved as " + velquist::PathText(page)};
  Check(host.log == log, "the page's log lines are wrong");
  Check(host.opened == std::vector<fs::path>{page}, "the page was not opened once");
  CheckPage(ReadBytes(page), control, table);
  return 0;
}
