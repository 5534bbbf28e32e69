#include "config/json_reader.h"

#include <functional>
#include <string>
#include <utility>

namespace config {

void ObjectMembers::Reset(Value& object) {
  members_ = &object.get_ref<Value::object_t&>();
  slots_.clear();
}

Value& ObjectMembers::Member(std::string name) {
  Value::object_t& members = *members_;
  if (slots_.empty()) {
    for (auto& member : members)
      if (member.first == name) return member.second;
    members.emplace_back(std::move(name), nullptr);
    if (members.size() > kScanUpTo) Rebuild(4 * members.size());
    return members.back().second;
  }
  const std::size_t hash = std::hash<std::string_view>{}(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].place != 0; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.hash != hash) continue;
    auto& member = *(members.begin() + static_cast<std::ptrdiff_t>(slot.place - 1));
    if (member.first == name) return member.second;
  }
  members.emplace_back(std::move(name), nullptr);
  if (2 * members.size() > slots_.size()) Rebuild(4 * members.size());
  else Index(hash, members.size());
  return members.back().second;
}

void ObjectMembers::Index(std::size_t hash, std::size_t place) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].place != 0) i = (i + 1) & mask;
  slots_[i] = Slot{hash, place};
}

void ObjectMembers::Rebuild(std::size_t slots) {
  std::size_t size = 16;
  while (size < slots) size *= 2;
  slots_.assign(size, Slot{});
  const Value::object_t& members = *members_;
  std::size_t place = 0;
  for (const auto& member : members) Index(std::hash<std::string_view>{}(member.first), ++place);
}

namespace {

// Builds the value from the reader's events, as the library's own builder
// does, but finds each object's members through an ObjectMembers.
class ValueBuilder {
 public:
  // A max depth of 0 sets no limit.
  ValueBuilder(Value& root, std::size_t maxDepth) : root_(root), max_depth_(maxDepth) {}

  bool null() { return Put(nullptr) != nullptr; }
  bool boolean(bool v) { return Put(v) != nullptr; }
  bool number_integer(Value::number_integer_t v) { return Put(v) != nullptr; }
  bool number_unsigned(Value::number_unsigned_t v) { return Put(v) != nullptr; }
  bool number_float(Value::number_float_t v, const std::string&) { return Put(v) != nullptr; }
  bool string(std::string& v) { return Put(v) != nullptr; }
  bool binary(Value::binary_t& v) { return Put(std::move(v)) != nullptr; }
  bool start_object(std::size_t) { return Open(Put(Value::value_t::object)); }
  bool start_array(std::size_t) { return Open(Put(Value::value_t::array)); }
  bool key(std::string& name) {
    next_ = &open_[depth_ - 1].members.Member(name);
    return true;
  }
  bool end_object() {
    --depth_;
    return true;
  }
  bool end_array() {
    --depth_;
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    throw e;
  }

 private:
  struct OpenNode {
    Value* node = nullptr;
    ObjectMembers members;
  };

  template <class V>
  Value* Put(V&& v) {
    if (depth_ == 0) {
      root_ = Value(std::forward<V>(v));
      return &root_;
    }
    Value* parent = open_[depth_ - 1].node;
    if (parent->is_array()) {
      auto& items = parent->get_ref<Value::array_t&>();
      items.emplace_back(std::forward<V>(v));
      return &items.back();
    }
    *next_ = Value(std::forward<V>(v));
    return next_;
  }

  // The open arrays and objects keep their entries (and index storage) for
  // the next node opened as deep.
  bool Open(Value* node) {
    if (max_depth_ != 0 && depth_ >= max_depth_)
      throw ConfigError(ConfigError::Kind::Format,
                        "the JSON text nests deeper than " + std::to_string(max_depth_) + " levels");
    if (depth_ == open_.size()) open_.emplace_back();
    OpenNode& open = open_[depth_++];
    open.node = node;
    if (node->is_object()) open.members.Reset(*node);
    return true;
  }

  Value& root_;
  const std::size_t max_depth_;
  std::vector<OpenNode> open_;
  std::size_t depth_ = 0;
  Value* next_ = nullptr;
};

Value Parse(std::string_view text, std::size_t maxDepth) {
  Value result;
  ValueBuilder builder(result, maxDepth);
  Value::sax_parse(text.begin(), text.end(), &builder);
  return result;
}

}  // namespace

Value ParseValue(std::string_view text) { return Parse(text, 0); }

Value ParseValueWithin(std::string_view text, int maxDepth) {
  return Parse(text, maxDepth > 0 ? static_cast<std::size_t>(maxDepth) : 1);
}

}  // namespace config
