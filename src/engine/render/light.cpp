/*
 * Keeps two pieces of process-wide state: the list of enabled lights and one set of fog and
 * ambient settings. Lights enter and leave the list through OnEnable, OnDisable and their
 * destructor, while RenderSettings reads and writes the settings through checked setters. The two
 * are independent, and the reset registered here restores the settings alone.
 */
#include "engine/render/light.h"

#include <algorithm>
#include <cmath>

#include "engine/core/resets.h"

namespace engine {
namespace {

// Plain pointers that own nothing; the destructor's removal keeps them from outliving their
// lights.
std::vector<Light*>& Live() {
  static std::vector<Light*> l;
  return l;
}

struct Settings {
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  FogMode fogMode = FogMode::ExponentialSquared;
  float fogDensity = 0.01f;
  float fogStart = 0.0f;
  float fogEnd = 300.0f;
  Color ambient{0.212f, 0.227f, 0.259f, 1.0f};
};

Settings& S() {
  static Settings s;
  return s;
}

// Refuses infinities as well as NaN, and one bad component rejects the whole colour.
bool Finite(const Color& c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

}  // namespace

void Light::OnEnable() {
  // Appending keeps the order of enabling, and the search keeps a light from being listed twice.
  if (std::find(Live().begin(), Live().end(), this) == Live().end()) Live().push_back(this);
}
void Light::OnDisable() { std::erase(Live(), this); }
// The engine's reset deletes objects without OnDisable.
Light::~Light() { OnDisable(); }

void Light::GetAllLights(std::vector<Light*>& out) { out.assign(Live().begin(), Live().end()); }
// This is the live list, which changes as lights are enabled or disabled; a loop that may do so
// needs the copy from GetAllLights.
const std::vector<Light*>& Light::allLights() { return Live(); }

bool RenderSettings::fog() { return S().fog; }
void RenderSettings::set_fog(bool on) { S().fog = on; }
Color RenderSettings::fogColor() { return S().fogColor; }
void RenderSettings::set_fogColor(const Color& c) {
  if (Finite(c)) S().fogColor = c;
}
FogMode RenderSettings::fogMode() { return S().fogMode; }
void RenderSettings::set_fogMode(FogMode m) {
  // An enum can hold a number cast from elsewhere, so values outside the three modes are ignored.
  if (m == FogMode::Linear || m == FogMode::Exponential || m == FogMode::ExponentialSquared) S().fogMode = m;
}
float RenderSettings::fogDensity() { return S().fogDensity; }
void RenderSettings::set_fogDensity(float d) {
  if (std::isfinite(d)) S().fogDensity = d;
}
float RenderSettings::fogStartDistance() { return S().fogStart; }
void RenderSettings::set_fogStartDistance(float d) {
  if (std::isfinite(d)) S().fogStart = d;
}
float RenderSettings::fogEndDistance() { return S().fogEnd; }
void RenderSettings::set_fogEndDistance(float d) {
  if (std::isfinite(d)) S().fogEnd = d;
}
Color RenderSettings::ambientLight() { return S().ambient; }
void RenderSettings::set_ambientLight(const Color& c) {
  if (Finite(c)) S().ambient = c;
}
// Assigns a fresh Settings, so a new field with an initialiser is covered without a change here.
void RenderSettings::Reset() { S() = Settings{}; }

namespace {
// Settings go after the objects (a lower rank runs later).
[[maybe_unused]] const ResetRegistration kReset{"engine::RenderSettings", reset_rank::kEngine + 3,
                                                [] { RenderSettings::Reset(); }};
}  // namespace

}  // namespace engine
