#pragma once
// The picture tag of the text with links, <quad name=NAME size=N width=N />,
// found by a scan of its own: a regular expression's matcher went one call
// deeper for every byte of the name it tried, so a long text after an
// unclosed tag ran the stack out.
#include <cstddef>
#include <optional>
#include <string_view>

namespace ui {

struct QuadTag {
  std::size_t position = 0, length = 0;  // the whole tag, in bytes of the text
  std::string_view name, size, width;
};

// The first tag that starts at or after `from`. It starts at "<quad name=";
// its name is the shortest (one byte at least, line breaks and all) after
// which " size=N width=N />" follows, each N being digits with at most one
// point before the last of them, then a percent sign or not.
std::optional<QuadTag> FindQuadTag(std::string_view text, std::size_t from = 0);

}  // namespace ui
