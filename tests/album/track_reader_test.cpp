// SPDX-License-Identifier: MIT
// The track readers, each format by a real-shaped sample and damaged forms of it. Expected
// instants were worked out apart from the code under test (from the texts by hand and with a
// calendar library), positions copied from the samples.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "album/track.h"
#include "album/track_reading.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_dirs.h"

namespace velquist {

void PrintTo(const TrackFix& fix, std::ostream* out) {
  *out << "{" << fix.unixMs << ", " << fix.latitude << ", " << fix.longitude << "}";
}

namespace {

using Segments = std::vector<TrackSegment>;

std::filesystem::path Sample(const char* name) {
  return testing::SourceDir() / "tests" / "album" / "tracks" / name;
}

std::string SampleBytes(const char* name) {
  std::ifstream in(Sample(name), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct ReadOutcome {
  Segments segments;
  std::string problem;
};

ReadOutcome ReadBytes(const std::string& bytes) {
  MemoryTrackInput input(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ReadOutcome outcome;
  outcome.problem = ReadTrackInput(input, outcome.segments);
  return outcome;
}

void ExpectSegments(const Segments& actual, const Segments& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t s = 0; s < expected.size(); ++s) {
    SCOPED_TRACE("segment " + std::to_string(s));
    ASSERT_EQ(actual[s].size(), expected[s].size());
    for (std::size_t f = 0; f < expected[s].size(); ++f) {
      SCOPED_TRACE("fix " + std::to_string(f));
      EXPECT_EQ(actual[s][f].unixMs, expected[s][f].unixMs);
      // A ten-millionth of a degree is a centimetre.
      EXPECT_NEAR(actual[s][f].latitude, expected[s][f].latitude, 1e-9);
      EXPECT_NEAR(actual[s][f].longitude, expected[s][f].longitude, 1e-9);
    }
  }
}

// A sample file read through ReadTrackFile, as the run reads it.
struct SampleRow {
  const char* name;
  const char* file;
  Segments expected;
  friend void PrintTo(const SampleRow& row, std::ostream* out) { *out << row.name; }
};

class TrackSampleTest : public ::testing::TestWithParam<SampleRow> {};

TEST_P(TrackSampleTest, GivesTheSegmentsOfTheFile) {
  const SampleRow& row = GetParam();
  const TrackFile track = ReadTrackFile(Sample(row.file));
  EXPECT_EQ(track.path, Sample(row.file));
  EXPECT_EQ(track.problem, "");
  ExpectSegments(track.segments, row.expected);
}

const SampleRow kSampleRows[] = {
    // Z, a fraction, an offset and no zone at all (UTC) in one segment; a waypoint and the
    // metadata's time are no fixes; a second trkseg is a segment of its own.
    {"Gpx11ZonesAndFractions",
     "logger-gpx11.gpx",
     {{{1714550400000, 38.71398, -9.13345},
       {1714550401250, 38.7141, -9.1331},
       {1714550402000, 38.71435, -9.13275},
       {1714550403000, 38.7145, -9.1324}},
      {{1714552200999, 38.711, -9.14}}}},
    // Out of time order: sorted; two at one instant: the first kept; no time, latitude 95 and
    // longitude 181 left out; -180 kept.
    {"Gpx10OrderedDeduplicatedFiltered",
     "receiver-gpx10.gpx",
     {{{1694325605000, -33.85679, 151.2154},
       {1694325610000, -33.856784, 151.215297},
       {1694325622000, -33.85683, -180.0}}}},
    // Each gx:Track a segment; a date-only when is no instant.
    {"KmlGxTracks",
     "tracker-gxtrack.kml",
     {{{1717318800000, 48.8583701, 2.2944813},
       {1717318805500, 48.858, 2.295},
       {1717318810000, 48.8574, 2.296}},
      {{1717320600000, 48.86, 2.31}}}},
    // Placemarks with a TimeStamp and a Point: one segment; no time or a LineString: none.
    {"KmlPlacemarks",
     "places-timestamps.kml",
     {{{1714636800000, 38.7117, -9.13}, {1714641300000, 38.6916, -9.2159}}}},
    // The same KML zipped as a KMZ, after an image and before another .kml.
    {"Kmz",
     "tracker.kmz",
     {{{1717318800000, 48.8583701, 2.2944813},
       {1717318805500, 48.858, 2.295},
       {1717318810000, 48.8574, 2.296}},
      {{1717320600000, 48.86, 2.31}}}},
    // RMC of two talkers and GGA at the RMC's date; a GGA before any RMC, quality 0, status V,
    // a wrong or missing checksum give nothing; RMC and GGA at one instant: the first kept.
    {"Nmea",
     "logger.nmea",
     {{{1714550400000, 38.0 + 42.8388 / 60, -(9.0 + 8.0070 / 60)},
       {1714550401500, 38.0 + 42.8460 / 60, -(9.0 + 7.9860 / 60)},
       {1714550405000, 38.0 + 42.8800 / 60, -(9.0 + 7.6000 / 60)},
       {1714550407000, -(38.0 + 42.8900 / 60), 9.0 + 7.5000 / 60}}}},
    // A LineString timed in coordinateProperties.times, a MultiLineString in properties.times
    // (one segment per part); a Polygon is no track.
    {"GeoJsonLines",
     "lines-coordinate-times.geojson",
     {{{1719817200000, 52.52, 13.405},
       {1719817210500, 52.5205, 13.406},
       {1719817220000, 52.521, 13.407}},
      {{1719820800000, 52.53, 13.41}, {1719820805000, 52.531, 13.411}},
      {{1719821400000, 52.54, 13.42}}}},
    // Point features with properties.time: one segment for the file.
    {"GeoJsonPoints",
     "points.geojson",
     {{{1722686340000, 51.5, -0.13}, {1722686430000, 51.5072, -0.1276}}}},
    // timestampMs and timestamp; no time, or latitude 487.6, left out.
    {"TakeoutRecords",
     "Records.json",
     {{{1388171920000, -33.9, 151.2},
       {1388171922123, 48.7654321, 2.3456789},
       {1388171925500, 48.7655, 2.3457}}}},
    // Each timelinePath a segment; a point without its degree sign is no position.
    {"AndroidTimeline",
     "android-timeline.json",
     {{{1710054000000, 48.8583701, 2.2944813},
       {1710054060000, -48.86, -2.296},
       {1710054120000, 48.859, 2.295}},
      {{1710064800000, 48.861, 2.301}}}},
    // A visit: its place at its start and end; an activity: from its start to its end; a
    // timelinePath: its points at their minutes after the start.
    {"IosTimeline",
     "ios-timeline.json",
     {{{1713596400000, 41.902782, 12.496366}, {1713601800000, 41.902782, 12.496366}},
      {{1713601800000, 41.902782, 12.496366}, {1713603600000, 41.89021, 12.492231}},
      {{1713601800000, 41.902782, 12.496366},
       {1713602700000, 41.896, 12.494},
       {1713603480000, 41.89021, 12.492231}}}},
};

INSTANTIATE_TEST_SUITE_P(Formats, TrackSampleTest, ::testing::ValuesIn(kSampleRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Inputs that are no track or a damaged one: left out whole, with a reason.
struct ProblemRow {
  const char* name;
  std::string bytes;
  const char* problem;
  friend void PrintTo(const ProblemRow& row, std::ostream* out) { *out << row.name; }
};

class TrackProblemTest : public ::testing::TestWithParam<ProblemRow> {};

TEST_P(TrackProblemTest, KeepsNoSegmentAndSaysWhy) {
  const ReadOutcome outcome = ReadBytes(GetParam().bytes);
  EXPECT_EQ(outcome.problem, GetParam().problem);
  EXPECT_TRUE(outcome.segments.empty());
}

std::string Cut(const char* file, std::size_t keep) { return SampleBytes(file).substr(0, keep); }

const ProblemRow kProblemRows[] = {
    {"Empty", "", "the file is empty"},
    {"OnlySpace", " \r\n\t",
     "not a track file (GPX, KML, KMZ, NMEA, GeoJSON or a location history)"},
    {"Text", "Lisbon, May 2024\n",
     "not a track file (GPX, KML, KMZ, NMEA, GeoJSON or a location history)"},
    {"OtherXml", "<?xml version=\"1.0\"?><svg><g/></svg>",
     "an XML file that is neither GPX nor KML"},
    // The points read before the damage are dropped with the file.
    {"GpxCutShort", Cut("logger-gpx11.gpx", 1200), "XML error at line 25: no element found"},
    {"GpxMismatchedTag",
     "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T08:00:00Z</time></trkseg>"
     "</trk></gpx>",
     "XML error at line 1: mismatched tag"},
    {"GpxWithDtd", "<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a \"aaaaaaaa\">]><gpx/>",
     "it has a DTD, which is not read"},
    {"GpxExternalEntity",
     "<?xml version=\"1.0\"?><!DOCTYPE gpx SYSTEM \"file:///etc/passwd\"><gpx/>",
     "it has a DTD, which is not read"},
    {"GpxUndeclaredEntity", "<gpx><trk><name>&secret;</name></trk></gpx>",
     "XML error at line 1: undefined entity"},
    {"GxTrackCountsDiffer",
     "<kml><Placemark><gx:Track><when>2024-06-02T09:00:00Z</when>"
     "<when>2024-06-02T09:00:01Z</when><gx:coord>2 48 0</gx:coord></gx:Track></Placemark></kml>",
     "a gx:Track at line 1 has 2 times and 1 coordinates"},
    {"KmlCutShort", Cut("tracker-gxtrack.kml", 700), "XML error at line 18: no element found"},
    {"KmzCutShort", Cut("tracker.kmz", 500), "a zip file whose directory cannot be read"},
    {"KmzWithoutKml", SampleBytes("no-kml.kmz"), "a zip file with no .kml file in it"},
    {"KmzRatioBomb", SampleBytes("bomb-ratio.kmz"),
     "the KML inside it would inflate to more than 1000 times its packed size"},
    {"KmzDeclaresTwoGiB", SampleBytes("declares-2gib.kmz"),
     "the KML inside it would inflate past 1 GiB"},
    {"KmzCrcMismatch", SampleBytes("crc-mismatch.kmz"), "the KML inside it fails its CRC check"},
    {"NmeaWithoutIntactSentence", "$GPRMC,080000.00,A,3842.8388,N*00\r\n$GPGGA,08",
     "no NMEA sentence with a valid checksum"},
    {"JsonCutShort", Cut("Records.json", 300),
     "JSON error at byte 300: Missing a name for object member."},
    {"JsonOfAnotherKind", "{\"name\": \"Lisbon\", \"photos\": [1, 2]}",
     "a JSON file that is neither GeoJSON nor a location history"},
    {"GeoJsonTimesCountDiffers",
     "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":"
     "[[1,2],[3,4]]},\"properties\":{\"times\":[\"2024-01-01T00:00:00Z\"]}}",
     "a LineString has 2 positions and 1 times"},
    {"JsonNestedTooDeeply", std::string(100, '[') + std::string(100, ']'),
     "its values nest too deeply"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, TrackProblemTest, ::testing::ValuesIn(kProblemRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TrackFileTest, FileThatCannotBeOpenedIsNamedWithTheReason) {
  testing::TempFolder folder;
  const TrackFile missing = ReadTrackFile(folder.path() / "missing.gpx");
  EXPECT_EQ(missing.problem.rfind("cannot open the file: ", 0), 0u) << missing.problem;
  EXPECT_TRUE(missing.segments.empty());
  const TrackFile directory = ReadTrackFile(folder.path());
  EXPECT_EQ(directory.problem, "a folder, not a file");
}

TEST(TrackFileTest, FormatIsToldByContentNotByName) {
  testing::TempFolder folder;
  const auto path = folder.path() / "track.json";
  {
    std::ofstream out(path, std::ios::binary);
    out << "\xEF\xBB\xBF" << SampleBytes("receiver-gpx10.gpx");
  }
  const TrackFile track = ReadTrackFile(path);
  EXPECT_EQ(track.problem, "");
  ASSERT_EQ(track.segments.size(), 1u);
  EXPECT_EQ(track.segments[0].size(), 3u);
}

// What a drop tells apart: every track sample, whatever its name, against the photos the
// album reads and files that start as nothing the readers take.
TEST(TrackFileTest, IsTrackFileTellsTrackLogsFromPhotos) {
  for (const auto& entry : std::filesystem::directory_iterator(Sample("."))) {
    EXPECT_TRUE(IsTrackFile(entry.path())) << entry.path();
  }
  struct Row {
    const char* name;
    std::filesystem::path path;
    bool track;
  };
  testing::TempFolder folder;
  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(folder.path() / name, std::ios::binary) << bytes;
    return folder.path() / name;
  };
  const Row rows[] = {
      {"JPEG", testing::SourceDir() / "examples" / "belem-tower.jpg", false},
      {"HEIC", testing::SourceDir() / "examples" / "tram-28.heic", false},
      {"TIFF little-endian", write("raw.tif", std::string("II*\0\x08\0\0\0", 8)), false},
      {"TIFF big-endian", write("raw.raw", std::string("MM\0*\0\0\0\x08", 8)), false},
      {"GPX named as a photo", write("track.jpg", SampleBytes("logger-gpx11.gpx")), true},
      {"NMEA after blank lines", write("log.txt", "\r\n\n$GPRMC,"), true},
      {"empty", write("empty.gpx", ""), false},
      {"only white space", write("blank.gpx", " \n\t"), false},
      {"text", write("notes.txt", "Lisbon, day 2"), false},
      {"folder", folder.path(), false},
      {"missing", folder.path() / "missing.gpx", false},
  };
  for (const Row& row : rows) EXPECT_EQ(IsTrackFile(row.path), row.track) << row.name;
}

// Elements nested past any real file's depth stop the read rather than grow its stack.
TEST(TrackFileTest, DeepNestingIsRefused) {
  std::string bytes = "<gpx>";
  for (int i = 0; i < 1000; ++i) bytes += "<a>";
  const ReadOutcome outcome = ReadBytes(bytes);
  EXPECT_EQ(outcome.problem, "its elements nest too deeply");
}

// Files long enough that every chunk boundary of the streaming readers falls somewhere inside a
// value: each gives all its fixes, the first and last as written.
std::string Clock(int second) {
  char text[32];
  std::snprintf(text, sizeof text, "2024-05-01T%02d:%02d:%02dZ", 8 + second / 3600,
                second / 60 % 60, second % 60);
  return text;
}

std::string LongGpx(int fixes) {
  std::string text = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>\n";
  for (int i = 0; i < fixes; ++i) {
    text += "<trkpt lat=\"" + std::to_string(10 + i * 1e-5) + "\" lon=\"" +
            std::to_string(20 + i * 1e-5) + "\"><ele>12.5</ele><time>" + Clock(i) +
            "</time></trkpt>\n";
  }
  return text + "</trkseg></trk></gpx>\n";
}

std::string LongRecords(int fixes) {
  std::string text = "{\"locations\": [";
  for (int i = 0; i < fixes; ++i) {
    text += std::string(i ? "," : "") + "{\"latitudeE7\": " + std::to_string(100000000 + i * 100) +
            ", \"longitudeE7\": " + std::to_string(200000000 + i * 100) +
            ", \"accuracy\": 12, \"timestamp\": \"" + Clock(i) + "\"}";
  }
  return text + "]}";
}

std::string LongNmea(int fixes) {
  std::string text;
  for (int i = 0; i < fixes; ++i) {
    char body[128];
    // 10 degrees and i thousandths of a minute, as ddmm.mmm.
    std::snprintf(body, sizeof body,
                  "GPRMC,%02d%02d%02d.00,A,1000.%03d,N,02000.%03d,E,0.1,0.0,010524,,,A",
                  8 + i / 3600, i / 60 % 60, i % 60, i % 1000, i % 1000);
    unsigned sum = 0;
    for (const char* c = body; *c != '\0'; ++c) sum ^= static_cast<unsigned char>(*c);
    char line[160];
    std::snprintf(line, sizeof line, "$%s*%02X\r\n", body, sum);
    text += line;
  }
  return text;
}

std::string LongGeoJson(int fixes) {
  std::string coordinates, times;
  for (int i = 0; i < fixes; ++i) {
    coordinates += std::string(i ? "," : "") + "[" + std::to_string(20 + i * 1e-5) + "," +
                   std::to_string(10 + i * 1e-5) + "]";
    times += std::string(i ? "," : "") + "\"" + Clock(i) + "\"";
  }
  return "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[" +
         coordinates + "]},\"properties\":{\"coordinateProperties\":{\"times\":[" + times + "]}}}";
}

// A token that would have the parser hold more than 16 MiB at once ends the read instead.
TEST(TrackStreamingTest, HugeTokenIsRefused) {
  const std::string comment = "<gpx><!--" + std::string(17 * 1024 * 1024, 'x') + "--></gpx>";
  EXPECT_EQ(ReadBytes(comment).problem, "no element or text in the 16 MiB of XML after byte 0");
  const std::string value =
      "{\"locations\": [{\"timestamp\": \"" + std::string(17 * 1024 * 1024, 'x') + "\"}]}";
  EXPECT_EQ(ReadBytes(value).problem, "a JSON value longer than 16 MiB");
}

TEST(TrackStreamingTest, LongFilesGiveEveryFixAcrossChunks) {
  constexpr int kFixes = 6000;
  const struct {
    const char* name;
    std::string bytes;
    double lastLatitude;
  } kFiles[] = {
      {"gpx", LongGpx(kFixes), 10 + (kFixes - 1) * 1e-5},
      {"records", LongRecords(kFixes), 10 + (kFixes - 1) * 1e-5},
      {"nmea", LongNmea(kFixes), 10 + (kFixes - 1) % 1000 / 1000.0 / 60},
      {"geojson", LongGeoJson(kFixes), 10 + (kFixes - 1) * 1e-5},
  };
  for (const auto& file : kFiles) {
    SCOPED_TRACE(file.name);
    ASSERT_GT(file.bytes.size(), 4 * TrackChunkBytes);
    const ReadOutcome outcome = ReadBytes(file.bytes);
    EXPECT_EQ(outcome.problem, "");
    ASSERT_EQ(outcome.segments.size(), 1u);
    ASSERT_EQ(outcome.segments[0].size(), static_cast<std::size_t>(kFixes));
    EXPECT_EQ(outcome.segments[0].front().unixMs, 1714550400000);
    EXPECT_EQ(outcome.segments[0].back().unixMs, 1714550400000 + (kFixes - 1) * 1000);
    EXPECT_NEAR(outcome.segments[0].back().latitude, file.lastLatitude, 1e-9);
  }
}

}  // namespace
}  // namespace velquist
