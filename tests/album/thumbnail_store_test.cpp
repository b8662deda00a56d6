// SPDX-License-Identifier: MIT
#include "album/thumbnail_store.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velquist {
namespace {

constexpr std::size_t Block = ThumbnailStore::BlockSize;

// Sizes around every edge the store has: within a block, filling one to its last byte,
// the largest that still shares a block and the smallest that gets its own, one larger than
// a whole block.
constexpr std::size_t Sizes[] = {1,         6000,          65535,     Block / 4 - 1,
                                 Block / 4, Block / 4 + 1, Block - 1, Block + 1};

// Bytes that differ from thumbnail to thumbnail and along each one, so that any overlap of
// two kept copies shows.
std::string Pattern(std::size_t index, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>((index * 131 + k * 7) % 251);
  return bytes;
}

// Several reader threads keep thumbnails at once, as an import does; afterwards every view
// still holds exactly its own bytes, none written over by another's copy.
TEST(ThumbnailStoreTest, EveryCopyKeepsItsBytesWhenThreadsKeepAtOnce) {
  constexpr std::size_t Threads = 4;
  constexpr std::size_t PerThread = 120;
  ThumbnailStore store;
  std::vector<std::string> originals(Threads * PerThread);
  for (std::size_t i = 0; i < originals.size(); ++i) {
    originals[i] = Pattern(i, Sizes[i % std::size(Sizes)]);
  }
  std::vector<std::string_view> kept(originals.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = t; i < originals.size(); i += Threads)
        kept[i] = store.Keep(originals[i]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < originals.size(); ++i) {
    ASSERT_EQ(kept[i].size(), originals[i].size()) << "thumbnail " << i;
    EXPECT_NE(kept[i].data(), originals[i].data());
    ASSERT_TRUE(kept[i] == originals[i])
        << "thumbnail " << i << " of " << originals[i].size() << " bytes";
  }
}

TEST(ThumbnailStoreTest, NoBytesTakeNoRoomAndAClearedStoreKeepsAgain) {
  ThumbnailStore store;
  EXPECT_TRUE(store.Keep("").empty());
  EXPECT_EQ(store.Keep(std::string_view("\xFF\xD8\0\xFF\xD9", 5)),
            std::string_view("\xFF\xD8\0\xFF\xD9", 5));
  store.Clear();
  const std::string large = Pattern(7, Block + 1);
  EXPECT_EQ(store.Keep(large), large);
  EXPECT_EQ(store.Keep("after"), "after");
}

}  // namespace
}  // namespace velquist
