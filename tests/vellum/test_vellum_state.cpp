// Vellum's context: creation and its failures, the frame's defaults and tolerances, the state
// stack, transforms against an independent 3 x 3 matrix model, colours, paints, scissoring and
// compositing.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "common/temp_folders.h"
#include "vellum/recording_renderer.h"

using namespace vellumtest;

namespace {

using ContextPtr = std::unique_ptr<VLMcontext, ContextDeleter>;

// Gives each test its own context over a recorder instead of a GPU, with a 100 x 100 frame at
// ratio 1 already begun. Tests make public calls, then read the result from the context's own
// fields or from the textures the recorder holds.
class VellumStateTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    VLMrenderParams params = rec.Params();
    ctx.reset(vlmCreateInternal(&params));
    // A fatal failure in SetUp keeps the test body from running with a null context.
    ASSERT_TRUE(ctx);
    vlmBeginFrame(ctx.get(), 100, 100, 1);
  }
  // Looks up the top of the state stack at the time of the call, so call it again after a save or
  // restore instead of keeping the pointer.
  VLMdrawState* State() { return vlm__getState(ctx.get()); }

  // Declared before the context so that it is destroyed after it: deleting the context still calls
  // the renderer to delete the font image.
  Recorder rec;
  ContextPtr ctx;
};

// Row-major 3 x 3 model of the six-float affine matrices: (a c e; b d f; 0 0 1).
struct M3
{
  double m[3][3];
  static M3 From(const float* t) { return {{{t[0], t[2], t[4]}, {t[1], t[3], t[5]}, {0, 0, 1}}}; }
  // Points are column vectors, so in a * b the right-hand matrix acts first.
  M3 operator*(const M3& o) const
  {
    // Must start at zero, because the loops add into it.
    M3 r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
    return r;
  }
};

// Compares the upper two rows only, as From fills in the third as a constant. The tolerance leaves
// room for float rounding against the double model.
void ExpectSameMatrix(const float* t, const M3& model)
{
  M3 got = M3::From(t);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.m[i][j], model.m[i][j], 1e-4) << i << "," << j;
}

// Makes creation fail at two stages, in the renderer's own set-up and at the first texture, and
// expects null with the renderer released each time. The last part checks what a successful
// context owns and gives back.
TEST(VellumContext, CreationFailuresReleaseEverything)
{
  {
    Recorder rec;
    rec.refuseCreate = true;
    VLMrenderParams p = rec.Params();
    EXPECT_EQ(vlmCreateInternal(&p), nullptr);
    EXPECT_TRUE(rec.deleted) << "the renderer is released";
  }
  {
    Recorder rec;
    rec.refuseTextureAfter = 0;
    VLMrenderParams p = rec.Params();
    EXPECT_EQ(vlmCreateInternal(&p), nullptr) << "no first font image";
    EXPECT_TRUE(rec.deleted);
  }
  Recorder rec;
  VLMrenderParams p = rec.Params();
  // A raw pointer, because the context is deleted by hand below and the recorder examined
  // afterwards.
  VLMcontext* ctx = vlmCreateInternal(&p);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(rec.textures.size(), 1u);
  EXPECT_EQ(rec.textures.begin()->second.type, VLM_TEX_ALPHA);
  EXPECT_EQ(rec.textures.begin()->second.w, 512);
  EXPECT_EQ(vlmInternalParams(ctx)->userPtr, &rec);
  vlmDeleteInternal(ctx);
  EXPECT_TRUE(rec.textures.empty()) << "the font image is deleted with the context";
  // Deleting null has to be harmless; getting past this call is the check.
  vlmDeleteInternal(nullptr);
}

// Dirties the state and leaves a save without its restore, then begins another frame. That must
// drop the stack to one state and reset every value checked below.
TEST_F(VellumStateTest, FrameStartsFromTheDefaults)
{
  vlmStrokeWidth(ctx.get(), 7);
  vlmSave(ctx.get());
  vlmTranslate(ctx.get(), 5, 5);
  vlmBeginFrame(ctx.get(), 100, 100, 1);
  EXPECT_EQ(ctx->nstates, 1);
  VLMdrawState* s = State();
  EXPECT_EQ(s->fill.innerColor.r, 1.0f);
  EXPECT_EQ(s->fill.innerColor.a, 1.0f);
  EXPECT_EQ(s->stroke.innerColor.r, 0.0f);
  EXPECT_EQ(s->stroke.innerColor.a, 1.0f);
  EXPECT_EQ(s->strokeWidth, 1.0f);
  EXPECT_EQ(s->miterLimit, 10.0f);
  EXPECT_EQ(s->lineJoin, VLM_LINE_MITER);
  EXPECT_EQ(s->lineCap, VLM_LINE_BUTT);
  EXPECT_EQ(s->alpha, 1.0f);
  // A negative extent means that no scissor is set, unlike zero, which clips everything away.
  EXPECT_EQ(s->scissor.extent[0], -1.0f);
  EXPECT_EQ(s->fontSize, 16.0f);
  EXPECT_EQ(s->textAlign, 65);
  EXPECT_EQ(s->fontId, 0);
  EXPECT_EQ(s->xform[4], 0.0f);
  // The same pair of factors that CompositeOperationsTable expects for source-over.
  EXPECT_EQ(s->compositeOperation.srcRGB, VLM_FACTOR_ONE);
  EXPECT_EQ(s->compositeOperation.dstAlpha, VLM_FACTOR_ONE_MINUS_SRC_ALPHA);
}

// The tolerances are 0.25, 0.01 and 1 divided by the ratio, which keeps them constant in device
// pixels: at ratio 2 they halve to 0.125, 0.005 and 0.5.
TEST_F(VellumStateTest, PixelRatioSetsTheTolerances)
{
  struct Case
  {
    float ratio, tess, dist, fringe;
  };
  for (Case c :
       {Case{1, 0.25f, 0.01f, 1.0f}, Case{2, 0.125f, 0.005f, 0.5f}, Case{1.5f, 0.25f / 1.5f, 0.01f / 1.5f, 1 / 1.5f}})
  {
    vlmBeginFrame(ctx.get(), 100, 100, c.ratio);
    EXPECT_FLOAT_EQ(ctx->tessTol, c.tess);
    EXPECT_FLOAT_EQ(ctx->distTol, c.dist);
    EXPECT_FLOAT_EQ(ctx->fringeWidth, c.fringe);
  }
}

// The stack holds 32 states including the first. The save at i = 30 fills it, so the rounds for 31
// and 32 both write to the top state, which ends at 32. One restore uncovers the state written at
// i = 30.
TEST_F(VellumStateTest, StateStackIsBounded)
{
  for (int i = 0; i < 33; ++i)
  {
    vlmStrokeWidth(ctx.get(), (float)i);
    vlmSave(ctx.get());
  }
  EXPECT_EQ(ctx->nstates, 32);
  EXPECT_EQ(State()->strokeWidth, 32.0f) << "the saves past the 32nd were ignored";
  vlmRestore(ctx.get());
  EXPECT_EQ(State()->strokeWidth, 30.0f);
  // More restores than there are saved states: the bottom one must stay, still holding the 0 from
  // the first round.
  for (int i = 0; i < 33; ++i) vlmRestore(ctx.get());
  EXPECT_EQ(ctx->nstates, 1);
  EXPECT_EQ(State()->strokeWidth, 0.0f);
}

TEST_F(VellumStateTest, TransformsMatchTheMatrixModel)
{
  float t[6] = {1.5f, 0.2f, -0.3f, 0.8f, 4, -2}, s[6] = {0.5f, -1, 2, 0.25f, -3, 7};
  float m[6];
  // The multiply functions work in place, so m is loaded from t again before each one.
  std::copy(t, t + 6, m);
  vlmTransformMultiply(m, s);
  ExpectSameMatrix(m, M3::From(s) * M3::From(t));  // t first, then s
  std::copy(t, t + 6, m);
  vlmTransformPremultiply(m, s);
  ExpectSameMatrix(m, M3::From(t) * M3::From(s));  // s first, then t
  float inv[6];
  ASSERT_EQ(vlmTransformInverse(inv, t), 1);
  float id[6];
  std::copy(t, t + 6, id);
  vlmTransformMultiply(id, inv);
  ExpectSameMatrix(id, M3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
  // The determinant is not zero but too small to divide by. The call must return 0 and still write
  // the identity; inv holds a real inverse from above, so a call that left it untouched would fail
  // the next check.
  float singular[6] = {1e-4f, 0, 0, 1e-3f, 5, 5};  // determinant 1e-7
  EXPECT_EQ(vlmTransformInverse(inv, singular), 0);
  ExpectSameMatrix(inv, M3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});

  // Context transforms: the latest call acts first on incoming points.
  vlmTranslate(ctx.get(), 10, 20);
  vlmScale(ctx.get(), 2, 3);
  vlmRotate(ctx.get(), vlmDegToRad(90));
  float cur[6], x, y;
  vlmCurrentTransform(ctx.get(), cur);
  vlmTransformPoint(&x, &y, cur, 1, 0);
  EXPECT_NEAR(x, 10, 1e-5);  // rotated to (0, 1), scaled to (0, 3), moved to (10, 23)
  EXPECT_NEAR(y, 23, 1e-5);
  // A null destination has to be accepted.
  vlmCurrentTransform(ctx.get(), nullptr);
  EXPECT_FLOAT_EQ(vlmRadToDeg(vlmDegToRad(33)), 33);
}

TEST_F(VellumStateTest, ColourHelpers)
{
  // Bytes are divided by 255, so 51 gives 0.2 and 102 gives 0.4; the form without alpha is opaque.
  VLMcolor a = vlmRGBA(255, 0, 51, 102), b = vlmRGBf(0, 1, 0.5f);
  EXPECT_FLOAT_EQ(a.b, 0.2f);
  EXPECT_FLOAT_EQ(a.a, 0.4f);
  EXPECT_EQ(b.a, 1.0f);
  // The factor 1.5 is clamped to 1, so the result must equal b exactly instead of overshooting it.
  VLMcolor l = vlmLerpRGBA(a, b, 1.5f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(l.rgba[i], b.rgba[i]);
  // Hue is measured in whole turns and wraps, so -0.25 is the same as 0.75.
  VLMcolor h1 = vlmHSLA(-0.25f, 0.7f, 0.4f, 255), h2 = vlmHSLA(0.75f, 0.7f, 0.4f, 255);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(h1.rgba[i], h2.rgba[i]);
  VLMcolor red = vlmHSL(0, 1, 0.5f);
  EXPECT_FLOAT_EQ(red.r, 1);
  EXPECT_FLOAT_EQ(red.g, 0);
  EXPECT_FLOAT_EQ(vlmTransRGBA(red, 51).a, 0.2f);
}

TEST_F(VellumStateTest, PaintsFollowTheCurrentTransform)
{
  // Both ends coincide, so there is no direction to normalise. The gradient falls back to a
  // vertical one, and its feather is held at 1 instead of 0.
  VLMpaint degenerate = vlmLinearGradient(ctx.get(), 5, 5, 5, 5, vlmRGB(0, 0, 0), vlmRGB(255, 255, 255));
  EXPECT_EQ(degenerate.xform[0], 1.0f) << "direction (0, 1)";
  EXPECT_EQ(degenerate.xform[2], 0.0f);
  EXPECT_EQ(degenerate.feather, 1.0f);
  // The two radii are stored as their middle, (4 + 8) / 2 = 6, and the width of the band between
  // them, 8 - 4 = 4.
  VLMpaint radial = vlmRadialGradient(ctx.get(), 10, 20, 4, 8, vlmRGB(0, 0, 0), vlmRGB(1, 1, 1));
  EXPECT_EQ(radial.radius, 6.0f);
  EXPECT_EQ(radial.feather, 4.0f);
  // Moved after the paint was made: the transform is applied when the paint is set, so its x
  // becomes 10 + 10 = 20 while y stays 20.
  vlmTranslate(ctx.get(), 10, 0);
  vlmFillPaint(ctx.get(), radial);
  EXPECT_EQ(State()->fill.xform[4], 20.0f);
  EXPECT_EQ(State()->fill.xform[5], 20.0f);
  VLMpaint image = vlmImagePattern(ctx.get(), 1, 2, 30, 40, 0, 7, 0.5f);
  EXPECT_EQ(image.image, 7);
  EXPECT_EQ(image.innerColor.a, 0.5f);
  EXPECT_EQ(image.feather, 0.0f);
}

TEST_F(VellumStateTest, ScissorsNeverGoNegative)
{
  // Extents are half sizes: the height of 20 gives 10, and the negative width is raised to 0. Kept
  // negative, it would read as no scissor at all.
  vlmScissor(ctx.get(), 10, 10, -5, 20);
  EXPECT_EQ(State()->scissor.extent[0], 0.0f);
  EXPECT_EQ(State()->scissor.extent[1], 10.0f);
  vlmScissor(ctx.get(), 0, 0, 10, 10);
  vlmIntersectScissor(ctx.get(), 20, 20, 10, 10);
  EXPECT_EQ(State()->scissor.extent[0], 0.0f) << "disjoint rectangles give a zero-size scissor";
  EXPECT_EQ(State()->scissor.extent[1], 0.0f);
  // Without this the next intersection would be taken with the empty scissor left by the case
  // above.
  vlmResetScissor(ctx.get());
  vlmTranslate(ctx.get(), 100, 0);
  vlmIntersectScissor(ctx.get(), 0, 0, 50, 40);
  EXPECT_EQ(State()->scissor.xform[4], 125.0f) << "the first scissor in device space";
  // In local units 10..110 each way meets 0..50 by 0..40, leaving 10..50 by 10..40. The centre x
  // of 30 plus the translation of 100 gives 130, and the half sizes are 20 and 15.
  vlmIntersectScissor(ctx.get(), 10, 10, 100, 100);
  EXPECT_EQ(State()->scissor.xform[4], 130.0f);
  EXPECT_EQ(State()->scissor.extent[0], 20.0f);
  EXPECT_EQ(State()->scissor.extent[1], 15.0f);
}

TEST_F(VellumStateTest, CompositeOperationsTable)
{
  struct Case
  {
    int op, src, dst;
  };
  // Each pair of factors must be used for colour and alpha alike. The last two rows pass numbers
  // that match no operation and expect the same factors as VLM_OP_COPY.
  const Case cases[] = {
    {VLM_OP_SOURCE_OVER, VLM_FACTOR_ONE, VLM_FACTOR_ONE_MINUS_SRC_ALPHA},
    {VLM_OP_SOURCE_IN, VLM_FACTOR_DST_ALPHA, VLM_FACTOR_ZERO},
    {VLM_OP_SOURCE_OUT, VLM_FACTOR_ONE_MINUS_DST_ALPHA, VLM_FACTOR_ZERO},
    {VLM_OP_ATOP, VLM_FACTOR_DST_ALPHA, VLM_FACTOR_ONE_MINUS_SRC_ALPHA},
    {VLM_OP_DESTINATION_OVER, VLM_FACTOR_ONE_MINUS_DST_ALPHA, VLM_FACTOR_ONE},
    {VLM_OP_DESTINATION_IN, VLM_FACTOR_ZERO, VLM_FACTOR_SRC_ALPHA},
    {VLM_OP_DESTINATION_OUT, VLM_FACTOR_ZERO, VLM_FACTOR_ONE_MINUS_SRC_ALPHA},
    {VLM_OP_DESTINATION_ATOP, VLM_FACTOR_ONE_MINUS_DST_ALPHA, VLM_FACTOR_SRC_ALPHA},
    {VLM_OP_LIGHTER, VLM_FACTOR_ONE, VLM_FACTOR_ONE},
    {VLM_OP_COPY, VLM_FACTOR_ONE, VLM_FACTOR_ZERO},
    {VLM_OP_XOR, VLM_FACTOR_ONE_MINUS_DST_ALPHA, VLM_FACTOR_ONE_MINUS_SRC_ALPHA},
    {11, VLM_FACTOR_ONE, VLM_FACTOR_ZERO},
    {-1, VLM_FACTOR_ONE, VLM_FACTOR_ZERO},
  };
  for (const Case& c : cases)
  {
    vlmGlobalCompositeOperation(ctx.get(), c.op);
    VLMcompositeOperationState s = State()->compositeOperation;
    EXPECT_EQ(s.srcRGB, c.src) << c.op;
    EXPECT_EQ(s.dstRGB, c.dst) << c.op;
    EXPECT_EQ(s.srcAlpha, c.src) << c.op;
    EXPECT_EQ(s.dstAlpha, c.dst) << c.op;
  }
  // Four different values, so that a mix-up in the argument order would change the one read back.
  vlmGlobalCompositeBlendFuncSeparate(ctx.get(), 1, 2, 4, 8);
  EXPECT_EQ(State()->compositeOperation.dstAlpha, 8);
}

TEST_F(VellumStateTest, ImagesFromFilesAndMemory)
{
  // A 2 x 1 PNG: one opaque red pixel, one half-transparent green one.
  const unsigned char png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                               0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
                               0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
                               0xcf, 0xc0, 0xf0, 0x1f, 0x88, 0x19, 0x1a, 0x00, 0x00, 0x1b, 0xef, 0x04, 0x7d, 0x6b, 0x01,
                               0x02, 0x4b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  std::vector<unsigned char> bytes(png, png + sizeof(png));
  int image = vlmCreateImageMem(ctx.get(), VLM_IMG_NEAREST, bytes.data(), (int)bytes.size());
  if (image != 0)
  {
    int w = 0, h = 0;
    vlmImageSize(ctx.get(), image, &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(rec.textures[image].type, VLM_TEX_RGBA);
    EXPECT_EQ(rec.textures[image].flags, VLM_IMG_NEAREST);
    vlmDeleteImage(ctx.get(), image);
    EXPECT_EQ(rec.textures.count(image), 0u);
  }
  // Twenty bytes hold the PNG signature and only part of the header chunk, so decoding must fail
  // and return 0, the handle that stands for no image.
  EXPECT_EQ(vlmCreateImageMem(ctx.get(), 0, bytes.data(), 20), 0) << "a cut PNG";
  EXPECT_EQ(vlmCreateImage(ctx.get(), "/nonexistent.png", 0), 0);

  // The same PNG from a file gives the same pixels; what is not an image file is refused.
  const qmtest::TempFolder folder("qm_vlm_image_");
  const std::string dir = folder.Path();
  // With an empty path the files below would be written to the root folder.
  ASSERT_FALSE(dir.empty());
  // The length is given explicitly because the PNG contains zero bytes, at which a plain C string
  // would end.
  qmtest::WriteAll(dir + "/two.png", std::string((const char*)png, sizeof(png)));
  qmtest::WriteAll(dir + "/empty.png", "");
  const int fromMem = vlmCreateImageMem(ctx.get(), 0, bytes.data(), (int)bytes.size());
  const int fromFile = vlmCreateImage(ctx.get(), (dir + "/two.png").c_str(), 0);
  ASSERT_NE(fromMem, 0);
  ASSERT_NE(fromFile, 0);
  EXPECT_EQ(rec.textures[fromFile].data, rec.textures[fromMem].data);
  EXPECT_EQ(vlmCreateImage(ctx.get(), (dir + "/empty.png").c_str(), 0), 0) << "an empty file";
  // On Linux a folder can be opened for reading and only the read itself fails, so this takes
  // another path than a missing file.
  EXPECT_EQ(vlmCreateImage(ctx.get(), dir.c_str(), 0), 0) << "a folder";
  EXPECT_EQ(vlmCreateImage(ctx.get(), nullptr, 0), 0);
  // Sixteen bytes are 2 x 2 pixels of four channels; the update below must supply just as many,
  // since it replaces the whole image.
  std::vector<unsigned char> rgba(16, 200);
  int raw = vlmCreateImageRGBA(ctx.get(), 2, 2, 0, rgba.data());
  ASSERT_NE(raw, 0);
  std::vector<unsigned char> next(16, 7);
  vlmUpdateImage(ctx.get(), raw, next.data());
  EXPECT_EQ(rec.textures[raw].data, next);
  vlmUpdateImage(ctx.get(), 999, next.data());  // no such image: nothing happens
}

}  // namespace
