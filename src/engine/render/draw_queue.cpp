#include "engine/render/draw_queue.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/drawn.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/gpu_context.h"
#include "engine/render/mesh.h"
#include "engine/render/texture2d.h"

namespace engine::gpu {
namespace {

template <class V>
struct Kept {
  std::weak_ptr<Lifetime> life;
  std::uint64_t version = 0;
  V value;
};

// A mesh's snapshots: the one of its arrays as they are now, and those of
// earlier versions that commands still waiting hold. An edit refills one
// that nothing holds any more, so that a mesh edited every frame takes as
// many as there are frames in flight and then allocates nothing.
struct KeptMesh {
  std::weak_ptr<Lifetime> life;
  std::uint64_t version = 0;
  std::size_t current = 0;    // in `snapshots`
  std::vector<MeshRef> snapshots;
};

// A box of a surface where everything drawn before is never seen.
struct Unseen {
  const Surface* surface;
  PixelBox box;
};

struct QueueState {
  std::vector<std::unique_ptr<Command>> commands;
  std::vector<std::unique_ptr<Command>> spare;  // dropped or run, their room kept
  std::vector<Unseen> unseen;                  // Prune's scratch
  std::string failure;
  int readBacks = 0;
  std::vector<AsyncRead*> reads;  // started, their pixels not yet taken
  SurfaceRef screen;
  std::vector<SurfaceRef> atlas;  // by page
  std::unordered_map<std::int64_t, Kept<SurfaceRef>> targets, textures;
  // Targets whose texture went (released or destroyed) that something may
  // still hold: their device memory goes once no waiting command needs it.
  std::vector<std::weak_ptr<Surface>> forgotten;
  std::unordered_map<std::int64_t, KeptMesh> meshes;
  std::uint64_t generation = 0;
};

QueueState& Q() {
  static QueueState q;
  return q;
}

template <class Map>
void DropTheGone(Map& map, bool orphan) {
  for (auto it = map.begin(); it != map.end();) {
    const auto life = it->second.life.lock();
    if (life && life->alive) {
      ++it;
      continue;
    }
    if constexpr (std::is_same_v<typename Map::mapped_type, Kept<SurfaceRef>>)
      if (orphan && it->second.value) {
        it->second.value->orphan = true;
        if (it->second.value->kind == Surface::Kind::Target) Q().forgotten.push_back(it->second.value);
      }
    it = map.erase(it);
  }
}

void Recycle(std::unique_ptr<Command> c) {
  c->Clear();
  Q().spare.push_back(std::move(c));
}

bool Inside(const PixelBox& inner, const PixelBox& outer) {
  return inner.empty() ||
         (inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1);
}

bool IsUnseen(const std::vector<Unseen>& unseen, const Surface* s, const PixelBox& writes) {
  for (const Unseen& u : unseen)
    if (u.surface == s && Inside(writes, u.box)) return true;
  return false;
}

// Recorded drawing that is never read back waits at most this much; past
// it the queue runs (a camera that never repaints its whole target would
// otherwise keep every frame's drawing).
constexpr std::size_t kMostWaiting = 2048;

}  // namespace

bool Queue::Recording() { return !GpuContext::tried() || GpuContext::available(); }

Command& Queue::Append(Command::Kind kind, SurfaceRef target, const void* site) {
  QueueState& q = Q();
  std::unique_ptr<Command> c;
  if (!q.spare.empty()) {
    // The most recent spare of the same recorder and kind, else the most
    // recent of all (the spares are few: about a frame's commands).
    std::size_t pick = q.spare.size() - 1;
    for (std::size_t i = q.spare.size(); i-- > 0;) {
      if (q.spare[i]->site == site && q.spare[i]->kind == kind) {
        pick = i;
        break;
      }
    }
    c = std::move(q.spare[pick]);
    q.spare.erase(q.spare.begin() + static_cast<std::ptrdiff_t>(pick));
  } else {
    c = std::make_unique<Command>();
  }
  c->kind = kind;
  c->site = site;
  c->frame = Time::frameCount();
  if (target) ++target->writes;
  c->target = std::move(target);
  q.commands.push_back(std::move(c));
  return *q.commands.back();
}

namespace {

void DropUnseen() {
  QueueState& q = Q();
  DropTheGone(q.targets, true);
  // A copy into a texture that went is never seen either.
  DropTheGone(q.textures, true);
  DropTheGone(q.meshes, false);
  if (q.commands.empty()) return;
  // Walking back from the end: a box of a surface is unseen where what is
  // drawn into it from there on paints it afresh before anything reads the
  // surface; a texture nobody owns is unseen at the end.
  std::vector<Unseen>& unseen = q.unseen;
  unseen.clear();
  constexpr PixelBox kAll{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
  for (const auto& c : q.commands)
    if (c->target && c->target->orphan && !IsUnseen(unseen, c->target.get(), kAll))
      unseen.push_back({c->target.get(), kAll});
  std::size_t kept = q.commands.size();
  for (std::size_t i = q.commands.size(); i-- > 0;) {
    std::unique_ptr<Command>& c = q.commands[i];
    const Surface* target = c->target.get();
    if (!target || IsUnseen(unseen, target, c->Writes())) {
      Recycle(std::move(c));
      continue;
    }
    if (const PixelBox r = c->Repaints(); !r.empty()) unseen.push_back({target, r});
    c->ForEachSource([&unseen](const SurfaceRef& s) {
      std::erase_if(unseen, [&s](const Unseen& u) { return u.surface == s.get(); });
    });
    q.commands[--kept] = std::move(c);
  }
  q.commands.erase(q.commands.begin(), q.commands.begin() + static_cast<std::ptrdiff_t>(kept));
}

}  // namespace

namespace {

// A read-back copy that something drew over since is never given out again
// (the next read reads afresh): its room goes rather than wait there, a
// whole screen's worth for the screen.
void DropStale(Surface& s) {
  if (s.readAt != s.writes && s.readBack.width() > 0) s.readBack = PixelSurface();
}

// A forgotten target's device memory goes once no waiting command or read
// needs it, whoever still holds the surface (a renderer's kept draw of a
// reflection whose room is left inactive holds its last one): nobody can
// look at those pixels again, and a whole target and its depth stayed on
// the device until the holder went.
void ReleaseForgotten() {
  QueueState& q = Q();
  std::erase_if(q.forgotten, [&q](const std::weak_ptr<Surface>& w) {
    const SurfaceRef s = w.lock();
    if (!s) return true;
    bool needed = false;
    for (const auto& c : q.commands) {
      if (c->target == s) needed = true;
      c->ForEachSource([&](const SurfaceRef& used) { needed = needed || used == s; });
      if (needed) return false;
    }
    for (const AsyncRead* r : q.reads)
      if (r->surface == s) return false;
    s->readBack = PixelSurface();
    ReleaseTarget(*s);
    return true;
  });
}

}  // namespace

void Queue::Prune() {
  QueueState& q = Q();
  if (q.screen) DropStale(*q.screen);
  for (auto& [id, k] : q.targets)
    if (k.value) DropStale(*k.value);
  DropUnseen();
  ReleaseForgotten();
  if (q.commands.size() > kMostWaiting && Ready()) Flush();
}

bool Queue::Flush() {
  QueueState& q = Q();
  if (!Ready()) {
    q.failure = GpuContext::available() ? "the device's shaders do not build" : GpuContext::failure();
    for (auto& c : q.commands) Recycle(std::move(c));
    q.commands.clear();
    return false;
  }
  DropUnseen();
  // Reads still waiting take their pixels before anything draws over them.
  if (!q.commands.empty())
    for (AsyncRead* r : q.reads) TakeReadBack(*r, true);
  // Taken out first: a command's surfaces may be the last hold on GL objects.
  std::vector<std::unique_ptr<Command>> run;
  run.swap(q.commands);
  for (auto& c : run) {
    Execute(*c);
    Recycle(std::move(c));
  }
  run.clear();
  if (q.commands.empty()) q.commands.swap(run);  // keep the list's room
  return true;
}

const PixelSurface* Queue::Read(Surface& surface) {
  QueueState& q = Q();
  if (surface.readAt == surface.writes && surface.readBack.width() == surface.width &&
      surface.readBack.height() == surface.height)
    return &surface.readBack;
  if (!Flush()) return nullptr;
  if (!ReadBack(surface, surface.readBack)) {
    q.failure = "the device did not give the pixels of '" + surface.name + "' back";
    return nullptr;
  }
  surface.readAt = surface.writes;
  ++q.readBacks;
  q.failure.clear();
  return &surface.readBack;
}

bool Queue::ReadInStrips(Surface& surface, int rows,
                         const std::function<bool(int y, int count, const Color32* pixels)>& take) {
  QueueState& q = Q();
  if (!Flush()) return false;
  if (!TargetFits(surface)) {
    q.failure = "the device did not give the pixels of '" + surface.name + "' back";
    return false;
  }
  const int w = std::max(surface.width, 0), h = std::max(surface.height, 0);
  rows = std::clamp(rows, 1, std::max(h, 1));
  std::vector<Color32> strip(static_cast<std::size_t>(w) * static_cast<std::size_t>(rows));
  for (int top = h; top > 0; top -= rows) {
    const int y = std::max(top - rows, 0), n = top - y;
    if (!ReadBackRows(surface, y, n, strip.data())) {
      q.failure = "the device did not give the pixels of '" + surface.name + "' back";
      return false;
    }
    if (!take(y, n, strip.data())) return false;
  }
  ++q.readBacks;
  q.failure.clear();
  return true;
}

bool Queue::StartRead(SurfaceRef surface, AsyncRead& read) {
  QueueState& q = Q();
  const std::string name = surface ? surface->name : std::string();
  if (!Flush()) return false;
  if (!StartReadBack(std::move(surface), read)) {
    q.failure = "the device did not give the pixels of '" + name + "' back";
    return false;
  }
  if (!read.taken) q.reads.push_back(&read);
  return true;
}

bool Queue::FinishRead(AsyncRead& read) {
  QueueState& q = Q();
  if (!TakeReadBack(read, false)) return false;
  DropRead(read);
  if (read.taken) ++q.readBacks;
  if (read.failed) q.failure = "the device did not give the pixels of '" + read.surface->name + "' back";
  return true;
}

void Queue::DropRead(AsyncRead& read) { std::erase(Q().reads, &read); }

const std::string& Queue::failure() { return Q().failure; }
int Queue::readBacks() { return Q().readBacks; }
std::int64_t Queue::ReadBackBytes() {
  QueueState& q = Q();
  auto bytes = [](const Surface& s) {
    return static_cast<std::int64_t>(s.readBack.width()) * s.readBack.height() * 4;
  };
  std::int64_t n = q.screen ? bytes(*q.screen) : 0;
  for (const auto& [id, k] : q.targets)
    if (k.value) n += bytes(*k.value);
  return n;
}
std::size_t Queue::pending() { return Q().commands.size(); }
const Command& Queue::PendingAt(std::size_t i) { return *Q().commands.at(i); }

SurfaceRef Queue::ScreenSurface() {
  QueueState& q = Q();
  const int w = Screen::width(), h = Screen::height();
  if (!q.screen || q.screen->width != w || q.screen->height != h) {
    if (q.screen) q.screen->orphan = true;
    q.screen = std::make_shared<Surface>();
    q.screen->kind = Surface::Kind::Target;
    q.screen->width = w;
    q.screen->height = h;
    q.screen->name = "screen";
  }
  return q.screen;
}

SurfaceRef Queue::TargetSurface(const RenderTexture& rt) {
  QueueState& q = Q();
  Kept<SurfaceRef>& k = q.targets[rt.GetInstanceID()];
  if (!k.value) {
    k.life = rt.lifetime();
    k.value = std::make_shared<Surface>();
    k.value->kind = Surface::Kind::Target;
    k.value->width = rt.width();
    k.value->height = rt.height();
    k.value->depth16 = rt.depth() == 16;
    k.value->name = rt.name();
    ++engine::detail::drawnWrites;
  }
  rt.created_ = true;
  return k.value;
}

void Queue::ForgetTarget(const RenderTexture& rt) {
  QueueState& q = Q();
  auto it = q.targets.find(rt.GetInstanceID());
  if (it == q.targets.end()) return;
  if (it->second.value) {
    it->second.value->orphan = true;
    q.forgotten.push_back(it->second.value);
  }
  q.targets.erase(it);
  ++engine::detail::drawnWrites;
}

namespace {

// A texture's surface of pixels, as its version has them.
std::shared_ptr<Surface> PictureSurface(const Texture2D& texture,
                                        std::shared_ptr<const std::vector<std::uint8_t>> pixels) {
  auto s = std::make_shared<Surface>();
  s->kind = Surface::Kind::Pixels;
  s->width = texture.width();
  s->height = texture.height();
  s->name = texture.name();
  s->pixels = std::move(pixels);
  s->channels = texture.format() == TextureFormat::RGB24 ? 3 : 4;
  return s;
}

}  // namespace

SurfaceRef Queue::TextureSurface(const Texture2D& texture) {
  QueueState& q = Q();
  Kept<SurfaceRef>& k = q.textures[texture.GetInstanceID()];
  if (!k.value || k.version != texture.version()) {
    k.life = texture.lifetime();
    k.version = texture.version();
    k.value = PictureSurface(texture, texture.PixelBytes());
  }
  return k.value;
}

void Queue::CopyToPicture(const Texture2D& texture, std::shared_ptr<const std::vector<std::uint8_t>> pixels,
                          SurfaceRef base, SurfaceRef from, const PixelBox& box, int toX, int toY) {
  QueueState& q = Q();
  Kept<SurfaceRef>& k = q.textures[texture.GetInstanceID()];
  k.life = texture.lifetime();
  k.version = texture.version();
  k.value = PictureSurface(texture, std::move(pixels));
  Command& c = Append(Command::Kind::Copy, k.value);
  c.source = std::move(from);
  c.base = std::move(base);
  c.box = box;
  c.toX = toX;
  c.toY = toY;
}

bool Queue::PicturePixels(const Texture2D& texture, std::vector<std::uint8_t>& out) {
  QueueState& q = Q();
  const auto it = q.textures.find(texture.GetInstanceID());
  if (it == q.textures.end() || !it->second.value || it->second.version != texture.version()) return false;
  // Held here: the flush below may be the last hold of the queue's entry.
  const SurfaceRef held = it->second.value;
  Surface& s = *held;
  // Copies into it that still wait run first.
  for (const auto& c : q.commands)
    if (c->target == held) {
      if (!Flush()) return false;
      break;
    }
  if (s.pixels) {
    out = *s.pixels;
    return true;
  }
  return ReadPicture(s, s.channels, out);
}

SurfaceRef Queue::SurfaceOf(const Texture* texture) {
  if (const auto* t = dynamic_cast<const Texture2D*>(texture)) return TextureSurface(*t);
  if (const auto* rt = dynamic_cast<const RenderTexture*>(texture)) return TargetSurface(*rt);
  return nullptr;
}

const SurfaceRef& Queue::AtlasSurface(int page) {
  QueueState& q = Q();
  while (q.atlas.size() <= static_cast<std::size_t>(page)) {
    auto s = std::make_shared<Surface>();
    s->kind = Surface::Kind::Atlas;
    s->atlas = &GlyphAtlas::Get();
    s->page = static_cast<int>(q.atlas.size());
    s->width = s->height = GlyphAtlas::kPageSize;
    s->name = "glyph atlas page " + std::to_string(s->page);
    q.atlas.push_back(std::move(s));
  }
  return q.atlas[static_cast<std::size_t>(page)];
}

void Queue::RunAtlasUsesBefore(int frame) {
  QueueState& q = Q();
  // The frame under way is still being recorded: none of its commands runs here.
  frame = std::min(frame, Time::frameCount());
  bool sampled = false;
  for (const auto& c : q.commands) {
    if (c->frame >= frame) break;
    c->ForEachSource([&sampled](const SurfaceRef& s) { sampled = sampled || s->kind == Surface::Kind::Atlas; });
    if (sampled) break;
  }
  if (!sampled) return;
  const bool ready = Ready();
  if (!ready) q.failure = GpuContext::available() ? "the device's shaders do not build" : GpuContext::failure();
  // The commands of a frame follow those of the frames before: the ones
  // that run are the front of the list.
  std::size_t n = 0;
  while (n < q.commands.size() && q.commands[n]->frame < frame) ++n;
  std::vector<std::unique_ptr<Command>> run(std::make_move_iterator(q.commands.begin()),
                                            std::make_move_iterator(q.commands.begin() + static_cast<std::ptrdiff_t>(n)));
  q.commands.erase(q.commands.begin(), q.commands.begin() + static_cast<std::ptrdiff_t>(n));
  for (auto& c : run) {
    if (ready) Execute(*c);
    Recycle(std::move(c));
  }
}

const MeshRef& Queue::MeshOf(const Mesh& mesh) {
  QueueState& q = Q();
  KeptMesh& k = q.meshes[mesh.GetInstanceID()];
  if (!k.snapshots.empty() && k.version == mesh.version()) return k.snapshots[k.current];
  k.life = mesh.lifetime();
  k.version = mesh.version();
  // A snapshot only this list holds is drawn by no command still waiting.
  std::size_t pick = k.snapshots.size();
  for (std::size_t i = 0; i < k.snapshots.size(); ++i)
    if (k.snapshots[i].use_count() == 1) {
      pick = i;
      break;
    }
  if (pick == k.snapshots.size()) k.snapshots.push_back(std::make_shared<MeshData>());
  k.current = pick;
  MeshData& m = *k.snapshots[pick];
  m.positions = mesh.vertices();
  m.normals = mesh.normals();
  m.uvs = mesh.uv();
  m.indices.assign(mesh.triangles().begin(), mesh.triangles().end());
  m.boundsMin = m.boundsMax = Vector3(0.0f);
  if (!m.positions.empty()) {
    m.boundsMin = m.boundsMax = m.positions[0];
    for (const Vector3& p : m.positions) {
      m.boundsMin = glm::min(m.boundsMin, p);
      m.boundsMax = glm::max(m.boundsMax, p);
    }
  }
  m.edited = true;
  return k.snapshots[pick];
}

std::uint64_t Queue::generation() { return Q().generation; }

void Queue::ResetForTests() {
  QueueState& q = Q();
  GpuContext::SimulateFailureForTests(false);
  for (auto& c : q.commands) Recycle(std::move(c));
  q.commands.clear();
  q.failure.clear();
  q.readBacks = 0;
  if (q.screen) q.screen->orphan = true;
  q.screen.reset();
  for (auto& [id, k] : q.targets)
    if (k.value) k.value->orphan = true;
  q.targets.clear();
  ++engine::detail::drawnWrites;
  q.textures.clear();
  q.forgotten.clear();
  q.meshes.clear();
  ++q.generation;
}

}  // namespace engine::gpu
