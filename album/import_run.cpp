// SPDX-License-Identifier: MIT
#include "album/import_run.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "album/album_page.h"
#include "album/coordinates.h"
#include "album/photo_file.h"
#include "album/photo_reader.h"
#include "album/photo_table.h"
#include "album/track.h"
#include "album/track_route.h"
#include "base/number_text.h"
#include "platform/paths.h"
#include "platform/read_ahead.h"

namespace velquist {
namespace {

constexpr char DialogTitle[] = "Open photos files:";
constexpr char DialogFilter[] =
    "Photos(*.jpg;*.jpeg;*.raw;*.tiff;*.tif;*.heic;*.heif;*.hif;*.avif)"
    "|*.jpg;*.jpeg;*.raw;*.tiff;*.tif;*.heic;*.heif;*.hif;*.avif";
constexpr int DialogFilterIndex = 1;

constexpr std::size_t HeaderRuleLength = 64;

void LogReaderOutcome(ImportHost& host, int code, const PhotoTexts& texts) {
  switch (code) {
    case PhotoReadOk:
      host.AppendLog("latitude=" + texts.latitudeText + ", longitude=" + texts.longitudeText +
                     ", OriginalDateTime=" + texts.captureTimeText);
      break;
    case PhotoOpenFailed:
      host.AppendLog("Open file failed. failed code=" + std::to_string(code));
      break;
    case PhotoReadFailed:
      host.AppendLog("Read file failed. failed code=" + std::to_string(code));
      break;
    case PhotoParseFailed:
      host.AppendLog("Parsing exif failed. failed code=" + std::to_string(code));
      break;
    default:
      break;
  }
}

// Only a photo whose two texts are both exactly "0" carries no position: a photo on the
// equator or the prime meridian still has the other coordinate.
bool HasPosition(const PhotoTexts& texts) {
  return texts.latitudeText != "0" || texts.longitudeText != "0";
}

// One line per track file: what it gave, or why it was left out.
std::string TrackLine(const TrackFile& track) {
  std::string line = "Track \"" + PathText(track.path.filename()) + "\"";
  if (!track.problem.empty()) return line + " left out: " + track.problem;
  std::size_t fixes = 0;
  std::optional<std::int64_t> first;
  std::optional<std::int64_t> last;
  std::size_t segments = 0;
  for (const TrackSegment& segment : track.segments) {
    if (segment.empty()) continue;
    ++segments;
    fixes += segment.size();
    if (!first || segment.front().unixMs < *first) first = segment.front().unixMs;
    if (!last || segment.back().unixMs > *last) last = segment.back().unixMs;
  }
  if (fixes == 0) return line + ": no fix with a time";
  line += ": " + std::to_string(fixes) + (fixes == 1 ? " fix" : " fixes") + " in " +
          std::to_string(segments) + (segments == 1 ? " segment" : " segments") + ", " +
          UtcText(*first) + " to " + UtcText(*last) + " UTC";
  return line;
}

const char* SourceText(ZoneSource source) {
  switch (source) {
    case ZoneSource::Photo:
      return "from OffsetTimeOriginal";
    case ZoneSource::CameraZoneOption:
      return "from --camera-zone";
    case ZoneSource::AlbumGpsTimes:
      return "from the album's GPS time stamps of this model";
    case ZoneSource::Computer:
      return "from this computer's time zone";
  }
  return "";
}

std::string PhotoCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " photo" : " photos");
}

// One line per camera model of the photos to be placed (read, without a position of their
// own), in the order the models first appear: the zones their times were read in and where
// each came from, and the shift added.
void LogCameraLines(ImportHost& host, const std::vector<PhotoClock>& clocks,
                    const std::vector<PhotoInstant>& instants, const std::vector<bool>& toPlace,
                    const ClockSettings& settings) {
  struct Zone {
    bool readable = true;
    ZoneSource source = ZoneSource::Computer;
    int minutes = 0;
    std::size_t photos = 0;
  };
  struct Model {
    std::string name;
    std::vector<Zone> zones;
  };
  std::vector<Model> models;
  for (std::size_t i = 0; i < clocks.size(); ++i) {
    if (!toPlace[i]) continue;
    auto model = std::find_if(models.begin(), models.end(),
                              [&](const Model& m) { return m.name == clocks[i].model; });
    if (model == models.end()) model = models.insert(models.end(), Model{clocks[i].model, {}});
    const PhotoInstant& instant = instants[i];
    Zone zone;
    zone.readable = instant.unixMs.has_value();
    zone.source = instant.source;
    zone.minutes = instant.zoneMinutes;
    auto same = std::find_if(model->zones.begin(), model->zones.end(), [&](const Zone& z) {
      return z.readable == zone.readable &&
             (!zone.readable || (z.source == zone.source && z.minutes == zone.minutes));
    });
    if (same == model->zones.end()) same = model->zones.insert(model->zones.end(), zone);
    ++same->photos;
  }
  for (const Model& model : models) {
    std::string line =
        model.name.empty() ? "Camera without a model name: " : "Camera \"" + model.name + "\": ";
    bool firstZone = true;
    for (const Zone& zone : model.zones) {
      line += firstZone ? "" : ", ";
      firstZone = false;
      if (zone.readable) {
        line += "zone " + ZoneText(zone.minutes) + " " + SourceText(zone.source);
      } else {
        line += "no capture time to read";
      }
      line += " (" + PhotoCount(zone.photos) + ")";
    }
    host.AppendLog(line + "; time shift " + ShiftText(settings.timeShiftMs));
  }
}

// Why a photo without a position of its own found none on the tracks.
std::string MissLine(const std::optional<std::int64_t>& instant, const TrackMatcher& matcher,
                     std::int64_t maxGapSeconds) {
  if (!instant) return "no fix to match: the capture time cannot be read";
  const TrackMiss miss = matcher.Miss(*instant);
  const std::string within = "no fix within " + SpanText(maxGapSeconds * 1000) + ": ";
  switch (miss.reason) {
    case TrackMiss::Reason::NoFix:
      return "no fix to match: no track gave a fix";
    case TrackMiss::Reason::BeforeTrack:
      return within + "the track starts " + SpanText(miss.distanceMs) + " after";
    case TrackMiss::Reason::AfterTrack:
      return within + "the track ends " + SpanText(miss.distanceMs) + " before";
    case TrackMiss::Reason::FixesTooFar:
      return within + "the nearest fix is " + SpanText(miss.distanceMs) + " away";
  }
  return within;
}

std::string PlacedNote(const TrackPosition& position) {
  if (position.between) {
    return "Added OK! (position from the track, " + SpanText(position.fromFixMs) + " from a fix)";
  }
  return "Added OK! (position of the track's nearest fix, " + SpanText(position.fromFixMs) +
         " away)";
}

}  // namespace

ImportOutcome ImportRun(ImportHost& host, const std::filesystem::path& templatePath,
                        const ReadAheadSettings& readAhead, const TrackSettings& trackSettings) {
  const OpenDialogSettings settings{DialogTitle, DialogFilter, DialogFilterIndex};
  host.ClearLog();
  std::vector<std::filesystem::path> picked;
  if (!host.PickFiles(settings, picked)) return ImportOutcome::Cancelled;

  host.AppendLog("Beginning to parse exif information of photos...");
  host.AppendLog(std::string(HeaderRuleLength, '-'));
  host.FlushLog();
  host.AppendLog("");

  if (picked.size() > MaxPhotoFiles) {
    host.ShowMessage("You select too many files! The max files count is " +
                     std::to_string(MaxPhotoFiles) + ".");
    return ImportOutcome::TooManyFiles;
  }

  // Reading a photo waits on the device, and keeping its thumbnail costs fresh memory: both
  // are done ahead, on reader threads, and only the log and the table stay here, in the
  // picked order. The pool outlives the photos read ahead, whose files go back to it.
  struct ReadPhoto {
    int code = PhotoOpenFailed;
    PhotoTexts texts;
    std::string_view thumbnail;
  };
  PhotoThumbnails.Clear();
  PhotoFilePool files;
  ReadAhead<ReadPhoto> read(
      picked.size(), readAhead.depth, readAhead.threads, [&](std::size_t index) {
        if (readAhead.beforeOpen) readAhead.beforeOpen(index);
        ReadPhoto photo;
        photo.code = PhotoReader(picked[index], photo.texts, files, readAhead.photo);
        // The reader's own copy goes at once, so the next photo's
        // thumbnail reuses its memory.
        photo.thumbnail = PhotoThumbnails.Keep(photo.texts.thumbnail);
        std::string().swap(photo.texts.thumbnail);
        return photo;
      });

  // With tracks, every photo is read before the first block is logged: a camera's zone may
  // come from a photo picked later. The tracks are read meanwhile, here.
  const std::vector<std::filesystem::path> trackPaths = host.TrackFiles();
  const bool withTracks = !trackPaths.empty();
  std::vector<TrackFile> tracks;
  std::vector<ReadPhoto> readPhotos;
  std::vector<PhotoInstant> instants;
  if (withTracks) {
    tracks.reserve(trackPaths.size());
    for (const std::filesystem::path& trackPath : trackPaths) {
      tracks.push_back(ReadTrackFile(trackPath));
    }
    readPhotos.reserve(picked.size());
    std::vector<PhotoClock> clocks(picked.size());
    std::vector<bool> toPlace(picked.size());
    for (std::size_t i = 0; i < picked.size(); ++i) {
      host.PhotoStarted(i, picked.size());
      readPhotos.push_back(read.Take(i));
      const ReadPhoto& photo = readPhotos[i];
      if (photo.code != PhotoReadOk) continue;
      // Every photo read gives its clock: one with a position may show its camera's zone.
      clocks[i] = photo.texts.clock;
      toPlace[i] = !HasPosition(photo.texts);
    }
    instants = PhotoInstants(clocks, trackSettings.clock);
    for (const TrackFile& track : tracks) host.AppendLog(TrackLine(track));
    LogCameraLines(host, clocks, instants, toPlace, trackSettings.clock);
    host.AppendLog("");
  }
  const TrackMatcher matcher(tracks, trackSettings.maxGapSeconds);

  std::size_t count = 0;
  std::filesystem::path albumPath;
  // The instants of the first and the last photo on the page, which bound the route drawn.
  std::optional<std::int64_t> firstInstant;
  std::optional<std::int64_t> lastInstant;
  for (std::size_t i = 0; i < picked.size(); ++i) {
    if (!withTracks) host.PhotoStarted(i, picked.size());
    const std::filesystem::path& photoPath = picked[i];
    // The last component by this system's own rules: on Linux a colon or a backslash is an
    // ordinary character of a name.
    // The table keeps the name's own bytes, so the page links to exactly this file even when
    // the name is not UTF-8; the log shows it as readable text.
    const std::string fileName = PathBytes(photoPath.filename());
    host.AppendLog("file_" + std::to_string(i + 1) + ": " + PathText(photoPath.filename()));
    if (!withTracks) host.FlushLog();
    // The first pick fixes the page's folder even when that photo fails or is rejected.
    if (i == 0) albumPath = photoPath.parent_path() / AlbumFileName;

    auto [code, texts, thumbnail] = withTracks ? std::move(readPhotos[i]) : read.Take(i);
    // A photo's own position always wins; the tracks place only the photos without one.
    const bool ownPosition = code == PhotoReadOk && HasPosition(texts);
    std::optional<TrackPosition> placed;
    if (withTracks && code == PhotoReadOk && !ownPosition && instants[i].unixMs) {
      placed = matcher.Match(*instants[i].unixMs);
    }
    if (placed) {
      texts.latitudeText = FloatToText(placed->latitude);
      texts.longitudeText = FloatToText(placed->longitude);
    }
    LogReaderOutcome(host, code, texts);
    if (code == PhotoReadOk) {
      if (ownPosition || placed) {
        host.AppendLog(placed ? PlacedNote(*placed) : "Added OK!");
        PhotoEntry& entry = PhotoTable[count];
        entry.fileName = fileName;
        entry.captureTime = texts.captureTimeText;
        entry.latitude = texts.latitudeText;
        entry.latitudeShort = ShortCoordinateText(texts.latitudeText);
        entry.longitude = texts.longitudeText;
        entry.longitudeShort = ShortCoordinateText(texts.longitudeText);
        entry.thumbnail = thumbnail;
        const std::optional<PhotoInstant> zoned = OwnZoneInstant(texts.clock);
        entry.zonedInstantMs = zoned ? zoned->unixMs : std::nullopt;
        entry.zoneMinutes = zoned ? zoned->zoneMinutes : 0;
        entry.positionFromTrack = placed.has_value();
        entry.orientation = texts.orientation;
        entry.directionDegrees = texts.directionDegrees;
        entry.directionNorth = texts.directionNorth;
        ++count;
        if (withTracks && instants[i].unixMs) {
          const std::int64_t instant = *instants[i].unixMs;
          if (!firstInstant || instant < *firstInstant) firstInstant = instant;
          if (!lastInstant || instant > *lastInstant) lastInstant = instant;
        }
      } else {
        host.AppendLog("No latitude and lonitude information found! Not added.");
        if (withTracks) {
          host.AppendLog(MissLine(instants[i].unixMs, matcher, trackSettings.maxGapSeconds));
        }
      }
    }
    host.AppendLog("");
  }

  SortPhotos(PhotoTable, count);
  if (count > 0) SpreadCoincidentPositions(PhotoTable, count);
  std::string route;
  if (firstInstant && lastInstant) {
    const std::int64_t maxGapMs = trackSettings.maxGapSeconds * 1000;
    route = RouteListText(
        PageRoute(tracks, *firstInstant - maxGapMs, *lastInstant + maxGapMs, maxGapMs));
  }
  const bool written = WriteAlbumPage(PhotoTable, count, albumPath, templatePath, host, route);
  return written ? ImportOutcome::PageWritten : ImportOutcome::NoPhotoAccepted;
}

}  // namespace velquist
