// SPDX-License-Identifier: MIT
// Writes an album page from a photo table given in a file, with the page generation of the
// album library, so the browser tests can feed it texts no photo file could carry (a name
// holding a slash, a capture time of any bytes) and tables of any size.
//
// Usage: page_driver TEMPLATE ALBUM_PATH TABLE_FILE [TRACK_FILE]
// TABLE_FILE holds one photo a line: its six texts (file name, capture time, latitude, short
// latitude, longitude, short longitude) as the hexadecimal digits of their bytes, separated by
// single spaces; "-" stands for an empty text. A seventh field, when present, is the photo's
// thumbnail (the bytes of a small JPEG), given the same way; an eighth, its orientation as a
// decimal number; a ninth, the direction the camera faced as degrees and a letter ("90T"), or
// "-" for none; a tenth, where its position came from ("track" for the track, "-" its own GPS).
// TRACK_FILE holds the route the page draws, as the import run would give it: one fix a line
// (latitude, longitude, milliseconds since 1970, separated by spaces), an empty line between
// segments. The log goes to standard output.
// Exit status: 0 a page was written, 1 none was (no photo), 2 an error (message on stderr).
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "album/album_page.h"
#include "album/photo_table.h"
#include "album/track_route.h"

namespace velquist {
namespace {

class PrintingHost : public ImportHost {
 public:
  void ClearLog() override {}
  void AppendLog(const std::string& line) override { std::cout << line << '\n'; }
  bool PickFiles(const OpenDialogSettings&, std::vector<std::filesystem::path>&) override {
    return false;
  }
  void ShowMessage(const std::string& text) override { std::cout << text << '\n'; }
  void OpenDocument(const std::filesystem::path&) override {}
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw std::invalid_argument(std::string("not a hexadecimal digit: ") + c);
}

std::string FromHex(const std::string& field) {
  if (field == "-") return {};
  if (field.size() % 2 != 0) throw std::invalid_argument("odd number of hexadecimal digits");
  std::string bytes;
  for (std::size_t i = 0; i < field.size(); i += 2) {
    bytes.push_back(static_cast<char>(HexDigit(field[i]) * 16 + HexDigit(field[i + 1])));
  }
  return bytes;
}

// The thumbnails' bytes go to `thumbnails`, which the entries' thumbnails view.
std::vector<PhotoEntry> ReadTable(const std::filesystem::path& path,
                                  std::deque<std::string>& thumbnails) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::vector<PhotoEntry> table;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string f[6];
    for (std::string& field : f) {
      if (!(fields >> field)) throw std::invalid_argument("a line needs six fields: " + line);
    }
    std::string thumbnail;
    if (fields >> thumbnail) thumbnail = FromHex(thumbnail);
    std::string orientation;
    fields >> orientation;
    std::string direction;
    fields >> direction;
    std::string source;
    fields >> source;
    std::string extra;
    if (fields >> extra) throw std::invalid_argument("a line has more than ten fields: " + line);
    PhotoEntry& entry = table.emplace_back(
        PhotoEntry{FromHex(f[0]), FromHex(f[1]), FromHex(f[2]), FromHex(f[3]), FromHex(f[4]),
                   FromHex(f[5]), thumbnails.emplace_back(std::move(thumbnail))});
    if (!orientation.empty()) {
      entry.orientation = static_cast<std::uint16_t>(std::stoul(orientation));
    }
    if (!direction.empty() && direction != "-") {
      entry.directionDegrees = direction.substr(0, direction.size() - 1);
      entry.directionNorth = direction.back();
    }
    entry.positionFromTrack = source == "track";
  }
  return table;
}

std::vector<TrackSegment> ReadRoute(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::vector<TrackSegment> route(1);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) {
      if (!route.back().empty()) route.emplace_back();
      continue;
    }
    std::istringstream fields(line);
    TrackFix fix;
    if (!(fields >> fix.latitude >> fix.longitude >> fix.unixMs)) {
      throw std::invalid_argument("a fix needs latitude, longitude and milliseconds: " + line);
    }
    route.back().push_back(fix);
  }
  if (route.back().empty()) route.pop_back();
  return route;
}

int Main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::cerr << "Usage: page_driver TEMPLATE ALBUM_PATH TABLE_FILE [TRACK_FILE]\n";
    return 2;
  }
  try {
    std::deque<std::string> thumbnails;
    const std::vector<PhotoEntry> table = ReadTable(argv[3], thumbnails);
    PrintingHost host;
    const std::vector<TrackSegment> route =
        argc == 5 ? ReadRoute(argv[4]) : std::vector<TrackSegment>{};
    const std::string routeList = RouteListText(route);
    return WriteAlbumPage(table, table.size(), argv[2], argv[1], host, routeList) ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "page_driver: " << e.what() << '\n';
    return 2;
  }
}

}  // namespace
}  // namespace velquist

int main(int argc, char** argv) { return velquist::Main(argc, argv); }
