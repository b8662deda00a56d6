// SPDX-License-Identifier: MIT
// NMEA 0183 sentences, one line at a time, from the caller's bytes and with no I/O: the RMC
// sentence of any talker gives a fix with its date; GGA gives one at the date of the last RMC.
#ifndef VELQUIST_ALBUM_NMEA_H
#define VELQUIST_ALBUM_NMEA_H

#include <cstdint>
#include <string_view>

namespace velquist {

// What one line gave.
enum class NmeaLine {
  Fix,       // a sentence with a fix; the fix is set
  NoFix,     // a sentence whose checksum matches but that gives no fix
  Rejected,  // not a sentence, or its checksum is missing or does not match
};

// What the lines before tell the next one: the date of the last valid RMC.
struct NmeaState {
  bool hasDate = false;
  std::int64_t dayStartMs = 0;  // the date's midnight in UTC, milliseconds since 1970
};

struct NmeaFix {
  std::int64_t unixMs = 0;
  double latitude = 0;
  double longitude = 0;
};

// Reads one line (its line break taken off; a CR at its end is allowed). A sentence whose
// checksum is missing or wrong, an RMC with status V and a GGA with quality 0 give no fix;
// two-digit years are 2000-2079 and 1980-1999.
NmeaLine ParseNmeaLine(std::string_view line, NmeaState& state, NmeaFix& fix);

}  // namespace velquist

#endif  // VELQUIST_ALBUM_NMEA_H
