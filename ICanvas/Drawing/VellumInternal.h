// Vellum's context record, render state and tessellation cache, shared by its source files
// (VellumContext, VellumPath, VellumTessellate, VellumText, VellumImage) and its tests.
#pragma once

#include "ICanvas/Drawing/Vellum.h"

enum
{
  VLM_CMD_MOVE_TO = 0,
  VLM_CMD_LINE_TO = 1,
  VLM_CMD_BEZIER_TO = 2,
  VLM_CMD_CLOSE = 3,
  VLM_CMD_WINDING = 4
};

enum
{
  VLM_POINT_CORNER = 0x01,
  VLM_POINT_LEFT = 0x02,
  VLM_POINT_BEVEL = 0x04,
  VLM_POINT_INNER_BEVEL = 0x08
};

constexpr int VLM_MAX_STATES = 32;
constexpr int VLM_MAX_FONTIMAGES = 4;
constexpr int VLM_MAX_FONTIMAGE_SIZE = 2048;
constexpr int VLM_INIT_FONTIMAGE_SIZE = 512;
constexpr int VLM_INIT_COMMANDS_SIZE = 256;
constexpr int VLM_INIT_POINTS_SIZE = 128;
constexpr int VLM_INIT_PATHS_SIZE = 16;
constexpr int VLM_INIT_VERTS_SIZE = 256;
constexpr float VLM_KAPPA90 = 0.5522848f;
constexpr float VLM_PI = 3.1415927f;

inline float Clampf(float a, float mn, float mx) { return a < mn ? mn : (a > mx ? mx : a); }
// The z of the cross product of (dx0, dy0) and (dx1, dy1), with the sign Vellum's winding uses.
inline float Cross(float dx0, float dy0, float dx1, float dy1) { return dx1 * dy0 - dx0 * dy1; }

struct VLMdrawState
{
  VLMcompositeOperationState compositeOperation;
  int shapeAntiAlias;
  VLMpaint fill;
  VLMpaint stroke;
  float strokeWidth;
  float miterLimit;
  int lineJoin;
  int lineCap;
  float alpha;
  float xform[6];
  VLMscissor scissor;
  float fontSize;
  float letterSpacing;
  float lineHeight;
  float fontBlur;
  int textAlign;
  int fontId;
};

struct VLMpathPoint
{
  float x, y;
  float dx, dy;
  float len;
  float dmx, dmy;
  unsigned char flags;
};

struct VLMtessCache
{
  VLMpathPoint* points;
  int npoints;
  int cpoints;
  VLMpath* paths;
  int npaths;
  int cpaths;
  VLMvertex* verts;
  int cverts;
  float bounds[4];
};

struct VLMcontext
{
  VLMrenderParams params;
  float* commands;
  int ccommands;
  int ncommands;
  float commandx, commandy;
  VLMdrawState states[VLM_MAX_STATES];
  int nstates;
  VLMtessCache* cache;
  float tessTol;
  float distTol;
  float fringeWidth;
  float devicePxRatio;
  FntContext* fs;
  int fontImages[VLM_MAX_FONTIMAGES];
  int fontImageIdx;
  bool untrimmedGlyphs;  // glyph quads keep their clear ring wherever they are drawn (for tests)
  int trimmedGlyphs;  // glyph quads drawn without their clear ring so far
};

VLMdrawState* vlm__getState(VLMcontext* ctx);
// Makes (x, y) a unit vector when it is longer than 1e-6; returns its length.
float vlm__normalize(float* x, float* y);
void vlm__appendCommands(VLMcontext* ctx, float* vals, int nvals);
int vlm__ptEquals(float x1, float y1, float x2, float y2, float tol);
void vlm__clearPathCache(VLMcontext* ctx);
VLMvertex* vlm__allocTempVerts(VLMcontext* ctx, int nverts);
float vlm__getAverageScale(const float* t);

// Tessellation stages (VellumTessellate.cpp).
void vlm__flattenPaths(VLMcontext* ctx);
void vlm__addPoint(VLMcontext* ctx, float x, float y, int flags);
void vlm__tesselateBezier(VLMcontext* ctx, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                          float y4, int level, int type);
void vlm__calculateJoins(VLMcontext* ctx, float w, int lineJoin, float miterLimit);
// For flattening and expansion: the signed area of a polygon (its sign is its winding),
// its points reversed in place, and a sub-path's segment directions and lengths (growing
// the cache's bounds).
float vlm__polyArea(const VLMpathPoint* pts, int npts);
void vlm__polyReverse(VLMpathPoint* pts, int npts);
void vlm__measureSegments(VLMcontext* ctx, VLMpath* path);

// Expansion into fill fans and stroke strips (VellumExpand.cpp).
int vlm__expandFill(VLMcontext* ctx, float w, int lineJoin, float miterLimit);
int vlm__expandStroke(VLMcontext* ctx, float w, float fringe, int lineCap, int lineJoin, float miterLimit);
VLMvertex* vlm__bevelJoin(VLMvertex* dst, VLMpathPoint* p0, VLMpathPoint* p1, float lw, float rw, float lu, float ru,
                          float fringe);

// Text (VellumText.cpp).
int vlm__allocTextAtlas(VLMcontext* ctx);
void vlm__flushTextTexture(VLMcontext* ctx);
void vlm__compactFontImages(VLMcontext* ctx);
