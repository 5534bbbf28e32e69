#pragma once
// Wrappers that let a list or a dictionary travel through the JSON writer as
// one object: the list under "list", the dictionary as parallel "keys" and
// "values" arrays. The wrappers refer to the collection they were given; they
// do not copy it.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

namespace script {

template <class... Ts>
class JsonSerialization;

template <class T>
class JsonSerialization<T> {
 public:
  JsonSerialization() : list_(std::make_shared<std::vector<T>>()) {}
  explicit JsonSerialization(std::shared_ptr<std::vector<T>> list) : list_(std::move(list)) {}

  const std::shared_ptr<std::vector<T>>& ToList() const { return list_; }

  nlohmann::json ToJson() const { return nlohmann::json{{"list", *list_}}; }
  // Reads {"list": [...]}; a missing "list" leaves an empty list.
  static JsonSerialization FromJson(const nlohmann::json& j) {
    auto list = std::make_shared<std::vector<T>>();
    if (j.is_object() && j.contains("list")) *list = j.at("list").template get<std::vector<T>>();
    return JsonSerialization(std::move(list));
  }

 private:
  std::shared_ptr<std::vector<T>> list_;
};

template <class K, class V>
class JsonSerialization<K, V> {
 public:
  using Dict = std::map<K, V>;
  JsonSerialization() : list_(std::make_shared<Dict>()) {}
  explicit JsonSerialization(std::shared_ptr<Dict> dict) : list_(std::move(dict)) {}

  const std::shared_ptr<Dict>& ToDictionary() const { return list_; }

  // Fills keys and values from the dictionary, in its own order.
  void OnBeforeSerialize() {
    keys_.clear();
    values_.clear();
    for (const auto& [k, v] : *list_) {
      keys_.push_back(k);
      values_.push_back(v);
    }
  }
  // Rebuilds the dictionary from the first min(keys, values) pairs. A
  // repeated key stops the rebuild there (what came before it is kept) and
  // is reported to the caller by the return value.
  bool OnAfterDeserialize() {
    const std::size_t n = std::min(keys_.size(), values_.size());
    list_ = std::make_shared<Dict>();
    for (std::size_t i = 0; i < n; ++i) {
      if (!list_->emplace(keys_[i], values_[i]).second) return false;
    }
    return true;
  }

  nlohmann::json ToJson() {
    OnBeforeSerialize();
    return nlohmann::json{{"keys", keys_}, {"values", values_}};
  }
  // Throws nlohmann::json::exception on a malformed text; returns false in
  // `ok` when a key repeats.
  static JsonSerialization FromJson(const nlohmann::json& j, bool* ok = nullptr) {
    JsonSerialization w;
    if (j.is_object()) {
      if (j.contains("keys")) w.keys_ = j.at("keys").template get<std::vector<K>>();
      if (j.contains("values")) w.values_ = j.at("values").template get<std::vector<V>>();
    }
    const bool good = w.OnAfterDeserialize();
    if (ok) *ok = good;
    return w;
  }

 private:
  std::vector<K> keys_;
  std::vector<V> values_;
  std::shared_ptr<Dict> list_;
};

}  // namespace script
