// SPDX-License-Identifier: MIT
// The marker spreading on full tables: every photo at one place, the chain that needs one
// pass per photo, and a trip's worth of clustered photos.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "album/coordinates.h"
#include "album/photo_table.h"
#include "base/number_text.h"

namespace velquist {
namespace {

constexpr std::size_t Photos = MaxPhotoFiles;

PhotoEntry FromFullTexts(std::string latitude, std::string longitude) {
  PhotoEntry entry;
  entry.latitudeShort = ShortCoordinateText(latitude);
  entry.longitudeShort = ShortCoordinateText(longitude);
  entry.latitude = std::move(latitude);
  entry.longitude = std::move(longitude);
  return entry;
}

std::vector<PhotoEntry> OnePlace() {
  return std::vector<PhotoEntry>(Photos, FromFullTexts("48.8583701", "2.2944813"));
}

// Photos one step apart along the north-east diagonal, the farthest first, and two at the
// inner end: the last photo moves one step per pass along the whole chain.
std::vector<PhotoEntry> WorstCaseChain() {
  std::vector<PhotoEntry> table;
  const std::size_t members = Photos - 2;
  for (std::size_t i = 0; i < members; ++i) {
    const auto steps = static_cast<double>(members - i);
    table.push_back(FromFullTexts(FloatToText(48.85837 + steps * NudgeStep),
                                  FloatToText(2.29448 + steps * NudgeStep)));
  }
  table.push_back(FromFullTexts("48.85837", "2.29448"));
  table.push_back(FromFullTexts("48.85837", "2.29448"));
  return table;
}

// A trip: stops one after another, photos at each stop scattered over a few tens of metres,
// about one in four a burst of two to six shots that share one GPS fix. Positions are built
// as the EXIF reader builds them, from degrees, minutes and seconds with hundredths.
std::vector<PhotoEntry> Trip() {
  std::mt19937_64 random(42);
  std::normal_distribution<double> scatter(0, 0.0002);  // degrees, about 20 m
  std::uniform_real_distribution<double> stopLatitude(-45, 60);
  std::uniform_real_distribution<double> stopLongitude(-120, 150);
  std::uniform_int_distribution<int> burstLength(2, 6);
  std::bernoulli_distribution isBurst(0.25);
  std::uniform_int_distribution<int> stopLength(10, 80);

  const auto exifValue = [](double degrees) {
    const double magnitude = std::fabs(degrees);
    const double whole = std::floor(magnitude);
    const double minutes = std::floor((magnitude - whole) * 60);
    const double hundredths = std::round(((magnitude - whole) * 60 - minutes) * 60 * 100);
    const long double sum = static_cast<long double>(whole) +
                            static_cast<long double>(minutes) / 60 +
                            static_cast<long double>(hundredths) / 100 / 3600;
    return FloatToText(static_cast<double>(degrees < 0 ? -sum : sum));
  };

  std::vector<PhotoEntry> table;
  while (table.size() < Photos) {
    const double centreLatitude = stopLatitude(random);
    const double centreLongitude = stopLongitude(random);
    for (int left = stopLength(random); left > 0 && table.size() < Photos;) {
      const std::string latitude = exifValue(centreLatitude + scatter(random));
      const std::string longitude = exifValue(centreLongitude + scatter(random));
      for (int shot = isBurst(random) ? burstLength(random) : 1;
           shot > 0 && left > 0 && table.size() < Photos; --shot, --left) {
        table.push_back(FromFullTexts(latitude, longitude));
      }
    }
  }
  return table;
}

void RunSpreading(benchmark::State& state, const std::vector<PhotoEntry>& prepared) {
  std::vector<PhotoEntry> table;
  for (auto _ : state) {
    state.PauseTiming();
    table = prepared;
    state.ResumeTiming();
    SpreadCoincidentPositions(table, table.size());
    benchmark::DoNotOptimize(table.data());
  }
  std::size_t moved = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].latitudeShort != prepared[i].latitudeShort) ++moved;
  }
  state.counters["photos_moved"] = static_cast<double>(moved);
}

void BM_SpreadOnePlace(benchmark::State& state) { RunSpreading(state, OnePlace()); }
void BM_SpreadWorstCaseChain(benchmark::State& state) { RunSpreading(state, WorstCaseChain()); }
void BM_SpreadTrip(benchmark::State& state) { RunSpreading(state, Trip()); }

BENCHMARK(BM_SpreadOnePlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpreadWorstCaseChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpreadTrip)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velquist

BENCHMARK_MAIN();
