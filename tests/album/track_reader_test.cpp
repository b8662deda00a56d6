// SPDX-License-Identifier: MIT
// The track readers, each format by a real-shaped sample and damaged forms of it. Expected
// instants were worked out apart from the code under test (from the texts by hand and with a
// calendar library), positions copied from the samples.
#include <gtest/gtest.h>

#include <cstdint>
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
      EXPECT_DOUBLE_EQ(actual[s][f].latitude, expected[s][f].latitude);
      EXPECT_DOUBLE_EQ(actual[s][f].longitude, expected[s][f].longitude);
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

// Elements nested past any real file's depth stop the read rather than grow its stack.
TEST(TrackFileTest, DeepNestingIsRefused) {
  std::string bytes = "<gpx>";
  for (int i = 0; i < 1000; ++i) bytes += "<a>";
  const ReadOutcome outcome = ReadBytes(bytes);
  EXPECT_EQ(outcome.problem, "its elements nest too deeply");
}

}  // namespace
}  // namespace velquist
