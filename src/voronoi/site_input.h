#pragma once
// Sites given as text, one "x y" a line (what voronoi_demo --input reads):
// blank lines and lines whose first mark is '#' hold none. Each coordinate
// must be a finite decimal number that a float holds, within the range the
// sweep's arithmetic keeps apart; a coordinate that a float cannot hold is
// refused rather than read as an infinity.
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

namespace voronoi {

// The largest size of a coordinate: beyond it the far ends of the open
// edges and the breakpoints of arcs that far apart lose the digits that
// set them apart.
inline constexpr double kMaxSiteCoordinate = 1e9;
// The longest line read, and the most sites a text gives.
inline constexpr std::size_t kMaxSiteLineLength = 4096;
inline constexpr std::size_t kMaxInputSites = 10000000;

// One line: true with `site` set, true with `site` empty for a line that
// holds none, false with the reason in `why` (which quotes no more than the
// offending word).
bool ReadSiteLine(std::string_view line, std::optional<glm::vec2>& site, std::string& why);

}  // namespace voronoi
