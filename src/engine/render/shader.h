#pragma once
// Global shader values and the conversion of projection matrices to the
// graphics device's conventions. Nothing is drawn here: the values are kept
// by name so that the client code that publishes them (the UI root's
// perspective matrix and character light) and the tests that read them meet
// in one store. Main thread only, like the rest of the engine.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace engine {

class Shader {
 public:
  // A number for a property name, the same for the process's whole life, so
  // that per-frame writes skip the name. Ids start at 1; 0 is never handed out.
  static int PropertyToID(std::string_view name);
  // The name behind an id ("" for a number PropertyToID never returned).
  static const std::string& PropertyName(int id);

  // Every shader that declares a property of this name reads the value.
  static void SetGlobalMatrix(std::string_view name, const Matrix4x4& value);
  static void SetGlobalFloatArray(std::string_view name, const std::vector<float>& values);
  static void SetGlobalFloat(std::string_view name, float value);
  static void SetGlobalVector(std::string_view name, const Vector4& value);

  // The value last set under the name: the identity matrix, an empty array,
  // 0 or the zero vector while none was set, as a shader would read them.
  static Matrix4x4 GetGlobalMatrix(std::string_view name);
  static std::vector<float> GetGlobalFloatArray(std::string_view name);
  static float GetGlobalFloat(std::string_view name);
  static Vector4 GetGlobalVector(std::string_view name);
  // Whether any global value of that name has been set.
  static bool HasGlobal(std::string_view name);

  // Global keywords (shader_keywords.cpp): every shader with a variant for
  // the keyword draws with it while it is on. Off until switched on.
  static void EnableKeyword(std::string_view keyword);
  static void DisableKeyword(std::string_view keyword);
  static bool IsKeywordEnabled(std::string_view keyword);

  // The highest shader level of detail any shader may use (the largest int
  // until set): sub-shaders above it are skipped, and effects that need a
  // level read it.
  static int globalMaximumLOD();
  static void set_globalMaximumLOD(int lod);

  // Forgets every global value (tests).
  static void ResetGlobalsForTests();
};

class GL {
 public:
  // The projection matrix as the graphics device expects it. Our headless
  // device keeps the OpenGL convention (clip depth -1..1, y up), so a matrix
  // for the screen comes back unchanged; one for drawing into a texture has
  // its y axis flipped, because texture rows run top-down on the device.
  static Matrix4x4 GetGPUProjectionMatrix(const Matrix4x4& projection, bool renderIntoTexture);

  // Immediate-mode drawing (engine/render/graphics.cpp), recorded in the render
  // log: Begin, then per vertex its texture coordinates and its position,
  // End. It draws into the active render target with the material pass last
  // set by Material::SetPass. LoadOrtho puts (0,0) at the lower left and
  // (1,1) at the upper right of the target until PopMatrix.
  static constexpr int LINES = 1;
  static constexpr int TRIANGLES = 4;
  static constexpr int QUADS = 7;
  static void PushMatrix();
  static void PopMatrix();
  static void LoadOrtho();
  static void Begin(int mode);
  static void MultiTexCoord2(int unit, float x, float y);
  static void TexCoord2(float x, float y) { MultiTexCoord2(0, x, y); }
  static void Vertex3(float x, float y, float z);
  static void End();

  // Whether back faces are drawn instead of front faces (reflection renders
  // flip the winding); recorded with each camera draw.
  static bool invertCulling();
  static void set_invertCulling(bool on);
};

}  // namespace engine
