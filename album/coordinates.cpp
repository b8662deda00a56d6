// SPDX-License-Identifier: MIT
#include "album/coordinates.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/number_text.h"

namespace velquist {

namespace {

std::string NudgedText(double value, int n) {
  // The step count, the product and the sum are all held in extended precision, so the
  // five-decimal text comes from a single rounding of the move.
  const ExtendedFloat move = ExtendedFloat::FromInteger(static_cast<std::uint64_t>(n)) *
                             ExtendedFloat::FromDouble(NudgeStep);
  return FormatFixed5(ExtendedFloat::FromDouble(value) + move);
}

struct Position {
  std::string latitude;
  std::string longitude;

  bool operator==(const Position&) const = default;
};

struct PositionHash {
  std::size_t operator()(const Position& p) const {
    const std::size_t a = std::hash<std::string>{}(p.latitude);
    const std::size_t b = std::hash<std::string>{}(p.longitude);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

// The photos standing on each short position. Positions are compared as whole texts, byte
// for byte, exactly as the passes compare them.
class PositionIndex {
 public:
  explicit PositionIndex(std::span<const PhotoEntry> photos) : groupOf_(photos.size()) {
    for (std::size_t i = 0; i < photos.size(); ++i) {
      const std::size_t group = GroupAt({photos[i].latitudeShort, photos[i].longitudeShort});
      members_[group].push_back(i);  // ascending, since i ascends
      groupOf_[i] = group;
    }
  }

  std::size_t GroupCount() const { return members_.size(); }
  std::size_t GroupOf(std::size_t photo) const { return groupOf_[photo]; }
  // Ascending photo indices.
  std::vector<std::size_t>& Members(std::size_t group) { return members_[group]; }

  // Records `photo` (already taken out of its old group) as standing on `position`.
  std::size_t Place(std::size_t photo, Position position) {
    const std::size_t group = GroupAt(std::move(position));
    std::vector<std::size_t>& members = members_[group];
    members.insert(std::upper_bound(members.begin(), members.end(), photo), photo);
    groupOf_[photo] = group;
    return group;
  }

 private:
  std::size_t GroupAt(Position position) {
    const auto [it, added] = ids_.try_emplace(std::move(position), members_.size());
    if (added) members_.emplace_back();
    return it->second;
  }

  std::unordered_map<Position, std::size_t, PositionHash> ids_;
  std::vector<std::vector<std::size_t>> members_;
  std::vector<std::size_t> groupOf_;
};

}  // namespace

std::string ShortCoordinateText(std::string_view fullText) {
  return FormatFixed5(TextToFloat(fullText));
}

std::string NudgedCoordinateText(std::string_view shortText, int n) {
  return NudgedText(TextToFloat(shortText), n);
}

// The texts must come out exactly as the plain passes leave them: for each reference K in
// table order, every later photo then standing on K's position moves (the n-th by n steps),
// and passes repeat until one moves nothing. A chain along the north-east diagonal needs about one
// pass per photo, so instead of comparing every pair on every pass, the photos are grouped by
// position and a pass visits only the references that have a later photo on their position.
//
// Why the visited references are exactly those where the plain pass moves something: between
// turns, for every group whose members after the current turn number at least two, the
// smallest of those members is queued. That holds at the start of a pass (every group of two
// or more queues its first member); a turn empties its own group of later members and leaves
// other groups' later members alone; and every photo it moves is queued with its new group
// when that group then has two later members. Queue entries that went stale are checked and
// passed over. A group still holding two photos after a pass must have received a photo in
// it, so the next pass starts from the groups that received one.
void SpreadCoincidentPositions(std::span<PhotoEntry> table, std::size_t count) {
  const auto photos = table.first(std::min(count, table.size()));
  if (photos.size() < 2) return;

  PositionIndex index(photos);
  std::vector<std::size_t> groupsToScan(index.GroupCount());
  for (std::size_t g = 0; g < groupsToScan.size(); ++g) groupsToScan[g] = g;

  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> references;
  std::vector<std::size_t> moving;
  for (;;) {
    for (const std::size_t group : groupsToScan) {
      const std::vector<std::size_t>& members = index.Members(group);
      if (members.size() >= 2) references.push(members.front());
    }
    groupsToScan.clear();

    std::size_t moved = 0;
    bool firstTurn = true;
    std::size_t lastTurn = 0;
    while (!references.empty()) {
      const std::size_t k = references.top();
      references.pop();
      if (!firstTurn && k <= lastTurn) continue;
      firstTurn = false;
      lastTurn = k;

      std::vector<std::size_t>& members = index.Members(index.GroupOf(k));
      const auto later = std::upper_bound(members.begin(), members.end(), k);
      if (later == members.end()) continue;
      moving.assign(later, members.end());
      members.erase(later, members.end());

      // Every moving photo's texts equal K's, so one parse serves the whole turn.
      const double latitude = TextToFloat(photos[k].latitudeShort);
      const double longitude = TextToFloat(photos[k].longitudeShort);
      int n = 0;
      for (const std::size_t j : moving) {
        ++n;
        PhotoEntry& photo = photos[j];
        photo.latitudeShort = NudgedText(latitude, n);
        photo.longitudeShort = NudgedText(longitude, n);
        const std::size_t group = index.Place(j, {photo.latitudeShort, photo.longitudeShort});
        groupsToScan.push_back(group);

        const std::vector<std::size_t>& landed = index.Members(group);
        const auto afterTurn = std::upper_bound(landed.begin(), landed.end(), k);
        if (landed.end() - afterTurn >= 2) references.push(*afterTurn);
      }
      moved += moving.size();
    }
    if (moved == 0) return;
  }
}

}  // namespace velquist
