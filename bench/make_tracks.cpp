// SPDX-License-Identifier: MIT
// Writes the track files of the reading benchmark (bench/tracks.sh):
//   make_tracks gpx FILE DAYS            a GPX of DAYS days at one fix a second, one trkseg a day
//   make_tracks records FILE MEGABYTES    a Takeout Records.json of about that size
// The positions wander like a walk or a drive, the same every run; the files are shaped as a
// phone or a logger writes them (elevation and extensions in the GPX, accuracy, source and
// activity records in the history).
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr std::int64_t Start = 1714550400;  // 2024-05-01T08:00:00Z

struct Walk {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  double latitude = 48.8583701;
  double longitude = 2.2944813;
  double Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state % 2001) / 1000.0 - 1.0;
  }
  void Step() {
    latitude += Next() * 2e-5;
    longitude += Next() * 3e-5;
  }
};

void UtcText(std::int64_t seconds, char* text, std::size_t size, bool fraction) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  std::strftime(text, size, fraction ? "%Y-%m-%dT%H:%M:%S.000Z" : "%Y-%m-%dT%H:%M:%SZ", &parts);
}

int WriteGpx(std::FILE* out, int days) {
  Walk walk;
  std::fputs(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<metadata><name>Two weeks</name></metadata>\n"
      "<trk><name>Trip</name>\n",
      out);
  char time[32];
  for (int day = 0; day < days; ++day) {
    std::fputs("<trkseg>\n", out);
    for (int second = 0; second < 86400; ++second) {
      walk.Step();
      UtcText(Start + day * 86400 + second, time, sizeof time, false);
      std::fprintf(out,
                   "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>%s</time>"
                   "<sat>9</sat></trkpt>\n",
                   walk.latitude, walk.longitude, 35.0 + walk.Next() * 5, time);
    }
    std::fputs("</trkseg>\n", out);
  }
  std::fputs("</trk>\n</gpx>\n", out);
  return 0;
}

int WriteRecords(std::FILE* out, long megabytes) {
  Walk walk;
  const long target = megabytes * 1024 * 1024;
  std::fputs("{\n  \"locations\" : [ ", out);
  char time[40];
  for (std::int64_t i = 0; std::ftell(out) < target; ++i) {
    walk.Step();
    const std::int64_t seconds = Start + i * 60;
    if (i > 0) std::fputs(", ", out);
    if (i % 2 == 0) {
      std::fprintf(out,
                   "{\n    \"latitudeE7\" : %" PRId64 ",\n    \"longitudeE7\" : %" PRId64
                   ",\n    \"accuracy\" : %d,\n    \"source\" : \"WIFI\",\n"
                   "    \"timestampMs\" : \"%" PRId64 "000\"\n  }",
                   static_cast<std::int64_t>(walk.latitude * 1e7),
                   static_cast<std::int64_t>(walk.longitude * 1e7), 10 + static_cast<int>(i % 40),
                   seconds);
    } else {
      UtcText(seconds, time, sizeof time, true);
      std::fprintf(out,
                   "{\n    \"latitudeE7\" : %" PRId64 ",\n    \"longitudeE7\" : %" PRId64
                   ",\n    \"accuracy\" : 12,\n    \"activity\" : [ {\n      \"activity\" : [ "
                   "{\n        \"type\" : \"STILL\",\n        \"confidence\" : 100\n      } ],\n"
                   "      \"timestamp\" : \"%s\"\n    } ],\n    \"deviceTag\" : 1712345678,\n"
                   "    \"timestamp\" : \"%s\"\n  }",
                   static_cast<std::int64_t>(walk.latitude * 1e7),
                   static_cast<std::int64_t>(walk.longitude * 1e7), time, time);
    }
  }
  std::fputs(" ]\n}\n", out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "gpx") != 0 && std::strcmp(argv[1], "records") != 0)) {
    std::fprintf(stderr, "usage: make_tracks gpx FILE DAYS | make_tracks records FILE MEGABYTES\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  const int status = std::strcmp(argv[1], "gpx") == 0 ? WriteGpx(out, std::atoi(argv[3]))
                                                      : WriteRecords(out, std::atol(argv[3]));
  if (std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return status;
}
