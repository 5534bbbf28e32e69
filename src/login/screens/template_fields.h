#pragma once
// The table of a view's template fields: widget references (kept as paths
// below the view's object, found again in every copy) and plain settings,
// each under its field name in the template's JSON. One table describes both
// directions, so that templates set the fields and copies carry them.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/objects/component_registry.h"
#include "engine/ui/canvas.h"

namespace login {

template <class View>
class TemplateFields {
 public:
  // A widget reference.
  template <class W>
  TemplateFields& Ref(const char* key, engine::UiRef<W> View::*member) {
    read_.push_back([key, member](const View& v, nlohmann::json& j) {
      nlohmann::json path = (v.*member).ToJson(&v);
      if (!path.is_null()) j[key] = std::move(path);
    });
    write_.push_back([key, member](View& v, const nlohmann::json& j) {
      if (auto it = j.find(key); it != j.end()) (v.*member).FromJson(*it);
    });
    return *this;
  }
  // A setting (number, flag or text); a value of the wrong kind is ignored.
  template <class T>
  TemplateFields& Value(const char* key, T View::*member) {
    read_.push_back([key, member](const View& v, nlohmann::json& j) { j[key] = v.*member; });
    write_.push_back([key, member](View& v, const nlohmann::json& j) {
      auto it = j.find(key);
      if (it == j.end()) return;
      try {
        v.*member = it->template get<T>();
      } catch (const nlohmann::json::exception&) {
      }
    });
    return *this;
  }
  // Registers the component kind under `name` with these fields.
  void Register(std::string name) const {
    auto read = read_;
    auto write = write_;
    engine::ComponentRegistry::Register<View>(
        std::move(name),
        [read](const View& v, nlohmann::json& j) {
          for (const auto& r : read) r(v, j);
        },
        [write](View& v, const nlohmann::json& j) {
          for (const auto& w : write) w(v, j);
        });
  }

 private:
  std::vector<std::function<void(const View&, nlohmann::json&)>> read_;
  std::vector<std::function<void(View&, const nlohmann::json&)>> write_;
};

}  // namespace login
