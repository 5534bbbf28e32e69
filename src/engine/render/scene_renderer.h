#pragma once
// Draws a camera's scene: the mesh renderers of its culling mask whose
// object has a mesh filter with a mesh (the built-in primitives, model
// meshes), each inside the camera's culling matrix, with the depth test, its
// material's main colour ("_Color", else the particle shaders' "_TintColor")
// and texture ("_MainTex", through the mesh's texture coordinates), lit by
// the frame's first directional light that reaches the camera's layers and
// by the ambient colour (shaders named
// "Unlit" or "Particles", and "UI/", "Sprites/" or "Hidden/" ones, are not
// lit), and fogged by the scene's fog (RenderSettings) at its view depth
// ("UI/" and "Hidden/" shaders take none). A material that samples
// "_ReflectionTex" (a mirror's, the water's) takes it at the fragment's
// place on the camera's picture, unlit (the reflection was lit when it was
// drawn), and is left out of its own reflection. The opaque draws go to the
// device in the order that changes the least between them: by queue, then
// by look (state, colour, lighting) and texture, nearest first within.
// Materials in queues above 2500 (or of "Transparent" and particle shaders)
// blend, after the opaque ones, by sorting layer and order, then queue,
// then farthest first, among the camera's canvases: those that sort below a
// canvas's layer and order (or, at those, below the lowest queue of its
// graphics' materials) go before it, the rest after it; a material's stencil
// properties ("_Stencil", "_StencilComp", "_StencilOp") apply as on the UI. A mesh's
// back faces (wound anticlockwise on the picture) stay undrawn, unless its
// material's "_Cull" says otherwise (0 none, 1 front, 2 back) or its shader
// draws both ("UI/", "Sprites/", particles); a camera drawing with
// GL.invertCulling (a mirror's) and a mesh whose model mirrors it swap them.
//
// Effects draw with their renderer's material (its "_TintColor", else
// "_Color", and "_MainTex"; "Additive" shaders blend by adding), from
// vertices made each frame: a particle system's live particles as quads
// facing the camera (their size, colour and rotation of their age), a
// trail's points from its object back and a line renderer's positions as
// strips facing the camera, a sprite renderer's sprite as a quad of its rect
// around its pivot. Particles, trails and lines without a material draw
// nothing. Each projector throws its picture onto the opaque meshes inside
// its frustum and off its ignored layers, in a second pass over them.
// A skinned mesh renderer draws its own mesh as a mesh renderer draws its
// filter's, in the mesh's bind pose (nothing poses it).
//
// Meshes have no sub-meshes: each material of a renderer's list draws the
// whole mesh, in the list's order, culled once for all of them. An opaque
// one past the first draws after the first materials of its queue (so it
// shows over its own first where they meet at one depth); a blended one
// goes among the blended draws, after the draws of its renderer made before
// it. An empty place past the first draws nothing; projectors throw onto a
// renderer's first opaque draw alone.
namespace engine {

class Camera;
namespace gpu {
struct Command;
}

class SceneRenderer {
 public:
  // The camera's matrices, light and mesh draws into its pass.
  static void Record(const Camera& camera, gpu::Command& pass);
};

}  // namespace engine
