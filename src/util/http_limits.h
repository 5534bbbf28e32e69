#pragma once
// Limits on a reply body kept in memory, by the kind of reply, apart from the
// libcurl set-up (util/http.h) so that a caller's header can name them. A
// caller that streams its body elsewhere (a download to a file) keeps its
// own checks.
#include <cstddef>

namespace util {

// An account, store or game web API's answer: a short XML or JSON text.
inline constexpr std::size_t kApiReplyMaxBytes = std::size_t{1} << 20;
// A small picture shown in a button (a pay method's icon): a PNG of a few
// kilobytes.
inline constexpr std::size_t kIconReplyMaxBytes = std::size_t{256} << 10;

}  // namespace util
