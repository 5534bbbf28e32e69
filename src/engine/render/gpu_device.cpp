#include "engine/render/gpu_device.h"

#include <GLES3/gl3.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/debug.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/gpu_context.h"
#include "engine/render/gpu_shaders.h"

namespace engine::gpu {
namespace {

// False once the process is ending: the GL objects of surfaces destroyed
// after that are left to the driver.
bool& Alive() {
  static bool alive = true;
  return alive;
}

struct UiProgramGl {
  GLuint program = 0;
  GLint viewProjection = -1, main = -1, second = -1, program_ = -1, params = -1, shapeBelow = -1;
};
struct MeshProgramGl {
  GLuint program = 0;
  bool tried = false;  // linked, or failed to (Linked)
  GLint viewProjection = -1, model = -1, normalMatrix = -1, color = -1, texture = -1, reflection = -1,
        hasReflection = -1, lit = -1, lightDirection = -1, lightColor = -1, ambient = -1;
  GLint view = -1, fogMode = -1, fogColor = -1, fogParams = -1;
};
struct EffectProgramGl {
  GLuint program = 0;
  bool tried = false;  // linked, or failed to (Linked)
  GLint viewProjection = -1, texture = -1, color = -1;
};
struct ProjectorProgramGl {
  GLuint program = 0;
  bool tried = false;  // linked, or failed to (Linked)
  GLint viewProjection = -1, view = -1, model = -1, normalMatrix = -1, projector = -1, texture = -1, color = -1,
        mode = -1, params = -1, forward = -1, fogMode = -1, fogColor = -1, fogParams = -1;
};
struct CopyProgramGl {
  GLuint program = 0;
  bool tried = false;  // linked, or failed to (Linked)
  GLint source = -1;
};
struct BlurProgramGl {
  GLuint program = 0;
  bool tried = false;  // linked, or failed to (Linked)
  GLint source = -1, sourceSize = -1, targetSize = -1, origin = -1, pass = -1, value = -1;
};
struct FogProgramGl {
  GLuint program = 0;
  bool tried = false;  // linked, or failed to (Linked)
  GLint source = -1, depth = -1, hasDepth = -1, inverseProjection = -1, far = -1, rays = -1, color = -1,
        cameraWS = -1, heightParams = -1, distanceParams = -1, sceneFogParams = -1, sceneFogMode = -1;
};

struct Device {
  bool built = false;
  bool broken = false;
  UiProgramGl ui;
  // The mesh program, and its plain twin for draws without fog or
  // reflection; each again for runs drawn as instances.
  MeshProgramGl mesh, meshPlain, meshInstanced, meshPlainInstanced;
  EffectProgramGl effect;
  ProjectorProgramGl projector;
  CopyProgramGl copy, quadCopy, depthCopy;
  BlurProgramGl blur, blurSameSize;
  FogProgramGl fog;
  GLuint uiVao = 0, uiBuffer = 0;
  GLuint effectVao = 0, effectBuffer = 0;
  GLuint emptyVao = 0;
  GLuint quadVao = 0, quadBuffer = 0;
  GLuint fogVao = 0;  // the quad buffer with each vertex's z
  GLuint white = 0;
  GLuint samplers[2][2] = {};  // [linear][clamp]
  std::vector<float> quadScratch;
  std::vector<float> meshScratch;  // a mesh's vertices on their way up
  // The places of the instances of a run of draws (kPlaceFloats each), on
  // their way up into their buffer.
  GLuint instanceBuffer = 0;
  std::vector<float> placeScratch;
  std::vector<std::size_t> runEnds;  // of the draws being drawn, by a run's first draw
  std::uint64_t meshDrawCalls = 0;  // given so far (MeshDrawCalls)
};

Device& D() {
  static Device d;
  return d;
}

// A source given in pieces, compiled as their concatenation.
GLuint Compile(GLenum kind, std::initializer_list<const char*> source, std::string& error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, static_cast<GLsizei>(source.size()), source.begin(), nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(std::initializer_list<const char*> vertex, std::initializer_list<const char*> fragment,
            const char* what) {
  std::string error;
  GLuint v = Compile(GL_VERTEX_SHADER, vertex, error);
  GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fragment, error) : 0;
  if (!v || !f) {
    Debug::LogError(std::string("[Render] the ") + what + " shader does not compile: " + error);
    if (v) glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    Debug::LogError(std::string("[Render] the ") + what + " shader does not link: " + log);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

GLuint Link(const char* vertex, const char* fragment, const char* what) { return Link({vertex}, {fragment}, what); }

// Floats a vertex of the immediate quads: x, y, u, v, and the fog's z.
constexpr int QuadFloats(bool withZ) { return withZ ? 5 : 4; }

// A vertex array over the quad buffer, with the fog's z when asked for.
GLuint QuadArray(GLuint buffer, bool withZ) {
  const GLsizei stride = QuadFloats(withZ) * sizeof(float);
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
  if (withZ) {
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
  }
  return vao;
}

// Points the UI's vertex attributes at the buffer bound to GL_ARRAY_BUFFER.
void UiAttributes() {
  const GLsizei stride = sizeof(UiVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, r)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, u0)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, u1)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, shade)));
}

bool Build(Device& d) {
  if (d.built) return !d.broken;
  d.built = true;
  namespace sh = shaders;
  d.ui.program = Link(sh::kUiVertex, sh::kUiFragment, "UI");
  if (!d.ui.program) {
    d.broken = true;
    return false;
  }
  auto at = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  d.ui.viewProjection = at(d.ui.program, "uViewProjection");
  d.ui.main = at(d.ui.program, "uMain");
  d.ui.second = at(d.ui.program, "uSecond");
  d.ui.program_ = at(d.ui.program, "uProgram");
  d.ui.params = at(d.ui.program, "uParams");
  d.ui.shapeBelow = at(d.ui.program, "uShapeBelow");

  glGenVertexArrays(1, &d.uiVao);
  glGenBuffers(1, &d.uiBuffer);
  glBindVertexArray(d.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, d.uiBuffer);
  UiAttributes();

  glGenVertexArrays(1, &d.effectVao);
  glGenBuffers(1, &d.effectBuffer);
  glBindVertexArray(d.effectVao);
  glBindBuffer(GL_ARRAY_BUFFER, d.effectBuffer);
  const GLsizei effectStride = sizeof(EffectVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, effectStride, reinterpret_cast<const void*>(offsetof(EffectVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, effectStride,
                        reinterpret_cast<const void*>(offsetof(EffectVertex, r)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, effectStride, reinterpret_cast<const void*>(offsetof(EffectVertex, u)));
  glGenBuffers(1, &d.instanceBuffer);
  glGenVertexArrays(1, &d.emptyVao);
  glGenBuffers(1, &d.quadBuffer);
  d.quadVao = QuadArray(d.quadBuffer, false);
  d.fogVao = QuadArray(d.quadBuffer, true);
  glBindVertexArray(0);

  glGenTextures(1, &d.white);
  glBindTexture(GL_TEXTURE_2D, d.white);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  for (int linear = 0; linear < 2; ++linear)
    for (int clamp = 0; clamp < 2; ++clamp) {
      GLuint& s = d.samplers[linear][clamp];
      glGenSamplers(1, &s);
      const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
      const GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
      glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, filter);
      glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, filter);
      glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
      glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
    }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The engine's meshes wind their fronts clockwise on the picture.
  glFrontFace(GL_CW);
  // The process's end leaves the device objects to the driver.
  std::atexit([] { Alive() = false; });
  // The compiler's built-in functions (about 7 MiB in Mesa) are not needed
  // until another program is linked (Linked).
  glReleaseShaderCompiler();
  return true;
}

// The programs other than the UI's are linked the first time a draw needs
// one: the played demo draws with seven of the eleven, and each linked
// holds a few hundred KiB of the driver's. The compiler's tables go again
// after each link (they come back in about 4 ms, and would stay 7 MiB), and
// the heap's free pages go back to the system: the tables lay between the
// program's own allocations, where their room would stay resident. A
// program that does not build leaves the device broken, as at the start.
bool Linked(GLuint& program, bool& tried, std::initializer_list<const char*> vertex,
            std::initializer_list<const char*> fragment, const char* what) {
  if (tried) return program != 0;
  tried = true;
  program = Link(vertex, fragment, what);
  glReleaseShaderCompiler();
  malloc_trim(0);
  if (!program) D().broken = true;
  return program != 0;
}

GLint At(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

// The mesh programs by the index Bound keeps their values at: full, plain,
// and each again drawing instances.
const MeshProgramGl& MeshProgram(int which) {
  namespace sh = shaders;
  Device& d = D();
  MeshProgramGl& m = which == 0   ? d.mesh
                     : which == 1 ? d.meshPlain
                     : which == 2 ? d.meshInstanced
                                  : d.meshPlainInstanced;
  if (m.tried) return m;
  const char* place = which < 2 ? sh::kPlaceByDraw : sh::kPlaceByInstance;
  const bool plain = which % 2 == 1;
  static const char* const kWhat[4] = {"mesh", "plain mesh", "instanced mesh", "instanced plain mesh"};
  if (!Linked(m.program, m.tried, {sh::kVersion, place, plain ? sh::kMeshPlainVertex : sh::kMeshVertex},
              {plain ? sh::kMeshPlainFragment : sh::kMeshFragment}, kWhat[which]))
    return m;
  // The plain programs lack the fog's and the reflection's, the instanced
  // ones the model's and the normals' (-1: setting them does nothing).
  m.viewProjection = At(m.program, "uViewProjection");
  m.model = At(m.program, "uModel");
  m.normalMatrix = At(m.program, "uNormalMatrix");
  m.color = At(m.program, "uColor");
  m.texture = At(m.program, "uTexture");
  m.reflection = At(m.program, "uReflection");
  m.hasReflection = At(m.program, "uHasReflection");
  m.lit = At(m.program, "uLit");
  m.lightDirection = At(m.program, "uLightDirection");
  m.lightColor = At(m.program, "uLightColor");
  m.ambient = At(m.program, "uAmbient");
  m.view = At(m.program, "uView");
  m.fogMode = At(m.program, "uFogMode");
  m.fogColor = At(m.program, "uFogColor");
  m.fogParams = At(m.program, "uFogParams");
  return m;
}

const EffectProgramGl& EffectProgram() {
  EffectProgramGl& e = D().effect;
  if (!e.tried && Linked(e.program, e.tried, {shaders::kEffectVertex}, {shaders::kEffectFragment}, "effect")) {
    e.viewProjection = At(e.program, "uViewProjection");
    e.texture = At(e.program, "uTexture");
    e.color = At(e.program, "uColor");
  }
  return e;
}

const ProjectorProgramGl& ProjectorProgram() {
  ProjectorProgramGl& p = D().projector;
  if (!p.tried &&
      Linked(p.program, p.tried, {shaders::kProjectorVertex}, {shaders::kProjectorFragment}, "projector")) {
    p.viewProjection = At(p.program, "uViewProjection");
    p.view = At(p.program, "uView");
    p.model = At(p.program, "uModel");
    p.normalMatrix = At(p.program, "uNormalMatrix");
    p.projector = At(p.program, "uProjector");
    p.texture = At(p.program, "uTexture");
    p.color = At(p.program, "uColor");
    p.mode = At(p.program, "uMode");
    p.params = At(p.program, "uParams");
    p.forward = At(p.program, "uProjectorForward");
    p.fogMode = At(p.program, "uFogMode");
    p.fogColor = At(p.program, "uFogColor");
    p.fogParams = At(p.program, "uFogParams");
  }
  return p;
}

// The whole-target copy, or the quads' copy.
const CopyProgramGl& CopyProgram(bool quads) {
  CopyProgramGl& c = quads ? D().quadCopy : D().copy;
  if (!c.tried && Linked(c.program, c.tried, {quads ? shaders::kQuadVertex : shaders::kFullVertex},
                         {shaders::kCopyFragment}, quads ? "quad" : "copy"))
    c.source = At(c.program, "uSource");
  return c;
}

// A 16-bit depth written into the bound target's depth (CopyDepth).
const CopyProgramGl& DepthCopyProgram() {
  CopyProgramGl& c = D().depthCopy;
  if (!c.tried && Linked(c.program, c.tried, {shaders::kFullVertex}, {shaders::kDepthCopyFragment}, "depth copy"))
    c.source = At(c.program, "uSource");
  return c;
}

// The blur of a source of the target's size takes its taps where they are;
// of another size, through the mapping from the target's pixels to the
// source's (the device would pay for the mapping on every pass otherwise).
const BlurProgramGl& BlurProgram(bool sameSize) {
  BlurProgramGl& b = sameSize ? D().blurSameSize : D().blur;
  if (!b.tried && Linked(b.program, b.tried, {shaders::kFullVertex},
                         {shaders::kVersion, sameSize ? shaders::kRapidBlurSameSize : "", shaders::kRapidBlurFragment},
                         sameSize ? "blur" : "resampling blur")) {
    b.source = At(b.program, "uSource");
    b.sourceSize = At(b.program, "uSourceSize");
    b.targetSize = At(b.program, "uTargetSize");
    b.origin = At(b.program, "uOrigin");
    b.pass = At(b.program, "uPass");
    b.value = At(b.program, "uValue");
  }
  return b;
}

const FogProgramGl& FogProgram() {
  FogProgramGl& f = D().fog;
  if (!f.tried && Linked(f.program, f.tried, {shaders::kUnderWaterFogVertex}, {shaders::kUnderWaterFogFragment},
                         "underwater fog")) {
    f.source = At(f.program, "uSource");
    f.depth = At(f.program, "uDepth");
    f.hasDepth = At(f.program, "uHasDepth");
    f.inverseProjection = At(f.program, "uInverseProjection");
    f.far = At(f.program, "uFar");
    f.rays = At(f.program, "uRays");
    f.color = At(f.program, "uColor");
    f.cameraWS = At(f.program, "uCameraWS");
    f.heightParams = At(f.program, "uHeightParams");
    f.distanceParams = At(f.program, "uDistanceParams");
    f.sceneFogParams = At(f.program, "uSceneFogParams");
    f.sceneFogMode = At(f.program, "uSceneFogMode");
  }
  return f;
}

// ---- surfaces ----------------------------------------------------------------

DeviceMemory& Held() {
  static DeviceMemory m;
  return m;
}
std::int64_t PixelsOf(const Surface& s) {
  return static_cast<std::int64_t>(std::max(s.width, 1)) * std::max(s.height, 1);
}
// What a surface's colour texture takes, by its kind.
std::int64_t& ColourBytes(const Surface& s) {
  DeviceMemory& m = Held();
  return s.kind == Surface::Kind::Target ? m.targets : s.kind == Surface::Kind::Pixels ? m.pictures : m.atlas;
}
std::int64_t ColourSize(const Surface& s) { return PixelsOf(s) * (s.kind == Surface::Kind::Atlas ? 1 : 4); }

void NewTexture(GLuint& t) {
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

}  // namespace

int MaxTargetSide() {
  static int side = 0;
  if (side == 0 && Ready()) {
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    side = std::max(1, std::min({texture, renderbuffer, viewport[0], viewport[1]}));
  }
  return side;
}

bool TargetFits(Surface& s) {
  if (s.kind != Surface::Kind::Target) return true;
  const int most = MaxTargetSide();
  if (s.width <= most && s.height <= most) return true;
  if (!s.refused) {
    s.refused = true;
    // Worded as the device's own refusal of a target it cannot make.
    Debug::LogError("[Render] the framebuffer of '" + s.name + "' (" + std::to_string(s.width) + "x" +
                    std::to_string(s.height) + ") is incomplete: the device draws into at most " +
                    std::to_string(most) + " pixels a side, so nothing is drawn into it or read from it");
  }
  return false;
}

namespace {

// The framebuffer of a target, made (and cleared to transparent black) on
// its first use, with a colour texture alone: depth and stencil come with
// the first pass that tests or writes them (EnsureDepth). A target larger
// than the device takes gets none (TargetFits).
void EnsureTarget(Surface& s) {
  if (s.framebuffer || !TargetFits(s)) return;
  const int w = std::max(s.width, 1), h = std::max(s.height, 1);
  NewTexture(s.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  ColourBytes(s) += ColourSize(s);
  glGenFramebuffers(1, &s.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.texture, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Debug::LogError("[Render] the framebuffer of '" + s.name + "' (" + std::to_string(w) + "x" + std::to_string(h) +
                    ") is incomplete");
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

// The bytes a pixel of a target's depth texture takes.
std::int64_t DepthBytes(const Surface& s) { return s.stencil ? 4 : 2; }

void ResetState();

// Writes the 16-bit depth `from` into the depth of the bound target, pixel
// for pixel; the colour is left as it is.
void CopyDepth(const Surface& s, GLuint from) {
  const CopyProgramGl& p = DepthCopyProgram();
  if (!p.program) return;
  glViewport(0, 0, std::max(s.width, 1), std::max(s.height, 1));
  ResetState();
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glBindVertexArray(D().emptyVao);
  glUseProgram(p.program);
  glUniform1i(p.source, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, from);
  glBindSampler(0, 0);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_DEPTH_TEST);
}

// A target's depth (and its stencil when `stencil`), made on the first need
// and cleared (depth 1, stencil 0): what every clear leaves and no draw
// without them changes, so a target that never had them reads as if it
// always had. A target that asked for 16 bits of depth gets those while no
// pass needs the stencil; the first that does gives it 24 bits and a
// stencil, with the depth drawn so far. They are a texture, so that a pass
// may read the depth a camera drew. Leaves the target's framebuffer bound.
void EnsureDepth(Surface& s, bool stencil) {
  EnsureTarget(s);
  if (!s.framebuffer) return;
  glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
  if (s.depthStencil && (s.stencil || !stencil)) return;
  const int w = std::max(s.width, 1), h = std::max(s.height, 1);
  const GLuint drawn = s.depthStencil;  // 16 bits, when the stencil comes to a target that has depth
  const bool sixteen = s.depth16 && !stencil;
  NewTexture(s.depthStencil);
  if (sixteen)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, w, h, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
  s.stencil = !sixteen;
  Held().depth += PixelsOf(s) * DepthBytes(s);
  // Attached at the depth-and-stencil point, the new texture takes the
  // place of the 16-bit one at the depth point as well.
  glFramebufferTexture2D(GL_FRAMEBUFFER, sixteen ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                         s.depthStencil, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Debug::LogError("[Render] the framebuffer of '" + s.name + "' (" + std::to_string(w) + "x" + std::to_string(h) +
                    ") with depth is incomplete");
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearDepthf(1.0f);
  glClearStencil(0);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (drawn) {
    CopyDepth(s, drawn);
    glDeleteTextures(1, &drawn);
    Held().depth -= PixelsOf(s) * 2;
  }
}

// What of depth and stencil a pass tests or writes anywhere. The stencil is
// looked for only when `askStencil` (a target whose 16-bit depth would give
// way to it): otherwise the walk stops at the first draw that uses depth.
struct DepthNeeds {
  bool depth = false, stencil = false;
};
DepthNeeds PassNeeds(const Command& c, bool askStencil) {
  DepthNeeds n;
  // True once nothing more is to be learnt.
  auto add = [&n, askStencil](const DrawState& s) {
    n.depth = n.depth || s.depthTest || s.depthWrite || s.stencilComp != 0;
    n.stencil = n.stencil || s.stencilComp != 0;
    return n.depth && (n.stencil || !askStencil);
  };
  for (const MeshDraw& m : c.opaque)
    if (add(m.state)) return n;
  for (const MeshDraw& m : c.transparent)
    if (add(m.state)) return n;
  for (const ProjectedDraw& p : c.projected)
    if (add(p.state)) return n;
  for (const UiGeometryRef& g : c.canvases)
    for (const UiBatch& b : g->batches)
      if (add(b.state)) return n;
  for (const UiBatch& b : c.batches)
    if (add(b.state)) return n;
  return n;
}

// An atlas page's texture, made whole on its first use and then given only
// the boxes the atlas changed since.
void UploadAtlasPage(Surface& s) {
  GlyphAtlas* atlas = s.atlas;
  if (!atlas || s.page >= atlas->pageCount()) return;
  const auto version = static_cast<std::int64_t>(atlas->version(s.page));
  if (s.texture && s.uploaded == version) return;
  const int size = GlyphAtlas::kPageSize;
  const std::uint8_t* data = atlas->coverage(s.page).data();
  std::int64_t pixels = 0;
  if (!s.texture || atlas->changedWhole(s.page)) {
    if (!s.texture) {
      NewTexture(s.texture);
      Held().atlas += static_cast<std::int64_t>(size) * size;
    }
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, data);
    pixels = static_cast<std::int64_t>(size) * size;
  } else {
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, size);
    for (const PixelBox& b : atlas->changedBoxes(s.page)) {
      glPixelStorei(GL_UNPACK_SKIP_PIXELS, b.x0);
      glPixelStorei(GL_UNPACK_SKIP_ROWS, b.y0);
      glTexSubImage2D(GL_TEXTURE_2D, 0, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0, GL_RED, GL_UNSIGNED_BYTE, data);
      pixels += static_cast<std::int64_t>(b.x1 - b.x0) * (b.y1 - b.y0);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  }
  s.width = s.height = size;
  s.uploaded = version;
  atlas->Uploaded(s.page, pixels);
}

// The texture of a surface, its pixels uploaded when they are not yet.
GLuint TextureOf(Surface& s) {
  switch (s.kind) {
    case Surface::Kind::Target:
      EnsureTarget(s);
      return s.texture;
    case Surface::Kind::Pixels:
      if (s.uploaded < 0) {
        if (!s.texture) {
          NewTexture(s.texture);
          ColourBytes(s) += ColourSize(s);
        }
        glBindTexture(GL_TEXTURE_2D, s.texture);
        // An RGB picture samples with alpha 1, as its texture reads.
        const bool rgb = s.channels == 3;
        const std::size_t want = static_cast<std::size_t>(PixelsOf(s)) * static_cast<std::size_t>(rgb ? 3 : 4);
        const bool whole = s.pixels && s.pixels->size() == want && want > 0;
        glTexImage2D(GL_TEXTURE_2D, 0, rgb ? GL_RGB8 : GL_RGBA8, std::max(s.width, 1), std::max(s.height, 1), 0,
                     rgb ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, whole ? s.pixels->data() : nullptr);
        s.uploaded = 1;
        // The device holds them now (the texture keeps its own).
        s.pixels.reset();
      }
      return s.texture;
    case Surface::Kind::Atlas:
      UploadAtlasPage(s);
      return s.texture;
  }
  return 0;
}

void Bind(int unit, const Sampling& sampling) {
  Device& d = D();
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, sampling.surface ? TextureOf(*sampling.surface) : d.white);
  glBindSampler(static_cast<GLuint>(unit), d.samplers[sampling.linear ? 1 : 0][sampling.clamp ? 1 : 0]);
}

void BindTarget(Surface& s) {
  EnsureTarget(s);
  glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
}

// ---- state ---------------------------------------------------------------------

GLenum CompareOf(int code) {
  static const GLenum kFuncs[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return code >= 0 && code <= 8 ? kFuncs[code] : GL_ALWAYS;
}

GLenum StencilOpOf(int code) {
  static const GLenum kOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return code >= 0 && code <= 7 ? kOps[code] : GL_KEEP;
}

void ApplyCull(std::uint8_t cull) {
  if (cull == 0) {
    glDisable(GL_CULL_FACE);
    return;
  }
  glEnable(GL_CULL_FACE);
  glCullFace(cull == 2 ? GL_FRONT : GL_BACK);
}

void Apply(const DrawState& s, const PixelBox& viewport) {
  const PixelBox box = s.scissor ? s.scissorBox.Intersect(viewport) : viewport;
  glEnable(GL_SCISSOR_TEST);
  glScissor(box.x0, box.y0, std::max(box.x1 - box.x0, 0), std::max(box.y1 - box.y0, 0));
  if (s.stencilComp == 0) {
    glDisable(GL_STENCIL_TEST);
  } else {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(CompareOf(s.stencilComp), s.stencilRef, s.stencilReadMask);
    const GLenum op = StencilOpOf(s.stencilOp);
    glStencilOp(GL_KEEP, GL_KEEP, op);
    glStencilMask(s.stencilWriteMask);
  }
  glColorMask((s.colorMask & 8) != 0, (s.colorMask & 4) != 0, (s.colorMask & 2) != 0, (s.colorMask & 1) != 0);
  if (s.depthTest || s.depthWrite) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(s.depthTest ? GL_LEQUAL : GL_ALWAYS);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
  if (s.blend) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  ApplyCull(s.cull);
}

void ResetState() {
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
}

// What a run of draws (a pass's opaque or transparent draws, its projected
// pictures) has bound and set so far, so that each draw changes only what
// differs from the draw before it. A run starts knowing nothing (what ran
// before it binds and sets as it likes) and leaves behind what it set; what
// runs after it sets all it needs (Apply, its program, its arrays).
struct Bound {
  GLuint program = 0, vertexArray = 0;
  bool programKnown = false, vertexArrayKnown = false;
  // Textures and samplers by unit, and the active unit (-1: not known).
  GLuint texture[2] = {}, sampler[2] = {};
  bool textureKnown[2] = {};
  int unit = -1;
  // Fixed-function state: known once the first draw set it all.
  bool fixed = false;
  PixelBox scissor;
  bool stencil = false, depth = false, depthWrite = false, blend = false, cullOn = false;
  std::uint8_t colorMask = 15;
  // Set only while on: known from the first time they were set.
  bool stencilKnown = false, depthFuncKnown = false, blendFuncKnown = false, cullFaceKnown = false;
  GLenum stencilFunc = 0, stencilOp = 0, depthFunc = 0, cullFace = 0;
  GLint stencilRef = 0;
  GLuint stencilReadMask = 0, stencilWriteMask = 0;
  bool additive = false;
  // Whether the pass's values are on each mesh program (full, plain, and
  // each again drawing instances) and the effect program, and their
  // per-draw uniforms as last set (programs keep their uniforms while
  // others draw).
  struct MeshUniforms {
    bool pass = false, known = false;
    Color color{0.0f};
    bool lit = false, reflection = false, fog = false;
  } mesh[4];
  bool effectPass = false, effectKnown = false;
  Color effectColor{0.0f};
};

void UseTracked(Bound& b, GLuint program) {
  if (b.programKnown && b.program == program) return;
  glUseProgram(program);
  b.program = program;
  b.programKnown = true;
}

void BindArrayTracked(Bound& b, GLuint vertexArray) {
  if (b.vertexArrayKnown && b.vertexArray == vertexArray) return;
  glBindVertexArray(vertexArray);
  b.vertexArray = vertexArray;
  b.vertexArrayKnown = true;
}

// As Bind; the surface's texture is on the device already (Prepare).
void BindTracked(Bound& b, int unit, const Sampling& sampling) {
  Device& d = D();
  const GLuint texture = sampling.surface ? TextureOf(*sampling.surface) : d.white;
  const GLuint sampler = d.samplers[sampling.linear ? 1 : 0][sampling.clamp ? 1 : 0];
  if (b.textureKnown[unit] && b.texture[unit] == texture && b.sampler[unit] == sampler) return;
  if (b.unit != unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    b.unit = unit;
  }
  if (!b.textureKnown[unit] || b.texture[unit] != texture) glBindTexture(GL_TEXTURE_2D, texture);
  if (!b.textureKnown[unit] || b.sampler[unit] != sampler) glBindSampler(static_cast<GLuint>(unit), sampler);
  b.texture[unit] = texture;
  b.sampler[unit] = sampler;
  b.textureKnown[unit] = true;
}

// As Apply, with a blend that adds for `additive`, changing only what differs.
void ApplyTracked(Bound& b, const DrawState& s, const PixelBox& viewport, bool additive) {
  const bool all = !b.fixed;
  const PixelBox box = s.scissor ? s.scissorBox.Intersect(viewport) : viewport;
  if (all) glEnable(GL_SCISSOR_TEST);
  if (all || !(box == b.scissor))
    glScissor(box.x0, box.y0, std::max(box.x1 - box.x0, 0), std::max(box.y1 - box.y0, 0));
  b.scissor = box;
  const bool stencil = s.stencilComp != 0;
  if (all || stencil != b.stencil) stencil ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
  b.stencil = stencil;
  if (stencil) {
    const GLenum func = CompareOf(s.stencilComp), op = StencilOpOf(s.stencilOp);
    if (!b.stencilKnown || func != b.stencilFunc || s.stencilRef != b.stencilRef ||
        s.stencilReadMask != b.stencilReadMask)
      glStencilFunc(func, s.stencilRef, s.stencilReadMask);
    if (!b.stencilKnown || op != b.stencilOp) glStencilOp(GL_KEEP, GL_KEEP, op);
    if (!b.stencilKnown || s.stencilWriteMask != b.stencilWriteMask) glStencilMask(s.stencilWriteMask);
    b.stencilFunc = func;
    b.stencilOp = op;
    b.stencilRef = s.stencilRef;
    b.stencilReadMask = s.stencilReadMask;
    b.stencilWriteMask = s.stencilWriteMask;
    b.stencilKnown = true;
  }
  if (all || s.colorMask != b.colorMask)
    glColorMask((s.colorMask & 8) != 0, (s.colorMask & 4) != 0, (s.colorMask & 2) != 0, (s.colorMask & 1) != 0);
  b.colorMask = s.colorMask;
  const bool depth = s.depthTest || s.depthWrite;
  if (all || depth != b.depth) depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
  b.depth = depth;
  if (depth) {
    const GLenum func = s.depthTest ? GL_LEQUAL : GL_ALWAYS;
    if (!b.depthFuncKnown || func != b.depthFunc) glDepthFunc(func);
    b.depthFunc = func;
    b.depthFuncKnown = true;
  }
  if (all || s.depthWrite != b.depthWrite) glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
  b.depthWrite = s.depthWrite;
  if (all || s.blend != b.blend) s.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
  b.blend = s.blend;
  if (s.blend) {
    // Blending by adding keeps the target's alpha.
    if (!b.blendFuncKnown || additive != b.additive) {
      if (additive)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    b.additive = additive;
    b.blendFuncKnown = true;
  }
  const bool cull = s.cull != 0;
  if (all || cull != b.cullOn) cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
  b.cullOn = cull;
  if (cull) {
    const GLenum face = s.cull == 2 ? GL_FRONT : GL_BACK;
    if (!b.cullFaceKnown || face != b.cullFace) glCullFace(face);
    b.cullFace = face;
    b.cullFaceKnown = true;
  }
  b.fixed = true;
}

// ---- commands ----------------------------------------------------------------

// A mesh's vertex attributes in its vertex buffer (bound): position, normal
// and uv, eight floats a vertex.
void PointAtVertices() {
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<const void*>(6 * sizeof(float)));
}

// The mesh's buffers and its vertex array over them, made on its first
// draw; a snapshot refilled since is uploaded into them again.
void EnsureMesh(MeshData& m) {
  if (m.vertexArray && !m.edited) return;
  m.edited = false;
  const std::size_t n = m.positions.size();
  std::vector<float>& data = D().meshScratch;
  data.assign(n * 8, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    float* v = &data[i * 8];
    v[0] = m.positions[i].x;
    v[1] = m.positions[i].y;
    v[2] = m.positions[i].z;
    if (i < m.normals.size()) {
      v[3] = m.normals[i].x;
      v[4] = m.normals[i].y;
      v[5] = m.normals[i].z;
    }
    if (i < m.uvs.size()) {
      v[6] = m.uvs[i].x;
      v[7] = m.uvs[i].y;
    }
  }
  if (m.vertexArray) {
    glBindVertexArray(m.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
                 m.indices.data(), GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    return;
  }
  glGenVertexArrays(1, &m.vertexArray);
  glBindVertexArray(m.vertexArray);
  glGenBuffers(1, &m.vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  PointAtVertices();
  glGenBuffers(1, &m.indexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
               m.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
}

// Everything a command reads made and uploaded before its target is bound:
// making a target's framebuffer binds it, and uploading a picture binds it
// to the active unit, neither of which may happen between its draws.
void Prepare(const Command& c) {
  c.ForEachSource([](const SurfaceRef& s) { TextureOf(*s); });
  for (const std::vector<MeshDraw>* draws : {&c.opaque, &c.transparent})
    for (const MeshDraw& m : *draws)
      if (m.mesh && !m.mesh->indices.empty()) EnsureMesh(*m.mesh);
  for (const ProjectedDraw& p : c.projected)
    if (p.mesh && !p.mesh->indices.empty()) EnsureMesh(*p.mesh);
}

// The pass's values on a mesh program (MeshProgram's index), once a run.
void UseMeshProgram(const Command& c, Bound& b, int which) {
  const MeshProgramGl& p = MeshProgram(which);
  UseTracked(b, p.program);
  if (b.mesh[which].pass) return;
  b.mesh[which].pass = true;
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(c.viewProjection));
  glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(c.view));
  const Vector3 dir = glm::length(c.light.direction) > 0.0f ? glm::normalize(c.light.direction) : Vector3(0, 0, 1);
  glUniform3f(p.lightDirection, dir.x, dir.y, dir.z);
  const Color lc = c.light.on ? c.light.color : Color(0.0f);
  glUniform4f(p.lightColor, lc.r, lc.g, lc.b, lc.a);
  glUniform4f(p.ambient, c.ambient.r, c.ambient.g, c.ambient.b, c.ambient.a);
  glUniform4f(p.fogColor, c.sceneFog.color.r, c.sceneFog.color.g, c.sceneFog.color.b, c.sceneFog.color.a);
  glUniform3f(p.fogParams, c.sceneFog.density, c.sceneFog.start, c.sceneFog.end);
  glUniform1i(p.texture, 0);
  glUniform1i(p.reflection, 1);
}

void UseEffectProgram(const Command& c, Bound& b) {
  const EffectProgramGl& e = EffectProgram();
  UseTracked(b, e.program);
  if (b.effectPass) return;
  b.effectPass = true;
  glUniformMatrix4fv(e.viewProjection, 1, GL_FALSE, glm::value_ptr(c.viewProjection));
  glUniform1i(e.texture, 0);
}

// An instance's place as its attributes take it: the model matrix's four
// columns, then the normal matrix's three.
constexpr int kPlaceFloats = 16 + 9;
// Draws from this many on in a run go to the device as instances of one
// draw: fewer cost more in the change of program than the draws they spare.
constexpr std::size_t kInstancedRun = 4;

bool Drawable(const MeshDraw& m) { return m.mesh && !m.mesh->indices.empty() && m.mesh->vertexArray; }

// Whether two mesh draws differ in nothing but their place (and what only
// the recording reads): drawn as two instances of one draw, they give the
// pixels of the two draws in their order.
bool OnlyPlaceDiffers(const MeshDraw& a, const MeshDraw& b) {
  return a.mesh == b.mesh && a.color == b.color && a.texture == b.texture && a.reflection == b.reflection &&
         a.lit == b.lit && a.fog == b.fog && a.additive == b.additive && a.state == b.state;
}

// Where the run of draws that starts at `first` ends: the draws after it
// that differ from it only in their place.
std::size_t RunEnd(std::span<const MeshDraw> draws, std::size_t first) {
  std::size_t end = first + 1;
  if (!Drawable(draws[first])) return end;
  while (end < draws.size() && Drawable(draws[end]) && OnlyPlaceDiffers(draws[first], draws[end])) ++end;
  return end;
}

// The places of the draws of every run drawn as instances, in order, go up
// into the instance buffer at once, before the first draw. The draws are
// walked as DrawMeshes walks them (a run drawn as instances at once, any
// other draw alone), and the end of the run each draw starts is kept at
// its index for DrawMeshes.
void UploadPlaces(std::span<const MeshDraw> draws) {
  Device& d = D();
  std::vector<float>& places = d.placeScratch;
  places.clear();
  d.runEnds.resize(draws.size());
  for (std::size_t i = 0; i < draws.size();) {
    const std::size_t end = RunEnd(draws, i);
    d.runEnds[i] = end;
    if (end - i < kInstancedRun) {
      ++i;
      continue;
    }
    for (; i < end; ++i) {
      const MeshDraw& m = draws[i];
      const float* model = glm::value_ptr(m.model);
      const float* normal = glm::value_ptr(m.normal);
      places.insert(places.end(), model, model + 16);
      places.insert(places.end(), normal, normal + 9);
    }
  }
  if (places.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, d.instanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(places.size() * sizeof(float)), places.data(),
               GL_STREAM_DRAW);
}

// The mesh's vertex array for drawing instances, its places read from the
// instance buffer from the `first` instance's on.
GLuint InstancedArray(MeshData& m, std::size_t first) {
  if (!m.instancedArray) {
    glGenVertexArrays(1, &m.instancedArray);
    glBindVertexArray(m.instancedArray);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
    PointAtVertices();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
    for (GLuint at = 3; at < 10; ++at) {
      glEnableVertexAttribArray(at);
      glVertexAttribDivisor(at, 1);
    }
  } else {
    glBindVertexArray(m.instancedArray);
  }
  glBindBuffer(GL_ARRAY_BUFFER, D().instanceBuffer);
  const GLsizei stride = kPlaceFloats * sizeof(float);
  const std::size_t base = first * kPlaceFloats * sizeof(float);
  // The model's columns at 3..6, the normal matrix's at 7..9.
  for (GLuint column = 0; column < 4; ++column)
    glVertexAttribPointer(3 + column, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + column * 4 * sizeof(float)));
  for (GLuint column = 0; column < 3; ++column)
    glVertexAttribPointer(7 + column, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + (16 + column * 3) * sizeof(float)));
  return m.instancedArray;
}

void DrawMeshes(const Command& c, std::span<const MeshDraw> draws) {
  if (draws.empty()) return;
  Device& d = D();
  UploadPlaces(draws);
  Bound b;
  const int effectVertices = static_cast<int>(c.effects.size());
  std::size_t instances = 0;  // the places uploaded before this run's
  for (std::size_t i = 0; i < draws.size();) {
    const MeshDraw& m = draws[i];
    if (!m.mesh) {
      ++i;
      // An effect's triangles.
      if (m.count <= 0 || m.first < 0 || m.first + m.count > effectVertices) continue;
      UseEffectProgram(c, b);
      BindArrayTracked(b, d.effectVao);
      ApplyTracked(b, m.state, c.viewport, m.additive);
      if (!b.effectKnown || m.color != b.effectColor)
        glUniform4f(EffectProgram().color, m.color.r, m.color.g, m.color.b, m.color.a);
      b.effectColor = m.color;
      b.effectKnown = true;
      BindTracked(b, 0, m.texture);
      glDrawArrays(GL_TRIANGLES, m.first, m.count);
      continue;
    }
    const std::size_t end = d.runEnds[i];
    const bool instanced = end - i >= kInstancedRun;
    if (!Drawable(m)) {
      i = end;
      continue;
    }
    const bool reflection = m.reflection.surface != nullptr;
    const bool fog = m.fog && c.sceneFog.mode != 0;
    const int which = (reflection || fog ? 0 : 1) + (instanced ? 2 : 0);
    const MeshProgramGl& p = MeshProgram(which);
    UseMeshProgram(c, b, which);
    if (instanced) {
      // The array's attribute pointers move to the run's places whether or not it was bound.
      b.vertexArray = InstancedArray(*m.mesh, instances);
      b.vertexArrayKnown = true;
    } else {
      BindArrayTracked(b, m.mesh->vertexArray);
    }
    ApplyTracked(b, m.state, c.viewport, m.additive);
    if (!instanced) {
      glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(m.model));
      if (m.lit) glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, glm::value_ptr(m.normal));
    }
    Bound::MeshUniforms& u = b.mesh[which];
    if (!u.known || m.color != u.color) glUniform4f(p.color, m.color.r, m.color.g, m.color.b, m.color.a);
    if (!u.known || m.lit != u.lit) glUniform1i(p.lit, m.lit ? 1 : 0);
    if (!u.known || reflection != u.reflection) glUniform1i(p.hasReflection, reflection ? 1 : 0);
    if (!u.known || fog != u.fog) glUniform1i(p.fogMode, fog ? c.sceneFog.mode : 0);
    u.color = m.color;
    u.lit = m.lit;
    u.reflection = reflection;
    u.fog = fog;
    u.known = true;
    BindTracked(b, 0, m.texture);
    if (reflection) BindTracked(b, 1, m.reflection);
    const auto count = static_cast<GLsizei>(m.mesh->indices.size());
    ++d.meshDrawCalls;
    if (instanced) {
      glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(end - i));
      instances += end - i;
      i = end;
    } else {
      glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
      ++i;
    }
  }
}

// The projectors' pictures over their receivers, nudged towards the camera
// so that they win the depth test against the surface they lie on.
void DrawProjected(const Command& c) {
  if (c.projected.empty()) return;
  Device& d = D();
  const ProjectorProgramGl& p = ProjectorProgram();
  Bound b;
  UseTracked(b, p.program);
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(c.viewProjection));
  glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(c.view));
  glUniform4f(p.fogColor, c.sceneFog.color.r, c.sceneFog.color.g, c.sceneFog.color.b, c.sceneFog.color.a);
  glUniform3f(p.fogParams, c.sceneFog.density, c.sceneFog.start, c.sceneFog.end);
  glUniform1i(p.texture, 0);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -1.0f);
  for (const ProjectedDraw& r : c.projected) {
    if (!r.mesh || r.mesh->indices.empty() || !r.mesh->vertexArray) continue;
    BindArrayTracked(b, r.mesh->vertexArray);
    ApplyTracked(b, r.state, c.viewport, false);
    glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(r.model));
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(r.model)));
    glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, glm::value_ptr(normal));
    glUniformMatrix4fv(p.projector, 1, GL_FALSE, glm::value_ptr(r.projector));
    const Vector3 forward = glm::length(r.forward) > 0.0f ? glm::normalize(r.forward) : Vector3(0, 0, 1);
    glUniform3f(p.forward, forward.x, forward.y, forward.z);
    glUniform1i(p.mode, r.shadow ? 1 : 0);
    glUniform4f(p.color, r.color.r, r.color.g, r.color.b, r.color.a);
    glUniform4f(p.params, r.params.x, r.params.y, r.params.z, r.params.w);
    glUniform1i(p.fogMode, r.fog ? c.sceneFog.mode : 0);
    BindTracked(b, 0, r.texture);
    ++d.meshDrawCalls;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.mesh->indices.size()), GL_UNSIGNED_INT, nullptr);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// The pass's effect vertices go up once, before its draws.
void UploadEffects(const Command& c) {
  if (c.effects.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, D().effectBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.effects.size() * sizeof(EffectVertex)), c.effects.data(),
               GL_STREAM_DRAW);
}

// The geometry's buffers, given the vertices edited since they last took
// them (all of them when they have no room for them yet) and the indices
// when they changed.
void UploadUi(UiGeometry& g) {
  const int n = static_cast<int>(g.vertices.size());
  if (!g.buffer) {
    glGenVertexArrays(1, &g.vertexArray);
    glGenBuffers(1, &g.buffer);
    glGenBuffers(1, &g.indexBuffer);
    glBindVertexArray(g.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, g.buffer);
    UiAttributes();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indexBuffer);
  } else {
    glBindVertexArray(g.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, g.buffer);
  }
  // Room to grow into, so that a canvas whose texts lengthen does not take
  // new buffers every frame.
  auto roomFor = [](int count) { return std::max(count + count / 2, 64); };
  if (n > g.room) {
    g.room = roomFor(n);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.room) * static_cast<GLsizeiptr>(sizeof(UiVertex)), nullptr,
                 GL_DYNAMIC_DRAW);
    g.editedFirst = 0;
    g.editedEnd = n;
  }
  const int first = std::clamp(g.editedFirst, 0, n), end = std::clamp(g.editedEnd, 0, n);
  if (first < end)
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first) * static_cast<GLintptr>(sizeof(UiVertex)),
                    static_cast<GLsizeiptr>(end - first) * static_cast<GLsizeiptr>(sizeof(UiVertex)),
                    g.vertices.data() + first);
  g.editedFirst = g.editedEnd = 0;
  const int m = static_cast<int>(g.indices.size());
  if (m > g.indexRoom) {
    g.indexRoom = roomFor(m);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indexRoom) * 4, nullptr, GL_DYNAMIC_DRAW);
    g.indicesEdited = true;
  }
  if (g.indicesEdited && m > 0)
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m) * 4, g.indices.data());
  g.indicesEdited = false;
}

// The batch's state, program values and pictures, for the draw that follows.
void UseUiBatch(const Command& c, const UiBatch& b) {
  const UiProgramGl& p = D().ui;
  Apply(b.state, c.viewport);
  glUniform1i(p.program_, static_cast<int>(b.program));
  glUniform4f(p.params, b.params.x, b.params.y, b.params.z, b.params.w);
  glUniform1f(p.shapeBelow, b.shapeBelow);
  Bind(0, b.main);
  Bind(1, b.second);
}

// The triangles made afresh for the command, through the UI program.
void DrawFreshUi(const Command& c) {
  Device& d = D();
  glBindVertexArray(d.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, d.uiBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.ui.size() * sizeof(UiVertex)), c.ui.data(), GL_STREAM_DRAW);
  const int n = static_cast<int>(c.ui.size());
  for (const UiBatch& b : c.batches) {
    if (b.count <= 0 || b.first < 0 || b.first + b.count > n) continue;
    UseUiBatch(c, b);
    glDrawArrays(GL_TRIANGLES, b.first, b.count);
  }
}

void UseUiProgram(const Command& c) {
  const UiProgramGl& p = D().ui;
  glUseProgram(p.program);
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(c.uiViewProjection));
  glUniform1i(p.main, 0);
  glUniform1i(p.second, 1);
}

// Whether a transparent draw sorts below a canvas of that sorting.
bool SortsBelow(const MeshDraw& m, const Command::Sorting& s) {
  if (m.sortingLayer != s.layer) return m.sortingLayer < s.layer;
  if (m.sortingOrder != s.order) return m.sortingOrder < s.order;
  return m.queue < s.queue;
}

// The canvases and the transparent draws, interleaved by sorting layer and
// order, then queue (at equal ones the canvas first), then the fresh UI
// triangles.
void DrawUiAndTransparent(const Command& c) {
  const std::span<const MeshDraw> transparent(c.transparent);
  std::size_t drawn = 0;
  bool uiProgram = false;
  for (std::size_t k = 0; k < c.canvases.size(); ++k) {
    const UiGeometryRef& g = c.canvases[k];
    if (!g || g->batches.empty() || g->vertices.empty()) continue;
    if (k < c.canvasSorting.size()) {
      std::size_t below = drawn;
      while (below < transparent.size() && SortsBelow(transparent[below], c.canvasSorting[k])) ++below;
      if (below > drawn) {
        DrawMeshes(c, transparent.subspan(drawn, below - drawn));
        drawn = below;
        uiProgram = false;
      }
    }
    if (!uiProgram) UseUiProgram(c);
    uiProgram = true;
    UploadUi(*g);
    const int n = static_cast<int>(g->indices.size());
    for (const UiBatch& b : g->batches) {
      if (b.count <= 0 || b.first < 0 || b.first + b.count > n) continue;
      UseUiBatch(c, b);
      glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<std::uintptr_t>(b.first) * 4));
    }
  }
  if (!c.batches.empty() && !c.ui.empty()) {
    if (!uiProgram) UseUiProgram(c);
    DrawFreshUi(c);
  }
  DrawMeshes(c, transparent.subspan(drawn));
}

void RunPass(const Command& c) {
  Prepare(c);
  const Surface& target = *c.target;
  if (const DepthNeeds needs = PassNeeds(c, target.depth16 && !target.stencil); needs.depth)
    EnsureDepth(*c.target, needs.stencil);
  else BindTarget(*c.target);
  const PixelBox& v = c.viewport;
  glViewport(v.x0, v.y0, std::max(v.x1 - v.x0, 0), std::max(v.y1 - v.y0, 0));
  if (c.clearColor || c.clearDepth) {
    ResetState();
    // A clear of the whole target goes without the scissor: the device then
    // marks it cleared instead of filling it pixel by pixel.
    if (v == PixelBox{0, 0, c.target->width, c.target->height}) {
      glDisable(GL_SCISSOR_TEST);
    } else {
      glEnable(GL_SCISSOR_TEST);
      glScissor(v.x0, v.y0, std::max(v.x1 - v.x0, 0), std::max(v.y1 - v.y0, 0));
    }
    glClearColor(c.clearValue.r, c.clearValue.g, c.clearValue.b, c.clearValue.a);
    glClearDepthf(1.0f);
    glClearStencil(0);
    glClear((c.clearColor ? GL_COLOR_BUFFER_BIT : 0u) | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  UploadEffects(c);
  DrawMeshes(c, c.opaque);
  DrawProjected(c);
  DrawUiAndTransparent(c);
}

// The pixels of its target a blit or quads draw into: its viewport when it
// has one (a camera's last image effect into the camera's own target), else
// the whole target.
PixelBox AreaOf(const Command& c) {
  const PixelBox whole{0, 0, c.target->width, c.target->height};
  return c.viewport.empty() ? whole : c.viewport.Intersect(whole);
}

void RunBlit(const Command& c) {
  Device& d = D();
  Prepare(c);
  BindTarget(*c.target);
  const PixelBox area = AreaOf(c);
  if (area.empty()) return;
  glViewport(area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
  ResetState();
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(d.emptyVao);
  // The source's sampling: its own pixels one to one, else filtered.
  const bool same = c.source && c.source->width == area.x1 - area.x0 && c.source->height == area.y1 - area.y0;
  if (c.program == Command::BlitProgram::RapidBlur) {
    const BlurProgramGl& blur = BlurProgram(same);
    glUseProgram(blur.program);
    glUniform1i(blur.source, 0);
    glUniform2i(blur.sourceSize, c.source ? c.source->width : 1, c.source ? c.source->height : 1);
    glUniform2i(blur.targetSize, area.x1 - area.x0, area.y1 - area.y0);
    glUniform2i(blur.origin, area.x0, area.y0);
    glUniform1i(blur.pass, c.pass);
    glUniform1f(blur.value, c.params.x);
  } else {
    const CopyProgramGl& copy = CopyProgram(false);
    glUseProgram(copy.program);
    glUniform1i(copy.source, 0);
  }
  Bind(0, Sampling{c.source, !same, true});
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

// The fog program's values; the source and the depth go on units 0 and 1.
void UseFog(const Command& c) {
  const FogProgramGl& f = FogProgram();
  glUseProgram(f.program);
  glUniform1i(f.source, 0);
  glUniform1i(f.depth, 1);
  glUniform1i(f.hasDepth, c.depth ? 1 : 0);
  glUniformMatrix4fv(f.inverseProjection, 1, GL_FALSE, glm::value_ptr(c.inverseProjection));
  glUniform1f(f.far, c.params.x);
  glUniformMatrix4fv(f.rays, 1, GL_FALSE, glm::value_ptr(c.rays));
  const GLint at[6] = {f.color, f.cameraWS, f.heightParams, f.distanceParams, f.sceneFogParams, f.sceneFogMode};
  for (int i = 0; i < 6; ++i) glUniform4f(at[i], c.fog[i].x, c.fog[i].y, c.fog[i].z, c.fog[i].w);
  // A depth texture is sampled as it is: no filtering between depths.
  if (c.depth) {
    EnsureDepth(*c.depth, false);
    BindTarget(*c.target);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, c.depth->depthStencil);
    glBindSampler(1, D().samplers[0][1]);
  } else {
    Bind(1, Sampling{});
  }
}

void RunQuads(const Command& c) {
  Device& d = D();
  if (c.quads.size() < 4) return;
  Prepare(c);
  BindTarget(*c.target);
  const PixelBox area = AreaOf(c);
  if (area.empty()) return;
  glViewport(area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
  ResetState();
  glDisable(GL_SCISSOR_TEST);
  const bool fog = c.program == Command::BlitProgram::UnderWaterFog;
  // Each quad as two triangles: x, y, u, v a vertex (and z for the fog).
  std::vector<float>& v = d.quadScratch;
  v.clear();
  for (std::size_t q = 0; q + 3 < c.quads.size(); q += 4)
    for (std::size_t k : {0u, 1u, 2u, 2u, 3u, 0u}) {
      const Vector4& p = c.quads[q + k];
      v.insert(v.end(), {p.x, p.y, p.z, p.w});
      if (fog) v.push_back(q + k < c.quadZ.size() ? c.quadZ[q + k] : 0.0f);
    }
  if (fog) {
    UseFog(c);
  } else {
    const CopyProgramGl& copy = CopyProgram(true);
    glUseProgram(copy.program);
    glUniform1i(copy.source, 0);
  }
  glBindVertexArray(fog ? d.fogVao : d.quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, d.quadBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
  Bind(0, Sampling{c.source, true, true});
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size() / QuadFloats(fog)));
}

// A picture's texture filled from another texture's pixels, through a
// framebuffer of its own on the source (a picture is never a target).
void CopyPicture(GLuint from, GLuint to, int width, int height) {
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    glBindTexture(GL_TEXTURE_2D, to);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
  } else {
    Debug::LogError("[Render] a picture's earlier pixels cannot be copied on the device");
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
}

void RunCopy(const Command& c) {
  Surface& to = *c.target;
  if (to.kind != Surface::Kind::Pixels || !c.source || c.source->kind != Surface::Kind::Target) return;
  const int w = c.box.x1 - c.box.x0, h = c.box.y1 - c.box.y0;
  if (to.uploaded < 0) {
    // Its own pixels go up with the texture made (none: left for the copies).
    TextureOf(to);
    if (c.base && c.base.get() != &to) CopyPicture(TextureOf(*c.base), to.texture, to.width, to.height);
  }
  if (w <= 0 || h <= 0) return;
  // An RGB picture takes the colour and leaves the alpha, as its texture reads.
  BindTarget(*c.source);
  glBindTexture(GL_TEXTURE_2D, to.texture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, c.toX, c.toY, c.box.x0, c.box.y0, w, h);
}

void RunFill(const Command& c) {
  BindTarget(*c.target);
  ResetState();
  glEnable(GL_SCISSOR_TEST);
  const PixelBox& b = c.box;
  glScissor(b.x0, b.y0, std::max(b.x1 - b.x0, 0), std::max(b.y1 - b.y0, 0));
  glClearColor(c.fill.r / 255.0f, c.fill.g / 255.0f, c.fill.b / 255.0f, c.fill.a / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

// ---- lifetimes ---------------------------------------------------------------

namespace {

void DeleteDeviceObjects(Surface& s) {
  if (!Alive() || !D().built) return;
  if (s.framebuffer) glDeleteFramebuffers(1, &s.framebuffer);
  if (s.depthStencil) {
    glDeleteTextures(1, &s.depthStencil);
    Held().depth -= PixelsOf(s) * DepthBytes(s);
  }
  if (s.texture) {
    glDeleteTextures(1, &s.texture);
    ColourBytes(s) -= s.kind == Surface::Kind::Atlas
                          ? static_cast<std::int64_t>(GlyphAtlas::kPageSize) * GlyphAtlas::kPageSize
                          : ColourSize(s);
  }
  s.framebuffer = s.depthStencil = s.texture = 0;
  s.stencil = false;
}

}  // namespace

Surface::~Surface() { DeleteDeviceObjects(*this); }

void ReleaseTarget(Surface& s) {
  if (s.kind == Surface::Kind::Target) DeleteDeviceObjects(s);
}

UiGeometry::~UiGeometry() {
  if (!Alive() || !D().built) return;
  if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
  if (buffer) glDeleteBuffers(1, &buffer);
  if (indexBuffer) glDeleteBuffers(1, &indexBuffer);
}

MeshData::~MeshData() {
  if (!Alive() || !D().built) return;
  if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
  if (instancedArray) glDeleteVertexArrays(1, &instancedArray);
  if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
  if (indexBuffer) glDeleteBuffers(1, &indexBuffer);
}

PixelBox Command::Writes() const {
  if (!target) return {};
  switch (kind) {
    case Kind::Pass:
      return viewport;
    case Kind::Fill:
      return box;
    case Kind::Copy:
      return {toX, toY, toX + (box.x1 - box.x0), toY + (box.y1 - box.y0)};
    case Kind::Blit:
    case Kind::Quads:
      return AreaOf(*this);
  }
  return {0, 0, target->width, target->height};
}

PixelBox Command::Repaints() const {
  if (!target) return {};
  switch (kind) {
    case Kind::Pass:
      return clearColor && clearDepth ? viewport : PixelBox{};
    case Kind::Blit:
      // A blit's destination is a picture only: its whole colour (in its
      // area) is the source's.
      return AreaOf(*this);
    case Kind::Fill:  // the colour alone: depth and stencil stay
    case Kind::Quads:
    case Kind::Copy:  // into a picture, which nothing else draws into
      break;
  }
  return {};
}

void Command::Clear() {
  target.reset();
  source.reset();
  viewport = {};
  clearColor = clearDepth = false;
  clearValue = Color(0.0f);
  viewProjection = uiViewProjection = Matrix4x4(1.0f);
  view = Matrix4x4(1.0f);
  light = Light{};
  ambient = Color(0.0f);
  sceneFog = Fog{};
  opaque.clear();
  transparent.clear();
  projected.clear();
  effects.clear();
  canvases.clear();
  canvasSorting.clear();
  ui.clear();
  batches.clear();
  program = BlitProgram::Copy;
  pass = 0;
  params = Vector4(0.0f);
  quads.clear();
  quadZ.clear();
  depth.reset();
  inverseProjection = Matrix4x4(1.0f);
  rays = Matrix4x4(0.0f);
  for (Vector4& value : fog) value = Vector4(0.0f);
  box = {};
  fill = {};
  base.reset();
  toX = toY = 0;
}

// ---- the device ----------------------------------------------------------------

bool Ready() {
  if (!GpuContext::Start()) return false;
  return Build(D());
}

void Execute(const Command& c) {
  if (!c.target || !TargetFits(*c.target)) return;
  switch (c.kind) {
    case Command::Kind::Pass:
      RunPass(c);
      break;
    case Command::Kind::Blit:
      RunBlit(c);
      break;
    case Command::Kind::Fill:
      RunFill(c);
      break;
    case Command::Kind::Quads:
      RunQuads(c);
      break;
    case Command::Kind::Copy:
      RunCopy(c);
      break;
  }
}

bool ReadBack(Surface& surface, PixelSurface& out) {
  if (!Ready() || !TargetFits(surface)) return false;
  out.Resize(surface.width, surface.height);
  if (surface.width <= 0 || surface.height <= 0) return true;
  return ReadBackRows(surface, 0, surface.height, out.Row(0));
}

// Errors that earlier commands left (each reported where it arose: a
// target the device cannot make, say) are theirs, not the next read's.
// A device keeps one flag an error kind, so a few reads clear them all; the
// bound holds for a device that keeps answering (a lost context).
void DropEarlierErrors() {
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

bool ReadBackRows(Surface& surface, int y, int rows, Color32* out) {
  if (!Ready() || !TargetFits(surface)) return false;
  if (surface.width <= 0 || rows <= 0) return true;
  DropEarlierErrors();
  BindTarget(surface);
  glReadPixels(0, y, surface.width, rows, GL_RGBA, GL_UNSIGNED_BYTE, out);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    Debug::LogError("[Render] reading back '" + surface.name + "' failed (GL error " + std::to_string(error) + ")");
    return false;
  }
  return true;
}

bool ReadPicture(Surface& surface, int channels, std::vector<std::uint8_t>& out) {
  if (!Ready() || surface.kind != Surface::Kind::Pixels || !surface.texture || surface.uploaded < 0) return false;
  const int w = std::max(surface.width, 0), h = std::max(surface.height, 0);
  PixelSurface rgba;
  rgba.Resize(w, h);
  if (w > 0 && h > 0) {
    DropEarlierErrors();
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface.texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.Row(0));
    const GLenum error = glGetError();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    if (!complete || error != GL_NO_ERROR) {
      Debug::LogError("[Render] reading back the picture '" + surface.name + "' failed" +
                      (complete ? " (GL error " + std::to_string(error) + ")" : " (it cannot be read)"));
      return false;
    }
  }
  // An RGB picture's alpha is dropped in the read's own memory: the pixels
  // are held once, not as a read and a copy.
  out = channels == 3 ? Texture2D::PackRGB(std::move(rgba)) : std::move(rgba).TakeBytes();
  return true;
}

AsyncRead::~AsyncRead() {
  if (fence && Alive() && D().built) glDeleteSync(static_cast<GLsync>(fence));
}

bool StartReadBack(SurfaceRef surface, AsyncRead& read) {
  if (!Ready() || !surface) return false;
  read.surface = std::move(surface);
  if (read.surface->width <= 0 || read.surface->height <= 0) {
    read.taken = true;
    return true;
  }
  if (!TargetFits(*read.surface)) return false;
  EnsureTarget(*read.surface);
  read.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // Sent to the device now, so that the drawing runs while the frames go on.
  glFlush();
  if (!read.fence) {
    Debug::LogError("[Render] reading back '" + read.surface->name + "' failed (no fence)");
    return false;
  }
  return true;
}

bool TakeReadBack(AsyncRead& read, bool wait) {
  if (read.taken || read.failed) return true;
  if (!read.fence || !Ready()) {
    read.failed = true;
    return true;
  }
  const GLenum state = glClientWaitSync(static_cast<GLsync>(read.fence), wait ? GL_SYNC_FLUSH_COMMANDS_BIT : 0,
                                        wait ? GL_TIMEOUT_IGNORED : 0);
  if (state == GL_TIMEOUT_EXPIRED) return false;
  glDeleteSync(static_cast<GLsync>(read.fence));
  read.fence = nullptr;
  read.failed = !ReadBack(*read.surface, read.pixels) || state == GL_WAIT_FAILED;
  read.taken = !read.failed;
  return true;
}

DeviceMemory Memory() { return Held(); }

void Finish() {
  if (GpuContext::available()) glFinish();
}

std::uint64_t MeshDrawCalls() { return D().meshDrawCalls; }

}  // namespace engine::gpu
