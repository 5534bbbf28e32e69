#pragma once
// The device's shader programs as GLSL ES 3.00 sources (gpu_shaders.cpp),
// compiled by the backend (gpu_device.cpp) the first time it draws.
namespace engine::gpu::shaders {

// The UI: world positions through a view-projection, vertex colours, the
// main picture (or the glyph atlas's coverage) and a second picture through
// uv1 (emoji cells); programs for grey, opaque and screen-switch graphics.
extern const char* const kUiVertex;
extern const char* const kUiFragment;
// Mesh renderers: the main colour and texture, one directional light and
// the ambient colour, a reflection sampled at the fragment's place on the
// viewing camera's picture, and the scene's fog by view depth.
// Their vertex stages follow the version line and one of the two forms of a
// mesh's place: by draw (uniforms) or by instance (attributes), for a run of
// draws of one mesh in one look drawn at once.
extern const char* const kVersion;
extern const char* const kPlaceByDraw;
extern const char* const kPlaceByInstance;
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// The same for the draws that take neither the fog nor a reflection: the
// pixels the first pair gives them, for less work a pixel.
extern const char* const kMeshPlainVertex;
extern const char* const kMeshPlainFragment;
// Effects (particles, trails, lines, sprites): world-space vertices with
// colours and texture coordinates, tinted by the material's colour.
extern const char* const kEffectVertex;
extern const char* const kEffectFragment;
// A projector's second pass over a receiving mesh: its picture at the place
// the projector's matrix puts each fragment, inside its frustum.
extern const char* const kProjectorVertex;
extern const char* const kProjectorFragment;
// Full-target passes: a copy of the source, and the three passes of the
// blur shader "VaskGame/Efx/RapidBlurEffect".
extern const char* const kFullVertex;
extern const char* const kCopyFragment;
// The depth of a 16-bit depth texture written as the fragments' depth, one
// pixel to one (the depth drawn so far, when a target's stencil comes).
extern const char* const kDepthCopyFragment;
// The blur follows the version line, after kRapidBlurSameSize where the
// source has the target's size.
extern const char* const kRapidBlurSameSize;
extern const char* const kRapidBlurFragment;
// Quads in the target's 0..1 square with texture coordinates, copying the source.
extern const char* const kQuadVertex;
// The underwater fog "Hidden/UnderWaterFog" (pass 0): quads whose vertices
// carry in z the row of their corner's ray; the fragment finds its world
// point from the camera's depth and mixes the fog colour in by the length
// of the way to it that lies under the fog's top.
extern const char* const kUnderWaterFogVertex;
extern const char* const kUnderWaterFogFragment;

}  // namespace engine::gpu::shaders
