// SPDX-License-Identifier: MIT
// GPX and KML through expat's incremental parser: the elements that carry fixes are followed by
// their local names (GPX 1.0 and 1.1 differ only in their namespace, KML's gx: extension in
// its prefix), and only the texts of a time or a coordinate are gathered, each bounded.
#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "album/track_numbers.h"
#include "album/track_reading.h"
#include "album/track_time.h"

namespace velquist {

namespace {

// Deeper than any GPX or KML nests; bounds the element stack a hostile file could grow.
constexpr std::size_t DeepestElement = 256;
// Longer than any time or coordinate text; a longer one is no value.
constexpr std::size_t LongestText = 256;
// expat holds a token (a tag, an attribute, a comment) whole until it ends; a stretch of the
// file this long with no element or text in it stops the read, so that it holds no more.
constexpr std::uint64_t LongestToken = 16 * 1024 * 1024;

// Reads GPX and KML as a stream and hands the fixes to a TrackBuilder. ReadXmlTrack feeds expat
// one buffer at a time, and expat calls back into an XmlTrackReader, which keeps a stack of the
// open elements to tell where it stands. Start decides by an element and its parents whether its
// text is wanted, Text gathers it, and End parses it and adds a fix once both time and place are
// known. The first problem found stops the parser and becomes the text that ReadXmlTrack returns.
enum class Element {
  Other,
  Gpx,
  Trk,
  Trkseg,
  Trkpt,
  Time,
  Kml,
  Placemark,
  TimeStamp,
  When,
  Point,
  Coordinates,
  Track,  // gx:Track
  Coord,  // gx:coord
};

// The match is case-sensitive. A name not in the table becomes Other, which still takes its place
// on the stack, so that a known element inside it does not pass for a child of the one outside.
Element ElementOf(std::string_view localName) {
  struct Name {
    std::string_view name;
    Element element;
  };
  static constexpr Name kNames[] = {
      {"gpx", Element::Gpx},
      {"trk", Element::Trk},
      {"trkseg", Element::Trkseg},
      {"trkpt", Element::Trkpt},
      {"time", Element::Time},
      {"kml", Element::Kml},
      {"Placemark", Element::Placemark},
      {"TimeStamp", Element::TimeStamp},
      {"when", Element::When},
      {"Point", Element::Point},
      {"coordinates", Element::Coordinates},
      {"Track", Element::Track},
      {"coord", Element::Coord},
  };
  for (const Name& name : kNames) {
    if (name.name == localName) return name.element;
  }
  return Element::Other;
}

// The parser is created without namespace handling, so names arrive with their prefix: "gx:Track"
// gives "Track". The view points into expat's string and holds only during the callback.
std::string_view LocalName(const XML_Char* name) {
  std::string_view text(name);
  const auto colon = text.rfind(':');
  return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

struct Position {
  double latitude = 0;
  double longitude = 0;
};

// KML writes a Point's place as "lon,lat[,alt]".
std::optional<Position> KmlCoordinates(std::string_view text) {
  text = TrimSpace(text);
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto second = text.find(',', comma + 1);
  const auto lon = ParseTrackNumber(text.substr(0, comma));
  // For "12.5,47.1,300" the commas are at 4 and 9, so the latitude is the 4 characters from 5;
  // without a second comma it runs to the end.
  const auto lat = ParseTrackNumber(
      text.substr(comma + 1, second == std::string_view::npos ? second : second - comma - 1));
  if (!lon || !lat) return std::nullopt;
  // The altitude is not kept, but one that does not parse discards the whole position.
  if (second != std::string_view::npos && !ParseTrackNumber(text.substr(second + 1))) {
    return std::nullopt;
  }
  return Position{*lat, *lon};
}

// gx:coord writes "lon lat alt", separated by white space.
std::optional<Position> GxCoord(std::string_view text) {
  double values[3] = {};
  std::size_t count = 0;
  text = TrimSpace(text);
  while (!text.empty()) {
    if (count == 3) return std::nullopt;
    const auto end = text.find_first_of(" \t\r\n");
    const auto value = ParseTrackNumber(text.substr(0, end));
    if (!value) return std::nullopt;
    values[count++] = *value;
    text = end == std::string_view::npos ? std::string_view() : TrimSpace(text.substr(end));
  }
  // Two values are enough, the altitude may be missing; a fourth was refused above.
  if (count < 2) return std::nullopt;
  return Position{values[1], values[0]};
}

// The state carried from one callback to the next. Expat holds a plain pointer to this object as
// its user data, so it must stay in place while parsing goes on. The parser is borrowed, not
// owned.
class XmlTrackReader {
 public:
  XmlTrackReader(XML_Parser parser, TrackBuilder& builder)
      : parser_(parser), builder_(builder), placemarks_(builder) {}

  const std::string& Problem() const { return problem_; }
  // Where in the file the parser last reported an element or text.
  std::int64_t LastEvent() const { return lastEvent_; }

  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    static_cast<XmlTrackReader*>(data)->Start(name, attributes);
  }
  // The name is not needed: expat has already checked that the tags match, so the element that
  // ends is the top of the stack.
  static void XMLCALL OnEnd(void* data, const XML_Char*) {
    static_cast<XmlTrackReader*>(data)->End();
  }
  static void XMLCALL OnText(void* data, const XML_Char* text, int length) {
    static_cast<XmlTrackReader*>(data)->Text(text, length);
  }
  // The standard safe form: no DTD at all, so no entity is ever declared or expanded.
  static void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                int) {
    static_cast<XmlTrackReader*>(data)->Stop("it has a DTD, which is not read");
  }

 private:
  // Makes the running XML_ParseBuffer return an error, on which ReadXmlTrack looks here for the
  // reason. Expat may still deliver a few callbacks after the stop, so the first reason is kept,
  // and Start and End do nothing once there is one.
  void Stop(std::string problem) {
    if (problem_.empty()) problem_ = std::move(problem);
    XML_StopParser(parser_, static_cast<XML_Bool>(0));
  }

  // Start asks before it pushes and End after it pops, so in both this is the element around the
  // current one.
  Element Parent() const { return stack_.empty() ? Element::Other : stack_.back(); }
  Element GrandParent() const {
    return stack_.size() < 2 ? Element::Other : stack_[stack_.size() - 2];
  }

  void Start(const XML_Char* name, const XML_Char** attributes) {
    lastEvent_ = XML_GetCurrentByteIndex(parser_);
    if (!problem_.empty()) return;
    const Element element = ElementOf(LocalName(name));
    // An empty stack means the root element, which settles for the whole file which branch Start
    // and End take.
    if (stack_.empty()) {
      if (element != Element::Gpx && element != Element::Kml) {
        Stop("an XML file that is neither GPX nor KML");
        return;
      }
      gpx_ = element == Element::Gpx;
    }
    if (stack_.size() >= DeepestElement) {
      Stop("its elements nest too deeply");
      return;
    }
    const Element parent = Parent();
    // This must come before the Collect calls below: it ends any gathering of an outer element,
    // and they start a new one.
    collecting_ = false;
    if (gpx_) {
      if (element == Element::Trkseg && parent == Element::Trk) {
        segment_ = builder_.StartSegment();
        inSegment_ = true;
      } else if (element == Element::Trkpt && parent == Element::Trkseg && inSegment_) {
        StartTrackPoint(attributes);
      } else if (element == Element::Time && parent == Element::Trkpt) {
        Collect();
      }
    } else {
      // Cleared at the start so that a Placemark without a time or place does not take over an
      // earlier one's.
      if (element == Element::Placemark) {
        placemarkTime_.reset();
        placemarkPosition_.reset();
      } else if (element == Element::When &&
                 (parent == Element::Track ||
                  (parent == Element::TimeStamp && GrandParent() == Element::Placemark))) {
        Collect();
      } else if ((element == Element::Coordinates && parent == Element::Point &&
                  GrandParent() == Element::Placemark) ||
                 (element == Element::Coord && parent == Element::Track)) {
        Collect();
      } else if (element == Element::Track) {
        trackTimes_.clear();
        trackPositions_.clear();
      }
    }
    // Other elements are pushed too, since End pops one for each end tag.
    stack_.push_back(element);
  }

  void StartTrackPoint(const XML_Char** attributes) {
    point_.reset();
    pointTime_.reset();
    std::optional<double> latitude, longitude;
    // Expat passes names and values in turn, ended by a null name. A point missing either value,
    // or with one that does not parse, stays empty and is dropped at its end tag.
    for (const XML_Char** attribute = attributes; attribute[0] != nullptr; attribute += 2) {
      const std::string_view name = LocalName(attribute[0]);
      if (name == "lat") latitude = ParseTrackNumber(attribute[1]);
      if (name == "lon") longitude = ParseTrackNumber(attribute[1]);
    }
    if (latitude && longitude) point_ = Position{*latitude, *longitude};
  }

  void Collect() {
    collecting_ = true;
    overflow_ = false;
    text_.clear();
  }

  void Text(const XML_Char* text, int length) {
    // Noted even for text that is not gathered, so that a long description counts as progress
    // against LongestToken.
    lastEvent_ = XML_GetCurrentByteIndex(parser_);
    if (!collecting_ || length <= 0) return;
    const auto count = static_cast<std::size_t>(length);
    // Expat may deliver one text in several pieces, so the bound is on their sum: 200 characters
    // and then 57 overflow. A later short piece may still be appended, but overflow_ stays set and
    // Collected gives nothing.
    if (text_.size() + count > LongestText) {
      overflow_ = true;
      return;
    }
    text_.append(text, count);
  }

  // The text gathered since Collect, or nothing when it ran past its bound or an element
  // started inside it.
  std::optional<std::string_view> Collected() {
    const bool collected = collecting_ && !overflow_;
    collecting_ = false;
    if (!collected) return std::nullopt;
    // A view into text_, good only until the next Collect; the callers parse it at once.
    return std::string_view(text_);
  }

  void End() {
    lastEvent_ = XML_GetCurrentByteIndex(parser_);
    if (!problem_.empty() || stack_.empty()) return;
    const Element element = stack_.back();
    stack_.pop_back();
    const Element parent = Parent();
    if (gpx_) {
      if (element == Element::Time && parent == Element::Trkpt) {
        if (const auto text = Collected()) pointTime_ = ParseIsoInstant(TrimSpace(*text));
      } else if (element == Element::Trkpt && parent == Element::Trkseg && inSegment_) {
        if (point_ && pointTime_) {
          builder_.Add(segment_, *pointTime_, point_->latitude, point_->longitude);
        }
        point_.reset();
        pointTime_.reset();
      } else if (element == Element::Trkseg) {
        inSegment_ = false;
      }
      return;
    }
    if (element == Element::When && parent == Element::Track) {
      const auto text = Collected();
      // An unreadable time is stored as an empty entry rather than skipped, as is an unreadable
      // coord below. The lists thus stay aligned: with the second of three times unreadable, the
      // first and third fixes are still paired rightly.
      trackTimes_.push_back(text ? ParseIsoInstant(TrimSpace(*text)) : std::nullopt);
    } else if (element == Element::Coord && parent == Element::Track) {
      const auto text = Collected();
      trackPositions_.push_back(text ? GxCoord(*text) : std::nullopt);
    } else if (element == Element::When && parent == Element::TimeStamp) {
      // The Placemark above the TimeStamp need not be checked again: for a when elsewhere Start
      // did not collect, so Collected gives nothing.
      if (const auto text = Collected()) placemarkTime_ = ParseIsoInstant(TrimSpace(*text));
    } else if (element == Element::Coordinates && parent == Element::Point) {
      if (const auto text = Collected()) placemarkPosition_ = KmlCoordinates(*text);
    } else if (element == Element::Track) {
      EndTrack();
    } else if (element == Element::Placemark) {
      if (placemarkTime_ && placemarkPosition_) {
        placemarks_.Add(*placemarkTime_, placemarkPosition_->latitude,
                        placemarkPosition_->longitude);
      }
      placemarkTime_.reset();
      placemarkPosition_.reset();
    }
  }

  // A gx:Track pairs its n-th when with its n-th coord; with unequal counts no pairing can be
  // trusted.
  void EndTrack() {
    if (trackTimes_.size() != trackPositions_.size()) {
      Stop("a gx:Track at line " + std::to_string(XML_GetCurrentLineNumber(parser_)) + " has " +
           std::to_string(trackTimes_.size()) + " times and " +
           std::to_string(trackPositions_.size()) + " coordinates");
      return;
    }
    // Started even when no pair turns out complete; TrackBuilder drops segments left empty.
    const std::size_t segment = builder_.StartSegment();
    for (std::size_t i = 0; i < trackTimes_.size(); ++i) {
      if (trackTimes_[i] && trackPositions_[i]) {
        builder_.Add(segment, *trackTimes_[i], trackPositions_[i]->latitude,
                     trackPositions_[i]->longitude);
      }
    }
    trackTimes_.clear();
    // clear() alone would keep the capacity of a long track for the rest of the file.
    trackTimes_.shrink_to_fit();
    trackPositions_.clear();
    trackPositions_.shrink_to_fit();
  }

  XML_Parser parser_;
  TrackBuilder& builder_;
  FileSegment placemarks_;
  std::string problem_;
  std::vector<Element> stack_;
  bool gpx_ = false;
  // A byte offset into the file, which ReadXmlTrack compares with the bytes fed so far.
  std::int64_t lastEvent_ = 0;

  std::string text_;
  bool collecting_ = false;
  bool overflow_ = false;

  bool inSegment_ = false;
  // Means something only while inSegment_ is true.
  std::size_t segment_ = 0;
  std::optional<Position> point_;
  std::optional<std::int64_t> pointTime_;

  std::optional<std::int64_t> placemarkTime_;
  std::optional<Position> placemarkPosition_;
  // Two lists rather than pairs, since a gx:Track may write all its times before its coords. They
  // are matched by index in EndTrack.
  std::vector<std::optional<std::int64_t>> trackTimes_;
  std::vector<std::optional<Position>> trackPositions_;
};

struct ParserDeleter {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

std::string ReadXmlTrack(ByteStream& stream, TrackBuilder& builder) {
  // A null encoding leaves it to the document to say its own.
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
  if (!parser) return "not enough memory to read XML";
  XmlTrackReader reader(parser.get(), builder);
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(parser.get(), &XmlTrackReader::OnStart, &XmlTrackReader::OnEnd);
  XML_SetCharacterDataHandler(parser.get(), &XmlTrackReader::OnText);
  XML_SetStartDoctypeDeclHandler(parser.get(), &XmlTrackReader::OnDoctype);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  std::uint64_t fed = 0;
  for (;;) {
    // The stream writes straight into expat's own buffer, which has to be asked for anew before
    // each parse.
    void* buffer = XML_GetBuffer(parser.get(), static_cast<int>(TrackChunkBytes));
    if (buffer == nullptr) return "not enough memory to read XML";
    std::string problem;
    const std::size_t length =
        stream.Read(static_cast<std::uint8_t*>(buffer), TrackChunkBytes, problem);
    if (!problem.empty()) return problem;
    // A read of 0 bytes is still passed on, marked as final, so that expat reports a file that
    // ends with elements open.
    const bool last = length == 0;
    if (XML_ParseBuffer(parser.get(), static_cast<int>(length), static_cast<int>(last)) !=
        XML_STATUS_OK) {
      // The reader's own reason goes first, since expat would only report that parsing was
      // aborted.
      if (!reader.Problem().empty()) return reader.Problem();
      return "XML error at line " + std::to_string(XML_GetErrorLineNumber(parser.get())) + ": " +
             XML_ErrorString(XML_GetErrorCode(parser.get()));
    }
    if (last) break;
    fed += length;
    // With 20 MiB fed and the last event at 3 MiB, the 17 MiB between exceed the limit. Expat
    // gives -1 when it has no position, which max turns into 0 before the unsigned subtraction.
    if (fed - static_cast<std::uint64_t>(std::max<std::int64_t>(reader.LastEvent(), 0)) >
        LongestToken) {
      return "no element or text in the 16 MiB of XML after byte " +
             std::to_string(reader.LastEvent());
    }
  }
  return {};
}

}  // namespace velquist
