// Script names of the map's trigger pieces (NodeRange), and their
// component kinds with the settings scene data saves for them.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "lua/bind.h"
#include "lua/state.h"
#include "scenes/adventure/install.h"
#include "scenes/adventure/node_range.h"
#include "script/lua_manager.h"

namespace scenes {

namespace {
using nlohmann::json;

// Scripts see a colour as the list {r, g, b, a}; alpha may be left out.
std::vector<float> ColourList(const engine::Color& c) { return {c.r, c.g, c.b, c.a}; }
engine::Color ColourFrom(const std::vector<float>& v) {
  if (v.size() != 3 && v.size() != 4)
    throw std::invalid_argument("NodeRange.m_Color: a colour is {r, g, b[, a]}");
  return {v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f};
}

// The range is set in one call: its length, side lengths and type are read together.
template <class N>
struct RangeField {
  static constexpr bool kFieldAdapter = true;
  N& n;
  void Save(engine::FieldSaver& f, const char*) const {
    f("m_RangeLength", n.GetRangeLength());
    f("m_RangeLengthY", n.rangeLengthY());
    f("m_RangeLengthZ", n.rangeLengthZ());
    f("m_RangeType", n.rangeType());
  }
  template <class L>
  bool Load(L& f, const char*) {
    float length = n.GetRangeLength(), y = n.rangeLengthY(), z = n.rangeLengthZ();
    std::int32_t type = n.rangeType();
    f.Read("m_RangeLength", length);
    f.Read("m_RangeLengthY", y);
    f.Read("m_RangeLengthZ", z);
    f.Read("m_RangeType", engine::IntegerOnly(type));
    n.LoadSaved(length, y, z, type);
    return true;
  }
};
template <class N>
RangeField<N> Range(N& n) {
  return {n};
}

// A colour of 3 or 4 numbers (an element that is not a number is 0).
bool TakeColour(const json& c, engine::Color& out) {
  if (!c.is_array() || (c.size() != 3 && c.size() != 4)) return false;
  std::vector<float> v;
  for (const auto& x : c) v.push_back(x.is_number() ? x.get<float>() : 0.0f);
  out = ColourFrom(v);
  return true;
}

}  // namespace

void BindAreas(lua::State& s) {
  using N = NodeRange;
  s.BindClass<N>("NodeRange")
      .Base<engine::Behaviour>()
      .Property("m_Color", [](N& n) { return ColourList(n.m_Color); },
                [](N& n, const std::vector<float>& c) { n.m_Color = ColourFrom(c); })
      .Property("m_fForwardAngle", &N::m_fForwardAngle)
      .Method("ReCreateCollider", [](N& n) { n.ReCreateCollider(); })
      .Method("RemoveCollider", [](N& n) { n.RemoveCollider(); })
      .Method("GetRangeLength", [](N& n) { return n.GetRangeLength(); })
      .Method("SetRangeLength", [](N& n, float l, float y, float z) { n.SetRangeLength(l, y, z); })
      .Method("SetForwardAngle", [](N& n, float a) { n.SetForwardAngle(a); })
      .Method("SetRangeType", [](N& n, std::int32_t t) { n.SetRangeType(t); })
      .Enum("eNodeRangeType", {{"Circle", 0}, {"Box", 1}});
}

void InstallAreas() {
  engine::ComponentRegistry::Register<NodeRange>("NodeRange", [](auto& f, auto& n) {
    f(Range(n));
    f("m_fForwardAngle", n.m_fForwardAngle);
    f("m_Color", engine::CustomLoad(n.m_Color, TakeColour));
  });
  script::LuaManager::AddBinder(&BindAreas);
}

}  // namespace scenes
