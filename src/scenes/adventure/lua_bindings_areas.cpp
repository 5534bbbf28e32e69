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

float Num(const json& j, const char* key, float fallback) {
  const auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}

void ReadNodeRange(const NodeRange& n, json& j) {
  j["m_RangeLength"] = n.GetRangeLength();
  j["m_RangeLengthY"] = n.rangeLengthY();
  j["m_RangeLengthZ"] = n.rangeLengthZ();
  j["m_RangeType"] = n.rangeType();
  j["m_Color"] = ColourList(n.m_Color);
  j["m_fForwardAngle"] = n.m_fForwardAngle;
}

void WriteNodeRange(NodeRange& n, const json& j) {
  const auto type = j.find("m_RangeType");
  n.LoadSaved(Num(j, "m_RangeLength", n.GetRangeLength()), Num(j, "m_RangeLengthY", n.rangeLengthY()),
              Num(j, "m_RangeLengthZ", n.rangeLengthZ()),
              type != j.end() && type->is_number_integer() ? type->get<std::int32_t>() : n.rangeType());
  n.m_fForwardAngle = Num(j, "m_fForwardAngle", n.m_fForwardAngle);
  if (const auto c = j.find("m_Color"); c != j.end() && c->is_array() && (c->size() == 3 || c->size() == 4)) {
    std::vector<float> v;
    for (const auto& x : *c) v.push_back(x.is_number() ? x.get<float>() : 0.0f);
    n.m_Color = ColourFrom(v);
  }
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
  engine::ComponentRegistry::Register<NodeRange>("NodeRange", &ReadNodeRange, &WriteNodeRange);
  script::LuaManager::AddBinder(&BindAreas);
}

}  // namespace scenes
