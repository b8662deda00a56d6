// SPDX-License-Identifier: MIT
#include "album/album_page.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

#include "base/errors.h"
#include "base/utf8.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace velquist {

namespace {

constexpr std::size_t SeparatorLength = 39;
constexpr std::string_view LineBreak = "\r\n";

void AppendEscape(std::string& out, char32_t unit) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += Hex[(unit >> shift) & 0xF];
}

// Writes `text` as the content of a double-quoted script string literal that gives back
// the same characters. The result is plain ASCII, so it reads the same whatever encoding
// the page is saved in, and it can end neither the literal, the line, nor the script
// element ("</script>", "<!--"), whatever bytes the file name or the EXIF text holds.
// A byte that is not part of well-formed UTF-8 (a name from an older code page, say)
// becomes the lone surrogate U+DC80..U+DCFF carrying that byte, so the page can still
// build the file's exact URL from it; browsers show such a character as U+FFFD.
void AppendScriptStringContent(std::string& out, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = NextUtf8CodePoint(text, pos);
    if (c == InvalidUtf8) {
      AppendEscape(out, 0xDC00 + static_cast<unsigned char>(text[start]));
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F || c == '<' || c == '>' || c == '&' || c == '\'') {
      const Utf16Units units = ToUtf16(c);
      for (std::size_t k = 0; k < units.count; ++k) AppendEscape(out, units.unit[k]);
    } else {
      out += static_cast<char>(c);
    }
  }
}

// The number texts of the table go into the script bare. They always come from the number
// formatting of the reader and the spreading pass; should anything else ever reach here
// (a comma as decimal separator, say), it is written as NaN so the page's arrays keep
// their shape and no text of any kind runs as script.
bool IsNumberText(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (!digits()) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

void AppendNumber(std::string& out, const std::string& text) {
  out += IsNumberText(text) ? std::string_view(text) : std::string_view("NaN");
}

constexpr std::string_view ThumbnailPrefix = "data:image/jpeg;base64,";

// The length of AppendThumbnail's text for `bytes`, quotes included.
std::size_t ThumbnailTextSize(std::string_view bytes) {
  return 2 + (bytes.empty() ? 0 : ThumbnailPrefix.size() + 4 * ((bytes.size() + 2) / 3));
}

constexpr char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two digits of every 12 bits, so that 3 bytes take two look-ups: the thumbnails are most
// of a page's bytes, and this loop most of the time it takes to write them.
constexpr auto Base64Pairs = [] {
  std::array<char, 2 * 4096> pairs{};
  for (std::size_t bits = 0; bits < 4096; ++bits) {
    pairs[2 * bits] = Base64Digits[bits >> 6];
    pairs[2 * bits + 1] = Base64Digits[bits & 0x3F];
  }
  return pairs;
}();

// The thumbnail as a data: address, in base64 (RFC 4648, with padding); "" for none, so
// the list keeps one element per photo. Written in place into room made at once: a page of
// 1000 thumbnails holds megabytes of them.
void AppendThumbnail(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  out.resize(start + ThumbnailTextSize(bytes));
  char* to = out.data() + start;
  *to++ = '"';
  if (!bytes.empty()) {
    to = std::copy(ThumbnailPrefix.begin(), ThumbnailPrefix.end(), to);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t whole = bytes.size() - bytes.size() % 3;
    // Each 3 bytes give 4 digits.
    for (std::size_t i = 0; i < whole; i += 3) {
      const unsigned group = (unsigned{in[i]} << 16) | (unsigned{in[i + 1]} << 8) | in[i + 2];
      to = std::copy_n(&Base64Pairs[2 * (group >> 12)], 2, to);
      to = std::copy_n(&Base64Pairs[2 * (group & 0xFFF)], 2, to);
    }
    // A last group of 1 or 2 bytes gives 2 or 3 digits and is padded to 4.
    if (whole < bytes.size()) {
      const bool two = bytes.size() - whole == 2;
      const unsigned group =
          (unsigned{in[whole]} << 16) | (two ? unsigned{in[whole + 1]} << 8 : 0u);
      to[0] = Base64Digits[group >> 18];
      to[1] = Base64Digits[(group >> 12) & 0x3F];
      to[2] = two ? Base64Digits[(group >> 6) & 0x3F] : '=';
      to[3] = '=';
      to += 4;
    }
  }
  *to = '"';
}

// [degrees,"T"] or [degrees,"M"]; null for a photo without a direction, so the list keeps one
// element per photo.
void AppendDirection(std::string& out, const PhotoEntry& entry) {
  if (entry.directionDegrees.empty() ||
      (entry.directionNorth != 'T' && entry.directionNorth != 'M')) {
    out += "null";
    return;
  }
  out += '[';
  AppendNumber(out, entry.directionDegrees);
  out.append(",\"").append(1, entry.directionNorth).append("\"]");
}

struct AlbumLists {
  std::string fileNames;
  std::string captureTimes;
  std::string positions;
  std::string shortPositions;
  std::string firstPosition;
  std::string orientations;
  std::string directions;
  std::string positionSources;
};

AlbumLists BuildLists(std::span<const PhotoEntry> entries) {
  AlbumLists lists;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const PhotoEntry& entry = entries[k];
    const std::string_view comma = k == 0 ? "" : ",";
    lists.fileNames.append(comma).append("\"");
    AppendScriptStringContent(lists.fileNames, entry.fileName);
    lists.fileNames += '"';
    lists.captureTimes.append(comma).append("\"");
    AppendScriptStringContent(lists.captureTimes, entry.captureTime);
    lists.captureTimes += '"';
    lists.positions.append(comma).append("[");
    AppendNumber(lists.positions, entry.latitude);
    lists.positions += ',';
    AppendNumber(lists.positions, entry.longitude);
    lists.positions += ']';
    lists.shortPositions.append(comma).append("[");
    AppendNumber(lists.shortPositions, entry.latitudeShort);
    lists.shortPositions += ',';
    AppendNumber(lists.shortPositions, entry.longitudeShort);
    lists.shortPositions += ']';
    lists.orientations.append(comma).append(std::to_string(entry.orientation));
    lists.directions.append(comma);
    AppendDirection(lists.directions, entry);
    lists.positionSources.append(comma).append(entry.positionFromTrack ? "\"track\"" : "\"\"");
  }
  if (!entries.empty()) {
    AppendNumber(lists.firstPosition, entries[0].latitudeShort);
    lists.firstPosition += ',';
    AppendNumber(lists.firstPosition, entries[0].longitudeShort);
  }
  return lists;
}

// The thumbnails' list is most of a page (megabytes for a thousand photos): it goes to the
// file one data: address at a time, never whole in memory.
void WriteThumbnails(TextFileWriter& out, std::span<const PhotoEntry> entries) {
  std::string text;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    text.clear();
    if (k != 0) text += ',';
    AppendThumbnail(text, entries[k].thumbnail);
    out.Write(text);
  }
}

struct Placeholder {
  std::string_view name;
  std::function<void(TextFileWriter&)> write;
};

Placeholder TextPlaceholder(std::string_view name, const std::string& value) {
  return {name, [&value](TextFileWriter& out) { out.Write(value); }};
}

// Where the next `c` of a text lies at or after a position: found with memchr and kept until
// passed, so that a scan for a few kinds of characters skips the long runs between them (the
// template has lines of over 100 KB).
class NextOf {
 public:
  NextOf(std::string_view text, char c) : text_(text), c_(c), next_(text.find(c)) {}
  std::size_t From(std::size_t pos) {
    if (next_ < pos) next_ = text_.find(c_, pos);
    return next_;
  }

 private:
  std::string_view text_;
  char c_;
  std::size_t next_;
};

// Writes the page from the template's text, in one pass. Each line break (CR LF, a lone CR, a
// lone LF) becomes CR LF, and a last line without a break gets one. Text put in for one
// placeholder is never searched again, so a file name that spells a placeholder stays as it
// is. No name is a prefix of another, as each ends with the closing brace, so at most one can
// match at a position; no name holds a line break, so none spans one.
void FillTemplate(std::string_view text, std::span<const Placeholder> placeholders,
                  TextFileWriter& page) {
  NextOf nextCr(text, '\r');
  NextOf nextLf(text, '\n');
  NextOf nextBrace(text, '{');
  std::size_t copied = 0;  // text before this position is in the page
  std::size_t pos = 0;
  for (;;) {
    pos = std::min({nextCr.From(pos), nextLf.From(pos), nextBrace.From(pos)});
    if (pos == std::string_view::npos) break;
    if (text[pos] == '{') {
      const std::string_view rest = text.substr(pos);
      const auto match =
          std::find_if(placeholders.begin(), placeholders.end(),
                       [&](const Placeholder& p) { return rest.starts_with(p.name); });
      if (match != placeholders.end()) {
        page.Write(text.substr(copied, pos - copied));
        match->write(page);
        pos += match->name.size();
        copied = pos;
      } else {
        ++pos;
      }
    } else {
      page.Write(text.substr(copied, pos - copied));
      page.Write(LineBreak);
      const bool crLf = text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n';
      pos += crLf ? 2 : 1;
      copied = pos;
    }
  }
  page.Write(text.substr(copied));
  if (!text.empty() && text.back() != '\r' && text.back() != '\n') page.Write(LineBreak);
}

}  // namespace

bool WriteAlbumPage(std::span<const PhotoEntry> table, std::size_t count,
                    const std::filesystem::path& albumPath,
                    const std::filesystem::path& templatePath, ImportHost& host,
                    std::string_view trackList) {
  // The first entry asked for that the table does not hold, as a list names its index.
  if (count > table.size()) {
    throw ListIndexError("List index out of bounds (" + std::to_string(table.size()) + ")");
  }
  host.AppendLog(std::string(SeparatorLength, '-'));
  host.FlushLog();
  host.AppendLog("");
  if (count == 0) {
    host.AppendLog("No photos added, so we have not create html for you.");
    return false;
  }

  const AlbumLists lists = BuildLists(table.first(count));
  const std::string countText = std::to_string(count);

  const WholeText templateText = LoadWholeText(templatePath);

  // A list goes into the page only where the template names its placeholder, so a template of
  // the first six fills as it always has; the thumbnails come last.
  const std::span<const PhotoEntry> entries = table.first(count);
  const std::array<Placeholder, 11> placeholders{{
      TextPlaceholder("{velq_lat_long_photo_1}", lists.firstPosition),
      TextPlaceholder("{velq_filenames}", lists.fileNames),
      TextPlaceholder("{velq_datetimes}", lists.captureTimes),
      TextPlaceholder("{velq_latlngs}", lists.positions),
      TextPlaceholder("{velq_latlngs_short}", lists.shortPositions),
      TextPlaceholder("{velq_file_count}", countText),
      TextPlaceholder("{velq_orientations}", lists.orientations),
      TextPlaceholder("{velq_directions}", lists.directions),
      {"{velq_thumbnails}", [entries](TextFileWriter& out) { WriteThumbnails(out, entries); }},
      {"{velq_track}", [&trackList](TextFileWriter& out) { out.Write(trackList); }},
      TextPlaceholder("{velq_position_sources}", lists.positionSources),
  }};
  TextFileWriter page(albumPath, templateText.encoding);
  FillTemplate(templateText.text, placeholders, page);
  page.Commit();

  host.AppendLog("Total added " + countText + " photos in this album.");
  host.AppendLog("The album html file was saved as " + PathText(albumPath));
  host.OpenDocument(albumPath);
  return true;
}

}  // namespace velquist
