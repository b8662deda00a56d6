// SPDX-License-Identifier: MIT
// GeoJSON and the phones' location histories through RapidJSON's SAX reader: the handler sees
// keys and values one by one and follows where it is by a stack of contexts (inside
// `locations[]`, inside `semanticSegments[].timelinePath[]`, inside a feature's coordinates),
// keeping only what makes a fix. A file's kind shows in its structure, whatever order its keys
// come in; one handler reads them all.
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "album/track_numbers.h"
#include "album/track_reading.h"
#include "album/track_time.h"

namespace velquist {

namespace {

// Deeper than any of these formats nests; bounds the context stack a hostile file could grow.
constexpr std::size_t DeepestNesting = 64;
// A stretch of the file with no key or value in it that is longer than this (one enormous
// string, say) stops the read, so that the parser never buffers more than this of one token.
constexpr std::uint64_t LongestToken = 16 * 1024 * 1024;
// No key that matters is longer; a longer one matters to no context.
constexpr std::size_t LongestKey = 40;

// RapidJSON's input stream concept over a ByteStream, read a chunk at a time.
class JsonInput {
 public:
  using Ch = char;

  JsonInput(ByteStream& stream, std::string& problem)
      : stream_(stream), problem_(problem), buffer_(TrackChunkBytes + 1) {
    Refill();
  }

  Ch Peek() const { return buffer_[at_]; }
  Ch Take() {
    const Ch c = buffer_[at_];
    if (at_ < length_) {
      ++at_;
      ++sinceToken_;
      if (at_ == length_) Refill();
    }
    return c;
  }
  std::size_t Tell() const { return static_cast<std::size_t>(consumed_ + at_); }

  // Output functions the concept names; a reader never calls them.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

  void TokenSeen() { sinceToken_ = 0; }
  bool TokenTooLong() const { return tooLong_; }

 private:
  // At the end, on a failed read or past a token's bound, the stream shows '\0', which ends
  // every JSON value, so that the parser stops with an error.
  void Refill() {
    consumed_ += length_;
    at_ = 0;
    length_ = 0;
    if (sinceToken_ > LongestToken) {
      tooLong_ = true;
    } else if (problem_.empty()) {
      length_ =
          stream_.Read(reinterpret_cast<std::uint8_t*>(buffer_.data()), TrackChunkBytes, problem_);
    }
    buffer_[length_] = '\0';
  }

  ByteStream& stream_;
  std::string& problem_;
  std::vector<char> buffer_;
  std::size_t at_ = 0;
  std::size_t length_ = 0;
  std::uint64_t consumed_ = 0;
  std::uint64_t sinceToken_ = 0;
  bool tooLong_ = false;
};

enum class Context {
  Other,
  Root,         // the top object: a history, a FeatureCollection, a Feature or a geometry
  RootArray,    // the top array: the iOS export
  Records,      // locations[]
  Record,       // locations[] item
  Segments,     // semanticSegments[]
  Segment,      // semanticSegments[] item
  Path,         // semanticSegments[].timelinePath[]
  PathPoint,    // its item
  Features,     // features[]
  Feature,      // features[] item
  Geometry,     // a feature's geometry
  Coordinates,  // a geometry's coordinates, at any depth
  Properties,   // a feature's properties
  CoordinateProperties,
  Times,            // properties.times, at any depth
  CoordinateTimes,  // properties.coordinateProperties.times, at any depth
  IosItem,          // an item of the iOS export
  IosVisit,
  IosCandidate,  // visit.topCandidate
  IosActivity,
  IosPath,  // timelinePath[] of an iOS item
  IosPathPoint,
};

struct Position {
  double latitude = 0;
  double longitude = 0;
};

// "48.8583701°, 2.2944813°" (Android) or "geo:48.858370,2.294481" (iOS).
std::optional<Position> PositionText(std::string_view text) {
  constexpr std::string_view kGeo = "geo:";
  constexpr std::string_view kDegree = "\xC2\xB0";
  bool degrees = false;
  if (text.substr(0, kGeo.size()) == kGeo) {
    text.remove_prefix(kGeo.size());
  } else {
    degrees = true;
  }
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view latitude = TrimSpace(text.substr(0, comma));
  std::string_view longitude = TrimSpace(text.substr(comma + 1));
  if (degrees) {
    for (std::string_view* part : {&latitude, &longitude}) {
      if (part->size() < kDegree.size() || part->substr(part->size() - kDegree.size()) != kDegree) {
        return std::nullopt;
      }
      part->remove_suffix(kDegree.size());
    }
  }
  const auto lat = ParseTrackNumber(latitude);
  const auto lon = ParseTrackNumber(longitude);
  if (!lat || !lon) return std::nullopt;
  return Position{*lat, *lon};
}

// Milliseconds since 1970 written as digits ("1388171922123"), as Records.json's timestampMs.
std::optional<std::int64_t> MillisecondsText(std::string_view text) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<std::int64_t> WholeMilliseconds(double value) {
  // Within ten thousand years of 1970 either way, which also keeps the cast defined.
  if (!(value > -3e14 && value < 3e14)) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

// Lists nested in arrays, gathered at any depth: each innermost array of values becomes one
// list. A LineString's coordinates give one list of positions, a MultiLineString's one per
// part; times the same.
template <typename Item>
struct NestedLists {
  std::vector<std::vector<Item>> lists;
  std::vector<Item> current;
  void Clear() {
    lists.clear();
    current.clear();
  }
};

class JsonTrackHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonTrackHandler> {
 public:
  JsonTrackHandler(JsonInput& input, TrackBuilder& builder)
      : input_(input), builder_(builder), fileSegment_(builder) {}

  const std::string& Problem() const { return problem_; }
  bool Recognised() const { return recognised_; }

  bool Null() { return Value(std::nullopt, {}); }
  bool Bool(bool) { return Value(std::nullopt, {}); }
  bool Int(int value) { return Value(static_cast<double>(value), {}); }
  bool Uint(unsigned value) { return Value(static_cast<double>(value), {}); }
  bool Int64(std::int64_t value) { return Value(static_cast<double>(value), {}); }
  bool Uint64(std::uint64_t value) { return Value(static_cast<double>(value), {}); }
  bool Double(double value) { return Value(value, {}); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return Value(std::nullopt, std::string_view(text, length));
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    input_.TokenSeen();
    if (!frames_.empty()) {
      frames_.back().key.assign(length <= LongestKey ? std::string_view(text, length)
                                                     : std::string_view());
    }
    return true;
  }
  bool StartObject() { return Start(false); }
  bool EndObject(rapidjson::SizeType) { return End(); }
  bool StartArray() { return Start(true); }
  bool EndArray(rapidjson::SizeType) { return End(); }

 private:
  struct Frame {
    Context context = Context::Other;
    bool array = false;
    std::string key;              // an object's current key
    bool holdsValues = false;     // an array with values (not arrays) in it
    bool holdsLists = false;      // an array with arrays in it
    bool holdsPositions = false;  // coordinates: an array of positions, a line
  };

  Context ChildContext(bool array) const {
    if (frames_.empty()) return array ? Context::RootArray : Context::Root;
    const Frame& parent = frames_.back();
    if (parent.array) {
      switch (parent.context) {
        case Context::Records:
          return array ? Context::Other : Context::Record;
        case Context::Segments:
          return array ? Context::Other : Context::Segment;
        case Context::Path:
          return array ? Context::Other : Context::PathPoint;
        case Context::Features:
          return array ? Context::Other : Context::Feature;
        case Context::Coordinates:
        case Context::Times:
        case Context::CoordinateTimes:
          return array ? parent.context : Context::Other;
        case Context::RootArray:
          return array ? Context::Other : Context::IosItem;
        case Context::IosPath:
          return array ? Context::Other : Context::IosPathPoint;
        default:
          return Context::Other;
      }
    }
    const std::string& key = parent.key;
    struct Rule {
      Context parent;
      std::string_view key;
      bool array;
      Context child;
    };
    static constexpr Rule kRules[] = {
        {Context::Root, "locations", true, Context::Records},
        {Context::Root, "semanticSegments", true, Context::Segments},
        {Context::Root, "features", true, Context::Features},
        {Context::Root, "geometry", false, Context::Geometry},
        {Context::Root, "properties", false, Context::Properties},
        {Context::Root, "coordinates", true, Context::Coordinates},
        {Context::Segment, "timelinePath", true, Context::Path},
        {Context::Feature, "geometry", false, Context::Geometry},
        {Context::Feature, "properties", false, Context::Properties},
        {Context::Geometry, "coordinates", true, Context::Coordinates},
        {Context::Properties, "times", true, Context::Times},
        {Context::Properties, "coordinateProperties", false, Context::CoordinateProperties},
        {Context::CoordinateProperties, "times", true, Context::CoordinateTimes},
        {Context::IosItem, "visit", false, Context::IosVisit},
        {Context::IosVisit, "topCandidate", false, Context::IosCandidate},
        {Context::IosItem, "activity", false, Context::IosActivity},
        {Context::IosItem, "timelinePath", true, Context::IosPath},
    };
    for (const Rule& rule : kRules) {
      if (rule.parent == parent.context && rule.array == array && rule.key == key) {
        return rule.child;
      }
    }
    return Context::Other;
  }

  bool Start(bool array) {
    input_.TokenSeen();
    if (frames_.size() >= DeepestNesting) return Fail("its values nest too deeply");
    const Context context = ChildContext(array);
    if (!frames_.empty() && frames_.back().array && array) frames_.back().holdsLists = true;
    switch (context) {
      case Context::Records:
      case Context::Segments:
      case Context::Features:
        recognised_ = true;
        break;
      case Context::Root:
      case Context::Feature:
        StartFeature();
        break;
      case Context::Record:
        record_ = {};
        break;
      case Context::Path:
        pathSegment_ = builder_.StartSegment();
        break;
      case Context::PathPoint:
        pathPoint_.reset();
        pathTime_.reset();
        break;
      case Context::IosItem:
        ios_ = {};
        break;
      case Context::IosPathPoint:
        iosPoint_ = {};
        break;
      default:
        break;
    }
    frames_.push_back(Frame{context, array, {}, false, false, false});
    return true;
  }

  bool End() {
    input_.TokenSeen();
    if (frames_.empty()) return true;
    const Frame frame = std::move(frames_.back());
    frames_.pop_back();
    switch (frame.context) {
      case Context::Root:
      case Context::Feature:
        return EndFeature();
      case Context::Record:
        EndRecord();
        break;
      case Context::PathPoint:
        if (pathPoint_ && pathTime_) {
          builder_.Add(pathSegment_, *pathTime_, pathPoint_->latitude, pathPoint_->longitude);
        }
        break;
      case Context::Coordinates:
        EndCoordinates(frame);
        break;
      case Context::Times:
        EndTimes(frame, times_);
        break;
      case Context::CoordinateTimes:
        EndTimes(frame, coordinateTimes_);
        break;
      case Context::IosPathPoint:
        if (iosPoint_.position && iosPoint_.minutes) ios_.path.push_back(iosPoint_);
        break;
      case Context::IosItem:
        EndIosItem();
        break;
      default:
        break;
    }
    return true;
  }

  // An array of numbers is a position: an item of the line around it, or a Point's whole
  // place. An array of positions closes a line; an array of lines (a MultiLineString's) adds
  // nothing; an empty array is an empty line.
  void EndCoordinates(const Frame& frame) {
    const bool top = frames_.empty() || frames_.back().context != Context::Coordinates;
    if (frame.holdsValues && !frame.holdsLists) {
      coordinates_.current.push_back(position_.size() >= 2
                                         ? std::optional(Position{position_[1], position_[0]})
                                         : std::nullopt);
      position_.clear();
      if (top) {
        CloseList(coordinates_);
      } else {
        frames_.back().holdsPositions = true;
      }
    } else if (frame.holdsPositions || (!frame.holdsValues && !frame.holdsLists)) {
      CloseList(coordinates_);
    }
  }

  // An array of times is one line's; an array of such arrays adds nothing.
  template <typename Item>
  void EndTimes(const Frame& frame, NestedLists<Item>& times) {
    if (!frame.holdsLists) CloseList(times);
  }

  template <typename Item>
  static void CloseList(NestedLists<Item>& nested) {
    nested.lists.push_back(std::move(nested.current));
    nested.current.clear();
  }

  bool Value(std::optional<double> number, std::string_view text) {
    input_.TokenSeen();
    if (frames_.empty()) return true;
    Frame& frame = frames_.back();
    if (frame.array) {
      frame.holdsValues = true;
      switch (frame.context) {
        case Context::Coordinates:
          if (position_.size() < 4) position_.push_back(number.value_or(NotANumber()));
          break;
        case Context::Times:
          times_.current.push_back(number ? std::nullopt : ParseIsoInstant(text));
          break;
        case Context::CoordinateTimes:
          coordinateTimes_.current.push_back(number ? std::nullopt : ParseIsoInstant(text));
          break;
        default:
          break;
      }
      return true;
    }
    const std::string& key = frame.key;
    switch (frame.context) {
      case Context::Root:
      case Context::Feature:
      case Context::Geometry:
        if (key == "type" && !number) {
          if (text == "FeatureCollection" || text == "Feature") {
            recognised_ = true;
          } else {
            if (text == "Point" || text == "LineString" || text == "MultiLineString") {
              recognised_ = true;
            }
            geometryType_.assign(text.substr(0, LongestKey));
          }
        }
        break;
      case Context::Properties:
        if (key == "time" && !number) featureTime_ = ParseIsoInstant(text);
        break;
      case Context::Record:
        if (key == "latitudeE7" && number) record_.latitudeE7 = number;
        if (key == "longitudeE7" && number) record_.longitudeE7 = number;
        if (key == "timestamp" && !number) record_.time = ParseIsoInstant(text);
        if (key == "timestampMs")
          record_.timeMs = number ? WholeMilliseconds(*number) : MillisecondsText(text);
        break;
      case Context::PathPoint:
        if (key == "point" && !number) pathPoint_ = PositionText(text);
        if (key == "time" && !number) pathTime_ = ParseIsoInstant(text);
        break;
      case Context::IosItem:
        recognised_ = recognised_ || key == "startTime";
        if (key == "startTime" && !number) ios_.start = ParseIsoInstant(text);
        if (key == "endTime" && !number) ios_.end = ParseIsoInstant(text);
        break;
      case Context::IosCandidate:
        if (key == "placeLocation" && !number) ios_.place = PositionText(text);
        break;
      case Context::IosActivity:
        if (key == "start" && !number) ios_.from = PositionText(text);
        if (key == "end" && !number) ios_.to = PositionText(text);
        break;
      case Context::IosPathPoint:
        if (key == "point" && !number) iosPoint_.position = PositionText(text);
        if (key == "durationMinutesOffsetFromStartTime") {
          iosPoint_.minutes = number ? number : ParseTrackNumber(text);
        }
        break;
      default:
        break;
    }
    return true;
  }

  static double NotANumber() { return std::numeric_limits<double>::quiet_NaN(); }

  void StartFeature() {
    geometryType_.clear();
    featureTime_.reset();
    coordinates_.Clear();
    position_.clear();
    times_.Clear();
    coordinateTimes_.Clear();
  }

  bool EndFeature() {
    if (geometryType_ == "Point") {
      if (featureTime_ && coordinates_.lists.size() == 1 && coordinates_.lists[0].size() == 1 &&
          coordinates_.lists[0][0]) {
        const Position& position = *coordinates_.lists[0][0];
        fileSegment_.Add(*featureTime_, position.latitude, position.longitude);
      }
    } else if (geometryType_ == "LineString" || geometryType_ == "MultiLineString") {
      const auto& times = coordinateTimes_.lists.empty() ? times_.lists : coordinateTimes_.lists;
      if (!times.empty()) {
        if (times.size() != coordinates_.lists.size()) {
          return Fail("a " + geometryType_ + " has " + std::to_string(coordinates_.lists.size()) +
                      " lines of positions and " + std::to_string(times.size()) +
                      " lists of times");
        }
        for (std::size_t line = 0; line < times.size(); ++line) {
          const auto& positions = coordinates_.lists[line];
          if (positions.size() != times[line].size()) {
            return Fail("a " + geometryType_ + " has " + std::to_string(positions.size()) +
                        " positions and " + std::to_string(times[line].size()) + " times");
          }
          const std::size_t segment = builder_.StartSegment();
          for (std::size_t i = 0; i < positions.size(); ++i) {
            if (positions[i] && times[line][i]) {
              builder_.Add(segment, *times[line][i], positions[i]->latitude,
                           positions[i]->longitude);
            }
          }
        }
      }
    }
    StartFeature();
    return true;
  }

  void EndRecord() {
    std::optional<std::int64_t> time = record_.time ? record_.time : record_.timeMs;
    if (time && record_.latitudeE7 && record_.longitudeE7) {
      fileSegment_.Add(*time, *record_.latitudeE7 / 1e7, *record_.longitudeE7 / 1e7);
    }
  }

  void EndIosItem() {
    if (ios_.place) {
      // A visit: the place at its start and at its end.
      const std::size_t segment = builder_.StartSegment();
      if (ios_.start)
        builder_.Add(segment, *ios_.start, ios_.place->latitude, ios_.place->longitude);
      if (ios_.end) builder_.Add(segment, *ios_.end, ios_.place->latitude, ios_.place->longitude);
    }
    if (ios_.from || ios_.to) {
      const std::size_t segment = builder_.StartSegment();
      if (ios_.from && ios_.start) {
        builder_.Add(segment, *ios_.start, ios_.from->latitude, ios_.from->longitude);
      }
      if (ios_.to && ios_.end) {
        builder_.Add(segment, *ios_.end, ios_.to->latitude, ios_.to->longitude);
      }
    }
    if (!ios_.path.empty() && ios_.start) {
      const std::size_t segment = builder_.StartSegment();
      for (const IosPoint& point : ios_.path) {
        const double offsetMs = *point.minutes * 60000.0;
        if (!(offsetMs >= 0 && offsetMs < 1e12)) continue;
        builder_.Add(segment, *ios_.start + static_cast<std::int64_t>(offsetMs),
                     point.position->latitude, point.position->longitude);
      }
    }
    ios_ = {};
  }

  bool Fail(std::string problem) {
    if (problem_.empty()) problem_ = std::move(problem);
    return false;
  }

  JsonInput& input_;
  TrackBuilder& builder_;
  FileSegment fileSegment_;
  std::vector<Frame> frames_;
  std::string problem_;
  bool recognised_ = false;

  struct Record {
    std::optional<double> latitudeE7, longitudeE7;
    std::optional<std::int64_t> time, timeMs;
  } record_;

  std::size_t pathSegment_ = 0;
  std::optional<Position> pathPoint_;
  std::optional<std::int64_t> pathTime_;

  std::string geometryType_;
  std::optional<std::int64_t> featureTime_;
  NestedLists<std::optional<Position>> coordinates_;
  std::vector<double> position_;
  NestedLists<std::optional<std::int64_t>> times_;
  NestedLists<std::optional<std::int64_t>> coordinateTimes_;

  struct IosPoint {
    std::optional<Position> position;
    std::optional<double> minutes;
  } iosPoint_;
  struct IosItem {
    std::optional<std::int64_t> start, end;
    std::optional<Position> place, from, to;
    std::vector<IosPoint> path;
  } ios_;
};

}  // namespace

std::string ReadJsonTrack(ByteStream& stream, TrackBuilder& builder) {
  std::string readProblem;
  JsonInput input(stream, readProblem);
  JsonTrackHandler handler(input, builder);
  rapidjson::Reader reader;
  const rapidjson::ParseResult result =
      reader.Parse<rapidjson::kParseIterativeFlag>(input, handler);
  if (!readProblem.empty()) return readProblem;
  if (!handler.Problem().empty()) return handler.Problem();
  if (input.TokenTooLong()) return "a JSON value longer than 16 MiB";
  if (result.IsError()) {
    return "JSON error at byte " + std::to_string(result.Offset()) + ": " +
           rapidjson::GetParseError_En(result.Code());
  }
  if (!handler.Recognised()) return "a JSON file that is neither GeoJSON nor a location history";
  return {};
}

}  // namespace velquist
