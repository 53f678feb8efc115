// The GPU renderer's shader library, GLSL ES 3.00 in the GPU layer's sectioned form: the
// vertex function, and one fragment body built with and without edge anti-aliasing, for any
// paint type or for one.
#include "ICanvas/Drawing/MVLMcontext.h"

// Turns triangles in view coordinates into premultiplied pixels. The vertex functions map
// 0..viewSize to clip space with y flipped; vertexShader also hands on the unmapped position, so
// that fragments can apply scissorMat and paintMat themselves. Scissor coverage and, under
// EDGE_AA, edge coverage multiply all four channels, which suits blending with a source factor of
// one. A line with an equals sign builds another variant from an earlier body, so a change to that
// body reaches its variants too. The uniform blocks are std140: their field order and padding must
// match the bytes the renderer uploads.
const char* const mvlm_shader_source = R"glsl(//@ common
precision highp float;
precision highp int;

//@ vertex vertexShader
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 tcoord;
layout(std140) uniform VertexBuffer1 { vec2 viewSize; };
out vec2 fpos;
out vec2 ftcoord;
void main() {
  fpos = pos;
  ftcoord = tcoord;
  gl_Position = vec4(2.0 * pos.x / viewSize.x - 1.0, 1.0 - 2.0 * pos.y / viewSize.y, 0.0, 1.0);
}

//@ fragment fragmentShader
layout(std140) uniform FragmentBuffer0 {
  mat3 scissorMat;
  mat3 paintMat;
  vec4 innerCol;
  vec4 outerCol;
  vec2 scissorExt;
  vec2 scissorScale;
  vec2 extent;
  float radius;
  float feather;
  float strokeMult;
  float strokeThr;
  int texType;
  int type;
};
uniform sampler2D FragmentTexture0;
in vec2 fpos;
in vec2 ftcoord;
out vec4 outColor;

float sdroundrect(vec2 pt, vec2 ext, float rad) {
  vec2 d = abs(pt) - (ext - vec2(rad));
  return min(max(d.x, d.y), 0.0) + length(max(d, 0.0)) - rad;
}

float scissorMask(vec2 p) {
  vec2 sc = (scissorExt - abs((scissorMat * vec3(p, 1.0)).xy)) * scissorScale + 0.5;
  return clamp(sc.x, 0.0, 1.0) * clamp(sc.y, 0.0, 1.0);
}

vec4 sampled(vec2 uv) {
  vec4 color = texture(FragmentTexture0, uv);
  if (texType == 1) color = vec4(color.rgb * color.a, color.a);
  if (texType == 2) color = vec4(color.r);
  return color;
}

vec4 gradientPaint(float alpha) {
  vec2 pt = (paintMat * vec3(fpos, 1.0)).xy;
  float d = clamp((sdroundrect(pt, extent, radius) + feather * 0.5) / feather, 0.0, 1.0);
  return mix(innerCol, outerCol, d) * alpha;
}

vec4 imagePaint(float alpha) {
  vec2 pt = (paintMat * vec3(fpos, 1.0)).xy / extent;
  return sampled(pt) * innerCol * alpha;
}

vec4 textPaint() {
#ifdef ALPHA_TEXELS
  return innerCol * texture(FragmentTexture0, ftcoord).r;
#else
  return sampled(ftcoord) * innerCol;
#endif
}

// PAINT_SOLID, PAINT_GRADIENT, PAINT_IMAGE or PAINT_TEXT build a shader for one paint type; without
// them the type is chosen per draw. A software rasteriser runs every branch of a shader
// for every pixel, so one type per shader saves the others' work. A solid colour is a
// gradient whose two colours are the same: it needs none of the gradient's distance work.
// ALPHA_TEXELS: text from a one-channel atlas, without the texture type's choices.
// PAINT_TEXELS draws premultiplied texels as they are (textured triangles of full alpha): a
// shader that only samples costs the software rasteriser much less per pixel.
// UNCLIPPED: the draw's scissor rectangle clips exactly, so the scissor edge is left out.
// STROKE_THRESHOLD: fragments below the stroke threshold are discarded (stencil strokes).
void main() {
#ifdef PAINT_TEXELS
  outColor = texture(FragmentTexture0, ftcoord);
#else
#ifdef UNCLIPPED
  float scissor = 1.0;
#else
  float scissor = scissorMask(fpos);
#endif
#ifdef PAINT_TEXT
  outColor = textPaint() * scissor;
#else
#ifdef EDGE_AA
  float strokeAlpha = min(1.0, (1.0 - abs(ftcoord.x * 2.0 - 1.0)) * strokeMult) * min(1.0, ftcoord.y);
#ifdef STROKE_THRESHOLD
  if (strokeAlpha < strokeThr) discard;
#endif
#else
  float strokeAlpha = 1.0;
#endif
#if defined(PAINT_SOLID)
  outColor = innerCol * (strokeAlpha * scissor);
#elif defined(PAINT_GRADIENT)
  outColor = gradientPaint(strokeAlpha * scissor);
#elif defined(PAINT_IMAGE)
  outColor = imagePaint(strokeAlpha * scissor);
#else
  if (type == 0) {
    outColor = gradientPaint(strokeAlpha * scissor);
  } else if (type == 1) {
    outColor = imagePaint(strokeAlpha * scissor);
  } else {
    outColor = textPaint() * scissor;
  }
#endif
#endif
#endif
}

//@ fragment fragmentShaderAA = fragmentShader EDGE_AA STROKE_THRESHOLD
//@ fragment fragmentShaderSolid = fragmentShader PAINT_SOLID
//@ fragment fragmentShaderSolidAA = fragmentShader PAINT_SOLID EDGE_AA
//@ fragment fragmentShaderSolidUnclipped = fragmentShader PAINT_SOLID UNCLIPPED
//@ fragment fragmentShaderSolidAAUnclipped = fragmentShader PAINT_SOLID EDGE_AA UNCLIPPED
//@ fragment fragmentShaderGradient = fragmentShader PAINT_GRADIENT
//@ fragment fragmentShaderGradientAA = fragmentShader PAINT_GRADIENT EDGE_AA
//@ fragment fragmentShaderImage = fragmentShader PAINT_IMAGE
//@ fragment fragmentShaderImageAA = fragmentShader PAINT_IMAGE EDGE_AA
//@ fragment fragmentShaderText = fragmentShader PAINT_TEXT
//@ fragment fragmentShaderGradientUnclipped = fragmentShader PAINT_GRADIENT UNCLIPPED
//@ fragment fragmentShaderGradientAAUnclipped = fragmentShader PAINT_GRADIENT EDGE_AA UNCLIPPED
//@ fragment fragmentShaderImageUnclipped = fragmentShader PAINT_IMAGE UNCLIPPED
//@ fragment fragmentShaderImageAAUnclipped = fragmentShader PAINT_IMAGE EDGE_AA UNCLIPPED
//@ fragment fragmentShaderTextUnclipped = fragmentShader PAINT_TEXT UNCLIPPED
//@ fragment fragmentShaderAlphaText = fragmentShader PAINT_TEXT ALPHA_TEXELS
//@ fragment fragmentShaderAlphaTextUnclipped = fragmentShader PAINT_TEXT ALPHA_TEXELS UNCLIPPED
//@ fragment fragmentShaderTexels = fragmentShader PAINT_TEXELS

// A batch: solid fills and strokes of several calls in one draw. Each vertex carries its
// call's slot, which picks the call's colour and stroke multiplier from the batch's record;
// they reach the fragments unchanged (flat), so the pixels are those of the call's own draw.
//@ vertex batchVertexShader
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 tcoord;
layout(location = 2) in float slot;
layout(std140) uniform VertexBuffer1 { vec2 viewSize; };
layout(std140) uniform VertexBuffer2 {
  vec4 slotColor[128];
  vec4 slotStrokeMult[128];
};
out vec2 ftcoord;
flat out vec4 fcolor;
flat out float fstrokeMult;
void main() {
  int i = int(slot + 0.5);
  ftcoord = tcoord;
  fcolor = slotColor[i];
  fstrokeMult = slotStrokeMult[i].x;
  gl_Position = vec4(2.0 * pos.x / viewSize.x - 1.0, 1.0 - 2.0 * pos.y / viewSize.y, 0.0, 1.0);
}

//@ fragment batchFragmentShader
in vec2 ftcoord;
flat in vec4 fcolor;
flat in float fstrokeMult;
out vec4 outColor;
void main() {
#ifdef EDGE_AA
  float strokeAlpha = min(1.0, (1.0 - abs(ftcoord.x * 2.0 - 1.0)) * fstrokeMult) * min(1.0, ftcoord.y);
  outColor = fcolor * strokeAlpha;
#else
  outColor = fcolor;
#endif
}

//@ fragment batchFragmentShaderAA = batchFragmentShader EDGE_AA
)glsl";
