#pragma once
// The drawing that waits for someone to look at it. Every camera draw, the
// screen's overlay UI, every blit and fill is recorded here as a command
// (engine/render/gpu_device.h), in the order the engine made them; nothing
// runs on the device until pixels are read (a capture, ReadPixels, a shot,
// a screenshot), and then everything waiting runs in that order, so a read
// sees exactly what immediate drawing would have left.
//
// At the end of each frame the queue drops what nobody can see any more:
// a command whose target is wholly repainted later (each frame starts the
// screen afresh, a camera that clears its whole target repaints it) before
// anything still waiting reads it, and a command into a texture nobody owns.
// So a frame whose pixels nobody reads costs its recording and nothing on
// the device.
//
// The engine's textures, render targets and meshes meet the device here as
// surfaces and mesh snapshots, kept by the object's id for as long as it
// lives. Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/gpu_device.h"

namespace engine {
class Mesh;
class RenderTexture;
class Texture;
class Texture2D;
}  // namespace engine

namespace engine::gpu {

class Queue {
 public:
  // Whether draws are recorded: always, unless the device is known not to start.
  static bool Recording();
  // A new command at the end, written by the caller (its lists empty, their
  // room kept from earlier use: a command `site` recorded before, when one
  // is spare, so that a frame that records what the last one did allocates
  // nothing).
  static Command& Append(Command::Kind kind, SurfaceRef target, const void* site = nullptr);
  // Drops the commands whose pixels nobody will see (see above).
  static void Prune();
  // Runs everything waiting; false (failure() says why) when the device cannot.
  static bool Flush();
  // The surface's pixels, read back after a flush unless nothing drew into
  // it since the last read; null when the device cannot give them.
  static const PixelSurface* Read(Surface& surface);
  // The surface's pixels a strip of at most `rows` rows at a time, from its
  // top strip down, each handed to `take` (its lowest row y, its row count,
  // its pixels bottom row first, valid during the call) after everything
  // waiting has run; one read-back, and no copy of the whole surface in
  // memory. False (failure() says why) when the device cannot give them or
  // `take` refused a strip.
  static bool ReadInStrips(Surface& surface, int rows,
                           const std::function<bool(int y, int count, const Color32* pixels)>& take);
  // A read of the surface's pixels that does not wait for the device
  // (gpu::StartReadBack), started after everything waiting has run; false
  // (failure() says why) when the device cannot. Until its pixels are taken
  // the read is kept here: a flush that would draw over them takes them
  // first (waiting for the device then).
  static bool StartRead(SurfaceRef surface, AsyncRead& read);
  // Whether the read has ended (read.taken or read.failed), without waiting;
  // a read that is taken counts as a read-back.
  static bool FinishRead(AsyncRead& read);
  // The read goes (its owner is done with it or gives it up).
  static void DropRead(AsyncRead& read);
  static const std::string& failure();
  // Pixels read back from the device since the last reset.
  static int readBacks();
  // The bytes of the read-back copies the screen and the live render
  // textures keep now (benchmarks).
  static std::int64_t ReadBackBytes();
  // Commands waiting, and the i-th of them (benchmarks, tests).
  static std::size_t pending();
  static const Command& PendingAt(std::size_t i);

  // The screen, at the screen's size (a new surface when the size changes).
  static SurfaceRef ScreenSurface();
  // A render texture's surface, made at its size on first use (which
  // creates the texture).
  static SurfaceRef TargetSurface(const RenderTexture& rt);
  // The texture's surface goes (released or destroyed): commands still
  // waiting keep theirs, the next use makes a fresh one.
  static void ForgetTarget(const RenderTexture& rt);
  // A texture's pixels as they are now (a new surface after each change).
  static SurfaceRef TextureSurface(const Texture2D& texture);
  // A copy of the box of a target (the screen's or a render texture's
  // surface) to (toX, toY) of the texture, recorded among the draws: the
  // texture's present version (already counted by the caller) is a new
  // surface whose pixels are those of `pixels` (the earlier ones in memory),
  // else of `base` (the earlier surface, on the device), else unset (the
  // copy covers it whole), with the box copied over them when it runs.
  static void CopyToPicture(const Texture2D& texture, std::shared_ptr<const std::vector<std::uint8_t>> pixels,
                            SurfaceRef base, SurfaceRef from, const PixelBox& box, int toX, int toY);
  // The pixels a draw took of the texture at its present version, from its
  // surface while they wait for the upload, else read back from the
  // device (after the copies still waiting to be made into it); false when
  // there are none to take.
  static bool PicturePixels(const Texture2D& texture, std::vector<std::uint8_t>& out);
  // The surface of a texture that has pixels (a Texture2D or a render
  // texture), else null.
  static SurfaceRef SurfaceOf(const Texture* texture);
  // A page of the glyph atlas (engine/render/glyph_atlas.h).
  static const SurfaceRef& AtlasSurface(int page);
  // Runs, in order, the commands recorded before frame `frame` when one of
  // them samples the glyph atlas: the atlas is about to reuse the room of
  // glyphs last drawn before that frame (without a device they are dropped).
  static void RunAtlasUsesBefore(int frame);
  // A mesh's arrays as they are now (another snapshot after each change:
  // one that no waiting command holds, refilled, else a new one).
  static const MeshRef& MeshOf(const Mesh& mesh);
  // Goes up at each reset: surfaces and snapshots taken before it are no
  // longer the queue's.
  static std::uint64_t generation();

  // Nothing waiting, no surfaces kept, no read-backs counted (tests).
  static void ResetForTests();
};

}  // namespace engine::gpu
