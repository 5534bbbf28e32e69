#pragma once
// The bubbles' templates as the demo ships them (data/bundles/<name in lower
// case>/<name>.prefab.json), handed to the bubbles at once when they ask, for
// suites that run bubbles without packed bundles. Names not shipped load as
// nothing. Returns the load requests seen, in order.
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/resources.h"
#include "ui/interaction/bubble_info.h"

namespace test_support {

inline std::shared_ptr<std::vector<std::string>> ServeShippedBubbleTemplates() {
  auto requests = std::make_shared<std::vector<std::string>>();
  ui::BubbleInfo::hooks().loadTemplate = [requests](const std::string& name, auto done) {
    requests->push_back(name);
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::ifstream f(std::string(ZQ_SOURCE_DIR) + "/data/bundles/" + lower + "/" + name + ".prefab.json");
    const std::string text((std::istreambuf_iterator<char>(f)), {});
    std::optional<engine::Template> tpl = text.empty() ? std::nullopt : engine::Template::Parse(text, name);
    done(tpl ? std::make_shared<engine::TemplateAsset>(name, std::move(*tpl)) : nullptr);
    return static_cast<int>(requests->size());
  };
  ui::BubbleInfo::hooks().releaseTemplate = [](const std::string&) {};
  ui::BubbleInfo::hooks().cancelLoad = [](int) {};
  return requests;
}

}  // namespace test_support
