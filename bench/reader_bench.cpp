// SPDX-License-Identifier: MIT
// The photo reader's cost per photo must not grow with the photo's size: it reads the bytes
// the EXIF parse looks at, not the scan data. Compares 0.5 MB and 20 MB camera-like photos,
// and shows what reading every byte would cost instead.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "album/photo_reader.h"
#include "bench/corpus_photo.h"
#include "exif/exif.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kSmall = 512 * 1024;
constexpr std::int64_t kLarge = 20 * 1024 * 1024;
constexpr std::size_t kPhotosPerSize = 16;

// The photos of each size, written once into a folder that is removed at exit.
class Photos {
 public:
  static const std::vector<fs::path>& OfSize(std::int64_t size) {
    static Photos photos;
    auto& paths = photos.bySize_[size];
    if (paths.empty()) {
      const auto plan = velquist::bench::PlanTrip(kPhotosPerSize, static_cast<std::size_t>(size),
                                                  static_cast<std::uint64_t>(size));
      paths = velquist::bench::WriteCorpus(photos.folder_ / std::to_string(size), plan);
    }
    return paths;
  }

 private:
  Photos() {
    std::string pattern = (fs::temp_directory_path() / "reader_bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
  }
  ~Photos() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path folder_;
  std::map<std::int64_t, std::vector<fs::path>> bySize_;
};

void BM_PhotoReader(benchmark::State& state) {
  const auto& paths = Photos::OfSize(state.range(0));
  std::size_t next = 0;
  for (auto _ : state) {
    velquist::PhotoTexts texts;
    const int code = velquist::PhotoReader(paths[next], texts);
    if (code != velquist::PhotoReadOk) {
      state.SkipWithError("a photo did not read");
      break;
    }
    benchmark::DoNotOptimize(texts);
    next = (next + 1) % paths.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhotoReader)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);

// For comparison: the whole file read into memory and parsed there.
void BM_WholeFileParse(benchmark::State& state) {
  const auto& paths = Photos::OfSize(state.range(0));
  std::size_t next = 0;
  std::vector<char> buffer;
  for (auto _ : state) {
    std::ifstream in(paths[next], std::ios::binary | std::ios::ate);
    buffer.resize(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    velquist::ExifInfo info;
    const auto status =
        velquist::ParseJpegExif(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                static_cast<std::uint32_t>(buffer.size()), info);
    benchmark::DoNotOptimize(status);
    next = (next + 1) % paths.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WholeFileParse)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
