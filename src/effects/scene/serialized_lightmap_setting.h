#pragma once
// A scene's lightmaps as its author baked them (far and near textures per
// lightmap index, the lightmap mode, the objects they were baked for). The
// scene brings its own lightmaps; this record is kept with it and applies
// nothing at run time.
#include <string>
#include <vector>

#include "engine/objects/component.h"

namespace effects {

class SerializedLightmapSetting : public engine::Behaviour {
 public:
  std::vector<std::string> lightmapFar;   // texture names
  std::vector<std::string> lightmapNear;
  int mode = 0;
  std::vector<std::string> m_ModifyObjs;  // object paths
};

}  // namespace effects
