#pragma once
// The drawing backend: the one file pair that calls OpenGL ES (with the
// shaders beside it, gpu_shaders.cpp). The frame's drawing is recorded as
// commands (engine/render/draw_queue.h) made of what this header declares:
// images (a texture's pixels, a render target, the glyph atlas), mesh
// snapshots, UI vertices and draw states. Nothing here touches OpenGL until
// a command executes, so recording costs no device work; the GL objects of an
// image or a mesh are made on their first use and go with the last command or
// owner holding them.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/texture2d.h"

namespace engine {
class GlyphAtlas;
}

namespace engine::gpu {

// A picture on the device: the colour of a render target (with its depth and
// stencil), a texture's pixels as they were when it was taken, or a page of
// the glyph atlas (coverage, its changed boxes uploaded in place).
struct Surface {
  enum class Kind { Target, Pixels, Atlas };
  Kind kind = Kind::Target;
  int width = 0, height = 0;
  std::string name;
  // Pixels: the texture's rows, bottom row first, `channels` bytes a pixel
  // (3: RGB, else RGBA), shared with the texture until they are uploaded.
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  int channels = 4;
  // Atlas: the atlas and the page of it it mirrors.
  GlyphAtlas* atlas = nullptr;
  int page = 0;
  // No texture of the engine owns it any more: what is drawn into it is
  // never seen unless a command still to run reads it.
  bool orphan = false;
  // Commands that write it, counted when they are queued; the read-back
  // below holds the pixels as of `readAt` writes.
  std::uint64_t writes = 0;
  std::uint64_t readAt = ~std::uint64_t{0};
  PixelSurface readBack;

  // A target larger than the device draws into, already said so (TargetFits).
  bool refused = false;

  // A target whose texture asked for a 16-bit depth buffer: its depth takes
  // 16 bits while no pass draws with the stencil (EnsureDepth).
  bool depth16 = false;

  // Device side (gpu_device.cpp). A target's depth and stencil are a
  // texture, so that a pass may read the depth a camera drew; `stencil`
  // says whether that texture has a stencil (24 + 8 bits) or is 16-bit depth.
  unsigned texture = 0, framebuffer = 0, depthStencil = 0;
  bool stencil = false;
  std::int64_t uploaded = -1;  // the atlas page's version, or 1 for pixels once uploaded

  Surface() = default;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  ~Surface();
};
using SurfaceRef = std::shared_ptr<Surface>;

// How a draw reads an image.
struct Sampling {
  SurfaceRef surface;  // null: plain white
  bool linear = true;
  bool clamp = true;
  friend bool operator==(const Sampling&, const Sampling&) = default;
};

// A mesh's arrays as they were when it was taken.
struct MeshData {
  std::vector<Vector3> positions, normals;
  std::vector<Vector2> uvs;
  std::vector<std::uint32_t> indices;
  Vector3 boundsMin{0.0f}, boundsMax{0.0f};
  // Refilled since the device last took the arrays (a snapshot is reused
  // once no command holds it).
  bool edited = true;
  // Device side: the buffers and the vertex array over them, and the
  // vertex array over them and the instances' places (made on the first
  // run of draws of the mesh drawn as instances).
  unsigned vertexBuffer = 0, indexBuffer = 0, vertexArray = 0, instancedArray = 0;
  MeshData() = default;
  MeshData(const MeshData&) = delete;
  MeshData& operator=(const MeshData&) = delete;
  ~MeshData();
};
using MeshRef = std::shared_ptr<MeshData>;

// Fixed-function state of a draw. Stencil tests and operations use the
// engine's codes: comparisons 1 never .. 8 always (0: no test), operations 0
// keep, 1 zero, 2 replace, 3/4 increment/decrement saturating, 5 invert,
// 6/7 increment/decrement wrapping; the colour mask's bits are red 8, green
// 4, blue 2, alpha 1. Culling leaves out the triangles that turn their back
// (1) or their front (2) to the camera: a triangle faces the camera when its
// corners run clockwise on the picture, as the engine's meshes wind.
struct DrawState {
  bool scissor = false;
  PixelBox scissorBox;
  std::uint8_t stencilComp = 0;
  std::uint8_t stencilOp = 0;
  std::uint8_t stencilRef = 0;
  std::uint8_t stencilReadMask = 255;
  std::uint8_t stencilWriteMask = 255;
  std::uint8_t colorMask = 15;
  bool depthTest = false;
  bool depthWrite = false;
  bool blend = true;
  std::uint8_t cull = 0;  // 0 none, 1 back faces, 2 front faces
  friend bool operator==(const DrawState&, const DrawState&) = default;
};

// One vertex of the UI as the device takes it: world position, colour,
// texture coordinates on the main image and on the second one, and how the
// fragment takes its colour.
enum class UiShade : std::uint8_t { Texture = 0, Coverage = 1, Second = 2 };
struct UiVertex {
  float x, y, z;
  std::uint8_t r, g, b, a;
  float u0, v0, u1, v1;
  float shade;
};

// The UI shaders by what they do with a fragment; `params` feed them.
enum class UiProgram : std::uint8_t { Default, Gray, NoAlpha, MaskSwitch };

struct UiBatch {
  Sampling main, second;
  DrawState state;
  UiProgram program = UiProgram::Default;
  Vector4 params{0.0f};
  // Fragments whose picture is less opaque than this are dropped (the
  // picture's own alpha, a glyph's coverage; 0 keeps all): the shape a mask
  // writes into the stencil.
  float shapeBelow = 0.0f;
  int first = 0, count = 0;  // vertices, three a triangle
  // The same look: two such batches over adjacent vertices draw as one.
  bool SameLook(const UiBatch& o) const {
    return main == o.main && second == o.second && state == o.state && program == o.program && params == o.params &&
           shapeBelow == o.shapeBelow;
  }
};

// A canvas's UI kept from frame to frame: its vertices in drawing order,
// three a triangle, and the batches that draw them, each a range of
// `indices` (the vertices of its triangles, in the order they are drawn:
// a batch may gather graphics that do not stand next to each other in the
// vertices). Its recorder edits it where graphics changed and marks the
// vertices it edited and whether the indices changed; the device keeps a
// vertex buffer and an index buffer of it and uploads only what was marked
// since it last took it. A command draws it as it is when the command runs,
// so a recorder edits only one that no waiting command holds (it keeps a
// few and takes a free one).
struct UiGeometry {
  std::vector<UiVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<UiBatch> batches;  // first, count: a range of `indices`
  // Marks vertices [first, end) edited.
  void Edited(int first, int end) {
    if (first >= end) return;
    if (editedFirst >= editedEnd) {
      editedFirst = first;
      editedEnd = end;
    } else {
      editedFirst = std::min(editedFirst, first);
      editedEnd = std::max(editedEnd, end);
    }
  }
  // Edited since the device last took them (first >= end: none).
  int editedFirst = 0, editedEnd = 0;
  bool indicesEdited = true;
  // Device side: the buffers, their vertex array and the room they have.
  unsigned buffer = 0, indexBuffer = 0, vertexArray = 0;
  int room = 0, indexRoom = 0;
  UiGeometry() = default;
  UiGeometry(const UiGeometry&) = delete;
  UiGeometry& operator=(const UiGeometry&) = delete;
  ~UiGeometry();
};
using UiGeometryRef = std::shared_ptr<UiGeometry>;

// One vertex of an effect (particles, trails, lines, sprites): world
// position, colour and texture coordinates.
struct EffectVertex {
  float x, y, z;
  std::uint8_t r, g, b, a;
  float u, v;
};

// A mesh renderer's draw, or (without a mesh) an effect's: the pass's
// effect vertices first .. first + count, three a triangle.
struct MeshDraw {
  MeshRef mesh;
  Matrix4x4 model{1.0f};
  // The model's inverse transpose, which turns a lit mesh's normals (worked
  // out where the model is, once for each place the mesh takes).
  glm::mat3 normal{1.0f};
  Color color{1.0f};
  Sampling texture;
  Sampling reflection;  // sampled at the fragment's place on the viewing camera's picture
  bool lit = true;
  bool fog = true;        // the scene's fog, when the pass has one
  bool additive = false;  // blends by adding (a blending draw)
  int first = 0, count = 0;
  DrawState state;
  float distance = 0.0f;  // from the camera, for the back-to-front order of transparent draws
  int sortingLayer = 0, sortingOrder = 0;  // before the distance in that order
  // Recording's own: whether projectors throw onto it, its object's layer
  // and its material's queue.
  bool receiver = false;
  int layer = 0;
  int queue = 2000;
};

// A projector's picture thrown onto a receiving mesh, drawn over the mesh
// after the opaque draws: `projector` maps world space into the projector's
// clip space; a shadow darkens by the picture's alpha times params.x, its
// taps params.y texels apart; other projectors lay the picture tinted by
// `color` over the surface.
struct ProjectedDraw {
  MeshRef mesh;
  Matrix4x4 model{1.0f};
  Matrix4x4 projector{1.0f};
  Vector3 forward{0.0f, 0.0f, 1.0f};  // where the projector looks, world space
  bool shadow = false;
  bool fog = true;
  Sampling texture;
  Color color{1.0f};
  Vector4 params{0.0f};
  DrawState state;
};

// The scene's fog: mode 0 none, 1 linear, 2 exponential, 3 squared exponential.
struct Fog {
  int mode = 0;
  Color color{0.0f};
  float density = 0.0f, start = 0.0f, end = 0.0f;
};

struct Light {
  bool on = false;
  Vector3 direction{0.0f, 0.0f, 1.0f};  // where it shines, world space
  Color color{1.0f};                     // times its intensity
};

// One recorded piece of drawing.
struct Command {
  enum class Kind { Pass, Blit, Fill, Quads, Copy };
  Kind kind = Kind::Pass;
  // Who records into it (a camera, the screen's overlay; null for anyone):
  // a command dropped or run goes back to the same recorder, whose lists it
  // has the room for. Kept when the command is cleared.
  const void* site = nullptr;
  // The frame it was recorded in (Time::frameCount).
  int frame = 0;
  SurfaceRef target;
  // Pass: a camera's draw (or the screen's overlay UI) into its viewport.
  PixelBox viewport;
  bool clearColor = false, clearDepth = false;
  Color clearValue{0.0f};
  Matrix4x4 viewProjection{1.0f};
  Matrix4x4 view{1.0f};  // world to camera, for the fog's depth
  Light light;
  Color ambient{0.0f};
  Fog sceneFog;
  // Drawn in the order they stand (the recorder sorts them: the opaque ones
  // by queue and look, near first, the transparent ones far first).
  std::vector<MeshDraw> opaque, transparent;
  std::vector<ProjectedDraw> projected;
  std::vector<EffectVertex> effects;
  // The UI over the scene's opaque draws: the canvases' kept geometry in
  // drawing order, then triangles made afresh for this command (`ui`,
  // `batches` over them), all through uiViewProjection. Each canvas's
  // sorting layer (its value), order and queue stand beside it in
  // `canvasSorting`: the transparent draws that sort below a canvas (a
  // lower layer or order, or at its layer and order a lower queue) go
  // before it, the others after it.
  Matrix4x4 uiViewProjection{1.0f};
  struct Sorting {
    int layer = 0, order = 0;
    int queue = 3000;  // the lowest of its graphics' materials' queues
  };
  std::vector<UiGeometryRef> canvases;
  std::vector<Sorting> canvasSorting;
  std::vector<UiVertex> ui;
  std::vector<UiBatch> batches;
  // Blit: the source drawn over the whole target through a program;
  // Quads: the source drawn through the vertices below (x, y in 0..1 of the
  // target, u, v on the source; four a quad) through a program, each vertex
  // with its z beside it in `quadZ`.
  SurfaceRef source;
  // Copy and RapidBlur are blit programs; UnderWaterFog a quads one, whose
  // vertices pick the row of `rays` their z names.
  enum class BlitProgram { Copy, RapidBlur, UnderWaterFog };
  BlitProgram program = BlitProgram::Copy;
  int pass = 0;
  Vector4 params{0.0f};
  std::vector<Vector4> quads;
  std::vector<float> quadZ;
  // UnderWaterFog: the depth the camera drew (null: none, the picture passes
  // unchanged), the camera's inverse projection and its far plane in
  // params.x, the rays to the far plane's corners (rows), and the fog's
  // values in this order: colour, camera position, height, distance, scene
  // fog, scene fog mode.
  SurfaceRef depth;
  Matrix4x4 inverseProjection{1.0f}, rays{0.0f};
  Vector4 fog[6] = {};
  // Fill: the box in one colour, replacing what is there.
  PixelBox box;
  Color32 fill;
  // Copy: the box of the source (a render target) copied into a picture's
  // texture with its lower-left pixel at `to` (what is already there of the
  // picture stays): its pixels on the device, made at the first copy from
  // the picture's own pixels when it has them in memory, else from `base`
  // (the picture's earlier version on the device), else left unset (a copy
  // that covers it whole).
  SurfaceRef base;
  int toX = 0, toY = 0;

  // The pixels of its target it may write.
  PixelBox Writes() const;
  // The pixels of its target it paints afresh, colour, depth and stencil,
  // whatever was there: what was drawn there before it is never seen
  // (empty when it draws over what is there).
  PixelBox Repaints() const;
  // The images it reads.
  template <class F>
  void ForEachSource(F&& f) const {
    if (source) f(source);
    if (depth) f(depth);
    if (base) f(base);
    for (const MeshDraw& m : opaque) {
      if (m.texture.surface) f(m.texture.surface);
      if (m.reflection.surface) f(m.reflection.surface);
    }
    for (const MeshDraw& m : transparent) {
      if (m.texture.surface) f(m.texture.surface);
      if (m.reflection.surface) f(m.reflection.surface);
    }
    for (const ProjectedDraw& p : projected)
      if (p.texture.surface) f(p.texture.surface);
    for (const UiGeometryRef& g : canvases)
      for (const UiBatch& b : g->batches) {
        if (b.main.surface) f(b.main.surface);
        if (b.second.surface) f(b.second.surface);
      }
    for (const UiBatch& b : batches) {
      if (b.main.surface) f(b.main.surface);
      if (b.second.surface) f(b.second.surface);
    }
  }
  // Empties it for reuse (its lists keep their room).
  void Clear();
};

// Whether commands can execute (the context stands); starts it when it was
// never tried.
bool Ready();
// The largest side of a target the device draws into and reads from (its
// texture, renderbuffer and viewport limits, the least of them); 0 when the
// device cannot start.
int MaxTargetSide();
// Whether the device takes the surface: false for a target with a side past
// MaxTargetSide(), which is never made on the device, drawn into or read
// (the first time, with an error line naming it), so that no size a caller
// gave asks the device or the memory for more than they hold.
bool TargetFits(Surface& surface);
// Runs a command on the device (none into a target that does not fit).
void Execute(const Command& c);
// Reads an image's pixels into `out` (its size); false when the device cannot.
bool ReadBack(Surface& surface, PixelSurface& out);
// Rows [y, y + rows) of a target's pixels into `out` (rows x its width
// RGBA pixels, bottom row first), its drawing already executed; false when
// the device cannot give them.
bool ReadBackRows(Surface& surface, int y, int rows, Color32* out);
// A picture's pixels (a Pixels surface uploaded) read back from its texture
// on the device into `out`: bottom-up rows of `channels` bytes a pixel
// (3 or 4); false when the device cannot give them.
bool ReadPicture(Surface& surface, int channels, std::vector<std::uint8_t>& out);
// A read-back that does not wait for the device: the drawing of the image
// sent to the device with a fence after it, and the pixels taken once the
// fence has passed (the device has drawn them by then, so taking them waits
// for nothing). The image must not be drawn into before they are taken
// (engine/render/draw_queue.h takes them first).
struct AsyncRead {
  SurfaceRef surface;
  void* fence = nullptr;
  bool taken = false;  // the pixels are in `pixels`
  bool failed = false;
  PixelSurface pixels;
  AsyncRead() = default;
  AsyncRead(const AsyncRead&) = delete;
  AsyncRead& operator=(const AsyncRead&) = delete;
  ~AsyncRead();
};
// Starts reading the surface's pixels (its drawing already executed);
// false when the device cannot.
bool StartReadBack(SurfaceRef surface, AsyncRead& read);
// Takes the pixels when the device has finished them, or (wait) waits for
// it; true once they are taken or the read failed.
bool TakeReadBack(AsyncRead& read, bool wait);
// The device memory the engine's surfaces hold now, by what it is for, as
// the sizes it asked the device for (the driver's own rounding aside):
// targets' colour, their depth and stencil, pictures (textures' pixels)
// and the glyph atlas (benchmarks).
struct DeviceMemory {
  std::int64_t targets = 0, depth = 0, pictures = 0, atlas = 0;
  std::int64_t total() const { return targets + depth + pictures + atlas; }
};
DeviceMemory Memory();
// Gives a target's textures and framebuffer back to the device now (a
// target nobody owns or reads any more, while something still holds the
// surface): a later draw into it makes them afresh, cleared.
void ReleaseTarget(Surface& s);
// Waits for the device to finish (benchmarks).
void Finish();
// The draw calls the device has been given for meshes so far, a run of
// draws of one mesh in one look drawn as instances counting once (tests,
// benchmarks).
std::uint64_t MeshDrawCalls();

}  // namespace engine::gpu
