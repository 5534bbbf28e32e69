#include "engine/render/gpu_shaders.h"

namespace engine::gpu::shaders {

// How much of a fragment's own colour the scene's fog leaves at view depth
// z: linear (end - z) / (end - start), exponential e^(-d z), squared
// exponential e^(-(d z)^2), clamped to 0..1; uFogMode 0 is no fog. uFogParams
// holds the density, the start and the end.
#define FOG_FUNCTION \
  "float Clearness(float z) {\n" \
  "  float f = 1.0;\n" \
  "  if (uFogMode == 1) f = (uFogParams.z - z) / max(uFogParams.z - uFogParams.y, 1e-6);\n" \
  "  else if (uFogMode == 2) f = exp(-uFogParams.x * z);\n" \
  "  else if (uFogMode == 3) { float e = uFogParams.x * z; f = exp(-e * e); }\n" \
  "  return clamp(f, 0.0, 1.0);\n" \
  "}\n"

const char* const kUiVertex = R"(#version 300 es
uniform mat4 uViewProjection;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv0;
layout(location = 3) in vec2 aUv1;
layout(location = 4) in float aShade;
out vec4 vColor;
out vec2 vUv0;
out vec2 vUv1;
flat out int vShade;
void main() {
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
  vColor = aColor;
  vUv0 = aUv0;
  vUv1 = aUv1;
  vShade = int(aShade + 0.5);
}
)";

// Shades: 0 the main picture tinted, 1 the glyph atlas's coverage (texture
// coordinates in atlas pixels) as the alpha of the vertex colour, 2 the
// second picture through uv1 tinted. Programs: 0 as it is, 1 grey by
// uParams.x, 2 the vertex alpha alone (the picture's own alpha dropped), 3
// the screen switch: the picture gives way to a round opening that grows
// from the centre with uParams.x (0 nothing open, 1 all open, a little past
// the corners), round on the target for a picture uParams.y times as wide
// as high there. A fragment whose picture is less opaque than uShapeBelow
// (its own alpha, a glyph's coverage, before any tint) is dropped: a mask
// writes its shape so.
const char* const kUiFragment = R"(#version 300 es
precision highp float;
uniform sampler2D uMain;
uniform sampler2D uSecond;
uniform int uProgram;
uniform vec4 uParams;
uniform float uShapeBelow;
in vec4 vColor;
in vec2 vUv0;
in vec2 vUv1;
flat in int vShade;
out vec4 fragColor;
void main() {
  vec4 c;
  float shape;
  if (vShade == 1) {
    shape = texture(uMain, vUv0 / vec2(textureSize(uMain, 0))).r;
    c = vec4(vColor.rgb, vColor.a * shape);
  } else if (vShade == 2) {
    vec4 t = texture(uSecond, vUv1);
    shape = t.a;
    c = t * vColor;
  } else {
    vec4 t = texture(uMain, vUv0);
    shape = t.a;
    c = t * vColor;
  }
  if (shape < uShapeBelow) discard;
  if (uProgram == 1) {
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    c.rgb = mix(c.rgb, vec3(grey), clamp(uParams.x, 0.0, 1.0));
  } else if (uProgram == 2) {
    c.a = vColor.a;
  } else if (uProgram == 3) {
    float aspect = uParams.y > 0.0 ? uParams.y : 1.0;
    vec2 p = (vUv0 - vec2(0.5)) * vec2(aspect, 1.0);
    float corner = 0.5 * sqrt(aspect * aspect + 1.0);
    float radius = clamp(uParams.x, 0.0, 1.0) * 1.0607 * corner;
    c.a *= smoothstep(radius - 0.01, radius + 0.01, length(p));
  }
  fragColor = c;
}
)";

// A mesh's place: a draw's model and normal matrices as uniforms, or, for a
// run of draws of one mesh in one look drawn as instances, each instance's as
// attributes. The vertex stages read it as MODEL and NORMAL_MATRIX, so that
// both forms do the same sums in the same order and an instance lands on the
// pixels its own draw would.
const char* const kVersion = "#version 300 es\n";
const char* const kPlaceByDraw = R"(uniform mat4 uModel;
uniform mat3 uNormalMatrix;
#define MODEL uModel
#define NORMAL_MATRIX uNormalMatrix
)";
const char* const kPlaceByInstance = R"(layout(location = 3) in mat4 aModel;
layout(location = 7) in mat3 aNormalMatrix;
#define MODEL aModel
#define NORMAL_MATRIX aNormalMatrix
)";

const char* const kMeshVertex = R"(uniform mat4 uViewProjection;
uniform mat4 uView;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
out vec3 vNormal;
out vec2 vUv;
out vec4 vClip;
out float vDepth;
void main() {
  vec4 world = MODEL * vec4(aPosition, 1.0);
  vec4 clip = uViewProjection * world;
  gl_Position = clip;
  vClip = clip;
  vDepth = -(uView * world).z;
  vNormal = NORMAL_MATRIX * aNormal;
  vUv = aUv;
}
)";

const char* const kMeshFragment = R"(#version 300 es
precision highp float;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform sampler2D uReflection;
uniform int uHasReflection;
uniform int uLit;
uniform vec3 uLightDirection;
uniform vec4 uLightColor;
uniform vec4 uAmbient;
uniform int uFogMode;
uniform vec4 uFogColor;
uniform vec3 uFogParams;
in vec3 vNormal;
in vec2 vUv;
in vec4 vClip;
in float vDepth;
out vec4 fragColor;
)" FOG_FUNCTION R"(
void main() {
  vec4 c = uColor * texture(uTexture, vUv);
  if (uHasReflection == 1) c.rgb *= texture(uReflection, vClip.xy / vClip.w * 0.5 + 0.5).rgb;
  if (uLit == 1) {
    vec3 n = normalize(vNormal);
    float lambert = max(dot(n, -uLightDirection), 0.0);
    c.rgb *= uAmbient.rgb + uLightColor.rgb * lambert;
  }
  c.rgb = mix(uFogColor.rgb, c.rgb, Clearness(vDepth));
  fragColor = c;
}
)";

const char* const kMeshPlainVertex = R"(uniform mat4 uViewProjection;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
out vec3 vNormal;
out vec2 vUv;
void main() {
  gl_Position = uViewProjection * (MODEL * vec4(aPosition, 1.0));
  vNormal = NORMAL_MATRIX * aNormal;
  vUv = aUv;
}
)";

const char* const kMeshPlainFragment = R"(#version 300 es
precision highp float;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform int uLit;
uniform vec3 uLightDirection;
uniform vec4 uLightColor;
uniform vec4 uAmbient;
in vec3 vNormal;
in vec2 vUv;
out vec4 fragColor;
void main() {
  vec4 c = uColor * texture(uTexture, vUv);
  if (uLit == 1) {
    vec3 n = normalize(vNormal);
    float lambert = max(dot(n, -uLightDirection), 0.0);
    c.rgb *= uAmbient.rgb + uLightColor.rgb * lambert;
  }
  fragColor = c;
}
)";

const char* const kEffectVertex = R"(#version 300 es
uniform mat4 uViewProjection;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
out vec4 vColor;
out vec2 vUv;
void main() {
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
  vColor = aColor;
  vUv = aUv;
}
)";

const char* const kEffectFragment = R"(#version 300 es
precision highp float;
uniform sampler2D uTexture;
uniform vec4 uColor;
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
void main() { fragColor = uColor * vColor * texture(uTexture, vUv); }
)";

const char* const kProjectorVertex = R"(#version 300 es
uniform mat4 uViewProjection;
uniform mat4 uView;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uProjector;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
out vec4 vProjected;
out vec3 vNormal;
out float vDepth;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  gl_Position = uViewProjection * world;
  vProjected = uProjector * world;
  vNormal = uNormalMatrix * aNormal;
  vDepth = -(uView * world).z;
}
)";

// Inside the projector's frustum's sides and on the faces turned to it, the
// projected picture at the fragment's place in it: a shadow (uMode 1) darkens
// by the picture's alpha times the strength (uParams.x), its taps spread
// over uParams.y texels; a plain projector (uMode 0) lays the picture, tinted,
// over the surface. The scene's fog thins it as it thins the surface.
const char* const kProjectorFragment = R"(#version 300 es
precision highp float;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform int uMode;
uniform vec4 uParams;
uniform vec3 uProjectorForward;
uniform int uFogMode;
uniform vec4 uFogColor;
uniform vec3 uFogParams;
in vec4 vProjected;
in vec3 vNormal;
in float vDepth;
out vec4 fragColor;
)" FOG_FUNCTION R"(
void main() {
  // Across the frustum's sides and beyond its near plane; past the far
  // plane the picture goes on (a mesh the frustum reaches receives it whole).
  if (vProjected.w <= 0.0) discard;
  vec3 p = vProjected.xyz / vProjected.w;
  if (any(greaterThan(abs(p.xy), vec2(1.0))) || p.z < -1.0) discard;
  if (dot(normalize(vNormal), uProjectorForward) >= 0.0) discard;
  vec2 uv = p.xy * 0.5 + 0.5;
  vec4 c;
  if (uMode == 1) {
    vec2 o = uParams.y / vec2(textureSize(uTexture, 0));
    float a = 0.25 * (texture(uTexture, uv + vec2(-o.x, -o.y)).a + texture(uTexture, uv + vec2(o.x, -o.y)).a +
                      texture(uTexture, uv + vec2(-o.x, o.y)).a + texture(uTexture, uv + vec2(o.x, o.y)).a);
    c = vec4(0.0, 0.0, 0.0, clamp(a * uParams.x, 0.0, 1.0));
  } else {
    c = uColor * texture(uTexture, uv);
  }
  c.a *= Clearness(vDepth);
  fragColor = c;
}
)";

const char* const kFullVertex = R"(#version 300 es
out vec2 vUv;
void main() {
  // One triangle over the whole target.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kCopyFragment = R"(#version 300 es
precision highp float;
uniform sampler2D uSource;
in vec2 vUv;
out vec4 fragColor;
void main() { fragColor = texture(uSource, vUv); }
)";

const char* const kDepthCopyFragment = R"(#version 300 es
precision highp float;
uniform highp sampler2D uSource;
void main() { gl_FragDepth = texelFetch(uSource, ivec2(gl_FragCoord.xy), 0).r; }
)";

// The blur's passes on whole pixels, each tap at the nearest pixel of the
// destination's place in the source and clamped at the edges; "_DownSampleValue"
// (uValue) widens them: pass 0 averages the four pixels at (+-o, +-o), o the
// value rounded; pass 1 (vertical) and pass 2 (horizontal) take the 7-tap
// binomial kernel 1 6 15 20 15 6 1 / 64 with taps 1 + o pixels apart; any
// other pass copies.
const char* const kRapidBlurSameSize = "#define SAME_SIZE\n";
const char* const kRapidBlurFragment = R"(precision highp float;
precision highp int;
uniform sampler2D uSource;
uniform ivec2 uSourceSize;
uniform ivec2 uTargetSize;
uniform ivec2 uOrigin;  // the area's lower left on the target
uniform int uPass;
uniform float uValue;
out vec4 fragColor;
ivec2 At(ivec2 p) {
  p = clamp(p, ivec2(0), uTargetSize - 1);
#ifdef SAME_SIZE
  return p;
#else
  // (p + 0.5) * source / target, rounded down: (2p + 1) * source over
  // 2 * target, both whole numbers held exactly in a float, with half a
  // step added to the numerator so that a quotient that is whole comes out
  // whole whatever the division's last bit. A float division runs on all
  // lanes at once, where a whole-number one is done lane by lane.
  vec2 n = vec2((2 * p + 1) * uSourceSize) + 0.5;
  return min(uSourceSize - 1, ivec2(floor(n / vec2(2 * uTargetSize))));
#endif
}
vec4 Tap(ivec2 p) { return texelFetch(uSource, At(p), 0); }
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy) - uOrigin;
  int o = int(floor(max(uValue, 0.0) + 0.5));
  // Every pass reads its taps through one loop of seven: the device runs
  // every side of a branch on the pass for every pixel, so passes written
  // apart would each read the others' taps as well. The down-sample's four
  // taps come first (the rest weigh nothing), the copy's one; the sums and
  // their order are those of the passes written apart.
  bool blur = uPass == 1 || uPass == 2;
  ivec2 axis = uPass == 1 ? ivec2(0, 1) : ivec2(1, 0);
  float w[7] = float[7](1.0, 6.0, 15.0, 20.0, 15.0, 6.0, 1.0);
  vec4 sum = vec4(0.0);
  for (int k = 0; k < 7; ++k) {
    ivec2 at = ivec2(0);
    float weight = k == 0 ? 1.0 : 0.0;
    if (blur) {
      at = axis * ((k - 3) * (1 + o));
      weight = w[k];
    } else if (uPass == 0) {
      at = ivec2(k == 0 || k == 2 ? -o : o, k < 2 ? -o : o);
      weight = k < 4 ? 1.0 : 0.0;
    }
    sum += weight * Tap(p + at);
  }
  fragColor = sum * (blur ? 1.0 / 64.0 : uPass == 0 ? 0.25 : 1.0);
}
)";

const char* const kQuadVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
out vec2 vUv;
void main() {
  vUv = aUv;
  gl_Position = vec4(aPosition * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kUnderWaterFogVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in float aCorner;
uniform mat4 uRays;
out vec2 vUv;
out vec3 vRay;
void main() {
  vUv = aUv;
  int row = clamp(int(aCorner + 0.5), 0, 3);
  vRay = vec3(uRays[0][row], uRays[1][row], uRays[2][row]);
  gl_Position = vec4(aPosition * 2.0 - 1.0, 0.0, 1.0);
}
)";

// vRay runs from the camera to the far plane at this fragment; the depth
// says how much of it the drawn point is away (nothing drawn: all of it).
// The fogged length is the part of the way under the fog's top, scaled by
// _DistanceParams.y and shortened by the start distance (-x). The scene's
// fog mode shapes how clear that length leaves the picture: linear between
// the scene's start and end (_SceneFogParams z, w), exponential by y,
// squared exponential by x, and without a mode the height density (2 w of
// _HeightParams). The fog colour's alpha scales how much fog there is.
const char* const kUnderWaterFogFragment = R"(#version 300 es
precision highp float;
uniform sampler2D uSource;
uniform sampler2D uDepth;
uniform int uHasDepth;
uniform mat4 uInverseProjection;
uniform float uFar;
uniform vec4 uColor;
uniform vec4 uCameraWS;
uniform vec4 uHeightParams;
uniform vec4 uDistanceParams;
uniform vec4 uSceneFogParams;
uniform vec4 uSceneFogMode;
in vec2 vUv;
in vec3 vRay;
out vec4 fragColor;
void main() {
  vec4 scene = texture(uSource, vUv);
  if (uHasDepth == 0) {
    fragColor = scene;
    return;
  }
  float raw = texture(uDepth, vUv).r;
  vec4 view = uInverseProjection * vec4(vUv * 2.0 - 1.0, raw * 2.0 - 1.0, 1.0);
  float eye = abs(view.z / view.w);
  vec3 toPoint = vRay * (uFar > 0.0 ? eye / uFar : 0.0);
  float cameraOver = uHeightParams.y;
  float pointOver = uCameraWS.y + toPoint.y - uHeightParams.x;
  bool cameraIn = uHeightParams.z > 0.5;
  bool pointIn = pointOver <= 0.0;
  float under = 0.0;
  if (cameraIn && pointIn) {
    under = 1.0;
  } else if (cameraIn != pointIn) {
    float crossing = cameraOver / (cameraOver - pointOver);
    under = cameraIn ? crossing : 1.0 - crossing;
  }
  float fogged = max(length(toPoint) * under * uDistanceParams.y + uDistanceParams.x, 0.0);
  int mode = int(uSceneFogMode.x + 0.5);
  float clearness;
  if (mode == 1) {
    clearness = fogged * uSceneFogParams.z + uSceneFogParams.w;
  } else if (mode == 2) {
    clearness = exp2(-uSceneFogParams.y * fogged);
  } else if (mode == 3) {
    float e = uSceneFogParams.x * fogged;
    clearness = exp2(-e * e);
  } else {
    clearness = exp(-2.0 * uHeightParams.w * fogged);
  }
  float amount = (1.0 - clamp(clearness, 0.0, 1.0)) * clamp(uColor.a, 0.0, 1.0);
  fragColor = vec4(mix(scene.rgb, uColor.rgb, amount), scene.a);
}
)";

}  // namespace engine::gpu::shaders
