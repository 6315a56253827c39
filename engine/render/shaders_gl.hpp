/*
 * Holds the GLSL text of the renderer's programs, present only when FLOE_GL is defined. Strings
 * that begin with a #version line are either whole shaders or, like kInstancedMeshInputs, the head
 * that a vertex body is appended to. The others are pieces to be joined in order: kWaveFunction
 * before both water bodies, and kLightingCommon before the mesh and water fragment bodies, which
 * call its functions. Since #version has to open a shader, those strings start right after the raw
 * string's bracket. Attribute locations and uniform names are the contract with the code that
 * draws, so a rename here needs one there too.
 */
#pragma once
// GLSL ES 3.00 sources of the renderer; the same text runs on OpenGL ES 3.0 and WebGL 2.
#if defined(FLOE_GL)

namespace floe::shaders {

// What every instanced mesh vertex reads: the mesh's vertex, the instance's matrix and colour.
inline constexpr const char* kInstancedMeshInputs = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColour;
layout(location = 8) in vec4 aVertexColour;
mat4 InstanceModel() {
  return mat4(aModel0, aModel1, aModel2, aModel3);
}
// Inverse-transpose of rotation * scale without inverting: divide by the squared axis scales.
vec3 InstanceNormal() {
  vec3 scale2 = vec3(dot(aModel0.xyz, aModel0.xyz), dot(aModel1.xyz, aModel1.xyz), dot(aModel2.xyz, aModel2.xyz));
  return mat3(InstanceModel()) * (aNormal / max(scale2, vec3(1e-8)));
}
)";

// Lit meshes, instanced: toon bands, rim light, hemisphere ambient, shadow map, fog.
inline constexpr const char* kMeshVertexBody = R"(
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColour;
out vec4 vShadow;
void main() {
  vec4 world = InstanceModel() * vec4(aPosition, 1.0);
  vNormal = InstanceNormal();
  vWorld = world.xyz;
  vUv = aUv;
  vColour = aColour * aVertexColour;
  vShadow = uLightViewProjection * world;
  gl_Position = uViewProjection * world;
}
)";

// ShadowAt treats points outside the shadow map as lit, so the map's edge casts no dark border,
// and the 0.0015 offset keeps a surface from shadowing itself. ToonLight expects unit vectors: ndl
// 0.2 gives bands of 0.5, 0.5 gives 1, and below -0.02 gives 0. The rim is only partly tied to
// light: 0.12 remains in full shadow and 0.28 is reached when fully lit. Fog from 60 to 180 metres
// is half mixed at 120; an end not beyond the start turns it off, which also avoids dividing by
// zero.
inline constexpr const char* kLightingCommon = R"(
uniform vec3 uLightDirection;   // towards the light
uniform vec3 uLightColour;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColour;
uniform vec2 uFogRange;
uniform bool uShadowsOn;
uniform highp sampler2DShadow uShadowMap;

float ShadowAt(vec4 shadowClip) {
  if (!uShadowsOn) return 1.0;
  vec3 p = shadowClip.xyz / shadowClip.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // One compare with linear filtering: the four nearest texels blended, a soft 2x2 edge. Four
  // such taps (3x3) cost a software rasteriser a seventh of the whole frame for little to see.
  return texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
}

// Soft toon bands: shadowed, half lit, fully lit.
vec3 ToonLight(vec3 base, vec3 n, vec3 world, float shadow) {
  float ndl = dot(n, uLightDirection);
  float bands = 0.5 * smoothstep(-0.02, 0.08, ndl) + 0.5 * smoothstep(0.35, 0.45, ndl);
  float lit = bands * shadow;
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vec3 colour = base * (ambient * 0.72 + uLightColour * lit * 0.5);
  vec3 toEye = normalize(uCameraPosition - world);
  float rim = smoothstep(0.62, 0.78, 1.0 - max(dot(n, toEye), 0.0));
  colour += rim * (0.12 + 0.16 * lit) * mix(vec3(1.0), base, 0.3);
  return colour;
}

vec3 ApplyFog(vec3 colour, vec3 world) {
  if (uFogRange.y <= uFogRange.x) return colour;
  float f = clamp((distance(world, uCameraPosition) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  return mix(colour, uFogColour, f);
}
)";

// Follows kLightingCommon. Unlit meshes skip the bands, rim and shadow but still fade into the
// fog, so they do not stand out at a distance. The normal is normalized again because
// interpolation shortens it, and it is flipped on back faces so that both sides of an open mesh
// are lit from the side that is seen. Alpha is the product of instance, vertex and texture alpha;
// light and fog leave it alone.
inline constexpr const char* kMeshFragmentBody = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
in vec4 vColour;
in vec4 vShadow;
uniform bool uUnlit;
uniform bool uReceiveShadow;
uniform bool uTextured;
uniform sampler2D uTexture;
out vec4 outColour;
void main() {
  vec4 base = vColour;
  if (uTextured) base *= texture(uTexture, vUv);
  if (uUnlit) {
    outColour = vec4(ApplyFog(base.rgb, vWorld), base.a);
    return;
  }
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float shadow = uReceiveShadow ? ShadowAt(vShadow) : 1.0;
  outColour = vec4(ApplyFog(ToonLight(base.rgb, n, vWorld, shadow), vWorld), base.a);
}
)";

// Silhouettes: flagged meshes again, only where something nearer hides them. The vertices come
// `uPull` metres towards the eye first, so a sled sunk a little into the snow it rides on is not
// drawn through it.
inline constexpr const char* kSilhouetteVertexBody = R"(
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform float uPull;
out vec3 vNormal;
out vec3 vToEye;
out vec4 vColour;
void main() {
  vec3 world = (InstanceModel() * vec4(aPosition, 1.0)).xyz;
  vec3 toEye = uCameraPosition - world;
  world += normalize(toEye) * min(uPull, length(toEye) * 0.5);
  vNormal = InstanceNormal();
  vToEye = toEye;
  vColour = aColour * aVertexColour;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// The dot product is taken without its sign, so faces turned away shade like those turned towards
// the eye. rim runs from 0 where the surface faces the eye to 1 at the outline. The colour is half
// the mesh's own and half the tint, slightly darkened, then lifted by up to 0.35. Opacity comes
// from the tint alone: with uTint.a at 0.5 it goes from 0.4 in the middle to 0.5 at the outline,
// whatever alpha the mesh has.
inline constexpr const char* kSilhouetteFragment = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
in vec3 vToEye;
in vec4 vColour;
uniform vec4 uTint;
out vec4 outColour;
void main() {
  // Brighter towards the outline, so the shape reads against the wall in front of it.
  float rim = 1.0 - abs(dot(normalize(vNormal), normalize(vToEye)));
  vec3 colour = mix(vColour.rgb, uTint.rgb, 0.5) * 0.85 + rim * 0.35;
  outColour = vec4(colour, uTint.a * (0.8 + 0.2 * rim));
}
)";

// The 3D scene drawn below full resolution, stretched over the screen: one triangle covering it.
inline constexpr const char* kUpscaleVertex = R"(#version 300 es
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The scene may fill only a corner of its texture. With 960 of 1280 texels drawn across,
// uUvScale.x is 0.75 and uUvMax.x is 959.5 / 1280; both have to be updated whenever the drawn size
// changes. Without the min, linear filtering at the far edges would mix in texels beyond the drawn
// part. Alpha is set to 1 so that whatever blending left in the scene's alpha does not reach the
// screen.
inline constexpr const char* kUpscaleFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uUvScale;  // the drawn corner of the texture
uniform vec2 uUvMax;    // half a texel in from that corner's edge, so nothing outside bleeds in
out vec4 outColour;
void main() {
  outColour = vec4(texture(uScene, min(vUv * uUvScale, uUvMax)).rgb, 1.0);
}
)";

// Draws casters from the light's point of view. Position and matrix sit at the same locations as
// in kInstancedMeshInputs, so the same vertex setup serves both; change them together.
// uLightViewProjection has to equal the one given to the mesh and water programs, otherwise
// shadows are looked up in the wrong place.
inline constexpr const char* kDepthVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uLightViewProjection;
void main() {
  gl_Position = uLightViewProjection * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
}
)";

// Depth is written without any help from the shader, but OpenGL ES still needs a fragment stage to
// link the program. Nothing is sampled or discarded, so a mesh with a partly transparent texture
// casts the shadow of its whole geometry.
inline constexpr const char* kDepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// Two crossing waves. The grid's vertices ride them; the fragments evaluate them again for
// their normals, so a coarse grid under short waves still shades smoothly.
inline constexpr const char* kWaveFunction = R"(
uniform vec4 uWaves;        // amplitude, wave length, speed, time
// Height above the plane at xz; `slope` gets d(height)/dx and d(height)/dz.
float WaveHeight(vec2 xz, out vec2 slope) {
  float k = 6.2831853 / max(uWaves.y, 0.01);
  float t = uWaves.w * uWaves.z;
  float a = uWaves.x;
  float p1 = k * (xz.x * 0.8 + xz.y * 0.6) + t * 1.3;
  float p2 = k * 1.7 * (xz.x * -0.5 + xz.y * 0.86) + t * 1.9;
  slope = a * k * cos(p1) * vec2(0.8, 0.6) + a * 0.5 * k * 1.7 * cos(p2) * vec2(-0.5, 0.86);
  return a * sin(p1) + a * 0.5 * sin(p2);
}
)";

// Draws one grid patch many times, with gl_InstanceID alone choosing the place. With uWaterPatches
// at (2, 5, 4), instance 6 falls in row 1, column 2, so tile (4, 6). aPosition.xz counts cells
// inside the patch; if it runs from 0 to uWaterPatchCells, neighbouring patches meet at the same
// xz, get the same height and leave no crack. Patches per row must be above 0. Waves move vertices
// only up and down, so the fragment shader can evaluate the same function at the interpolated xz.
inline constexpr const char* kWaterVertexBody = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform vec4 uWaterLattice;   // corner x, corner z, cell size, height
uniform vec3 uWaterPatches;   // first patch x, first patch z, patches per row
uniform float uWaterPatchCells;
out vec3 vWorld;
out vec4 vShadow;
void main() {
  float row = floor(float(gl_InstanceID) / uWaterPatches.z);
  vec2 tile = uWaterPatches.xy + vec2(float(gl_InstanceID) - row * uWaterPatches.z, row);
  vec2 xz = uWaterLattice.xy + (tile * uWaterPatchCells + aPosition.xz) * uWaterLattice.z;
  vec2 slope;
  float h = WaveHeight(xz, slope);
  vec4 world = vec4(xz.x, uWaterLattice.w + h, xz.y, 1.0);
  vWorld = world.xyz;
  vShadow = uLightViewProjection * world;
  gl_Position = uViewProjection * world;
}
)";

// The two waves peak at 1.5 times the amplitude together, so crestness stays within -1 to 1. With
// amplitude 0.2, foam starts at a height of 0.165 and is full at 0.24; the small floor avoids
// dividing by zero on flat water. Looking straight down shows the deep colour, a grazing view the
// shallow one. Shadow removes at most half of the direct light but all of the sparkle. Crests are
// also more opaque: a base alpha of 0.6 becomes 0.8.
inline constexpr const char* kWaterFragmentBody = R"(
in vec3 vWorld;
in vec4 vShadow;
uniform vec4 uDeepColour;
uniform vec4 uShallowColour;
out vec4 outColour;
void main() {
  vec2 slope;
  float h = WaveHeight(vWorld.xz, slope);
  vec3 n = normalize(vec3(-slope.x, 1.0, -slope.y));
  float crestness = h / max(uWaves.x * 1.5, 0.0001);
  vec3 toEye = normalize(uCameraPosition - vWorld);
  float facing = clamp(dot(n, toEye), 0.0, 1.0);
  vec4 base = mix(uShallowColour, uDeepColour, facing);
  float shadow = ShadowAt(vShadow);
  vec3 colour = base.rgb * (mix(uGroundAmbient, uSkyAmbient, 0.8) * 0.7 + uLightColour * 0.45 * (0.5 + 0.5 * shadow));
  vec3 halfway = normalize(uLightDirection + toEye);
  float sparkle = smoothstep(0.965, 0.98, dot(n, halfway)) * shadow;
  float crest = smoothstep(0.55, 0.8, crestness);
  colour = mix(colour, vec3(1.0), max(sparkle * 0.8, crest * 0.35));
  outColour = vec4(ApplyFog(colour, vWorld), mix(base.a, 1.0, crest * 0.5));
}
)";

// Sprites and glyphs: screen UI (pixel matrix) and world texts/sprites (camera matrix).
inline constexpr const char* kSpriteVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec4 aUvRect;
layout(location = 3) in vec4 aColour;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec4 aFill;
layout(location = 6) in vec4 aOutline;
uniform mat4 uMatrix;
out vec2 vLocal;
out vec2 vUv;
out vec4 vColour;
flat out vec4 vShape;
flat out vec4 vFill;
out vec4 vOutline;
void main() {
  vLocal = aLocal;
  vUv = mix(aUvRect.xy, aUvRect.zw, aLocal);
  vColour = aColour;
  vShape = aShape;
  vFill = aFill;
  vOutline = aOutline;
  gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

// Kinds 1 to 3 use a signed distance, negative inside, which Coverage turns into an edge about a
// pixel wide at any scale. A ring of size 40 and stroke 5 covers radii 15 to 20. Kinds 4 to 7
// sample the icons, 15 is a glyph, and others stay a full rectangle. Glyphs lay the fill over the
// outline, divide by the joint alpha to get straight colour, and return before the radial fill,
// which therefore never cuts text. That fill hides whatever lies beyond the amount: a point a
// quarter turn from the start shows at 0.3 but not at 0.2.
inline constexpr const char* kSpriteFragment = R"(#version 300 es
precision highp float;
in vec2 vLocal;
in vec2 vUv;
in vec4 vColour;
flat in vec4 vShape;   // kind, corner radius or stroke, rect width, rect height (same units)
flat in vec4 vFill;    // radial fill on (1), amount, start (turns), glyph outline width
in vec4 vOutline;
uniform sampler2D uIcons;
uniform sampler2D uFont;
uniform float uFontDistanceScale;  // texels of distance per unit of the stored value
out vec4 outColour;

float Coverage(float d) {
  float w = max(fwidth(d), 1e-4);
  return clamp(0.5 - d / w, 0.0, 1.0);
}

void main() {
  int kind = int(vShape.x + 0.5);
  vec2 size = vShape.zw;
  vec2 p = (vLocal - 0.5) * size;
  float alpha = 1.0;
  vec3 shade = vec3(1.0);
  if (kind == 1 || kind == 2) {
    float radius = 0.5 * min(size.x, size.y);
    float d = (length((vLocal - 0.5) * 2.0) - 1.0) * radius;
    if (kind == 2) d = abs(d + 0.5 * vShape.y) - 0.5 * vShape.y;
    alpha = Coverage(d);
  } else if (kind == 3) {
    float r = min(vShape.y, 0.5 * min(size.x, size.y));
    vec2 q = abs(p) - (0.5 * size - r);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    alpha = Coverage(d);
  } else if (kind >= 4 && kind <= 7) {
    vec4 icon = texture(uIcons, vUv);
    alpha = icon.a;
    shade = icon.rgb;
  } else if (kind == 15) {
    float d = (texture(uFont, vUv).r - 0.502) * uFontDistanceScale;  // texels from the outline, inside > 0
    float w = max(fwidth(d), 1e-4);
    float fill = clamp(d / w + 0.5, 0.0, 1.0);
    float outline = clamp((d + vFill.w) / w + 0.5, 0.0, 1.0) * vOutline.a;
    vec4 body = vec4(vColour.rgb, vColour.a * fill);
    vec4 edge = vec4(vOutline.rgb, outline);
    float a = body.a + edge.a * (1.0 - body.a);
    if (a <= 0.0) discard;
    outColour = vec4((body.rgb * body.a + edge.rgb * edge.a * (1.0 - body.a)) / a, a);
    return;
  }
  if (vFill.x > 0.5) {
    vec2 c = vLocal - 0.5;
    float turns = fract(atan(c.x, -c.y) / 6.2831853 - vFill.z + 1.0);
    if (turns > vFill.y) alpha = 0.0;
  }
  if (alpha <= 0.0) discard;
  outColour = vec4(vColour.rgb * shade, vColour.a * alpha);
}
)";

// Particles: instanced camera-facing quads.
inline constexpr const char* kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPositionSize;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aRotationShape;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColour;
flat out float vShape;
void main() {
  float c = cos(aRotationShape.x), s = sin(aRotationShape.x);
  vec2 corner = vec2(c * aCorner.x - s * aCorner.y, s * aCorner.x + c * aCorner.y);
  vec3 world = aPositionSize.xyz + (uCameraRight * corner.x + uCameraUp * corner.y) * aPositionSize.w * 0.5;
  vCorner = aCorner;
  vColour = aColour;
  vShape = aRotationShape.y;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// A shape value above 0.5 gives a soft disc, anything else the full square. The disc is solid up
// to 0.55 of the radius, half transparent at 0.775 and gone at 1, so the quad's corners are
// discarded. vCorner is the corner before rotation, which keeps the disc fixed to its quad.
inline constexpr const char* kParticleFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in vec4 vColour;
flat in float vShape;
out vec4 outColour;
void main() {
  float alpha = 1.0;
  if (vShape > 0.5) {
    alpha = 1.0 - smoothstep(0.55, 1.0, length(vCorner));
  }
  if (alpha <= 0.0) discard;
  outColour = vec4(vColour.rgb, vColour.a * alpha);
}
)";

}  // namespace floe::shaders

#endif
