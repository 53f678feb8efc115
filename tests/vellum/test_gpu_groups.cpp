// Calls of one draw state are moved together past calls that do not touch their pixels, and
// like triangles are drawn as one: each scene below is drawn with and without that, and both
// must give the same pixels. Scenes where a call of another state overlaps between two of one
// state keep their order there.
#include "tests/vellum/gpu_target.h"
#include "tests/vellum/vellum_fonts.h"

#include <functional>
#include <vector>

namespace {

struct GroupCase
{
  const char* name;
  float ratio;
  bool grouped;  // calls are expected to be moved or joined
  std::function<void(VLMcontext*, int strip, int font)> draw;
};

const VLMcolor kGroupGold = vlmRGBA(240, 200, 40, 255), kGroupBlue = vlmRGBA(40, 80, 250, 160),
               kGroupGreen = vlmRGBA(20, 160, 90, 200);

// Three frames of 4 x 4 texels stacked, each texel of its own colour and alpha.
std::vector<unsigned char> GroupStripTexels()
{
  std::vector<unsigned char> px(4 * 12 * 4);
  for (int i = 0; i < 4 * 12; i++)
  {
    unsigned char* p = &px[size_t(i) * 4];
    p[0] = (unsigned char)(30 + i * 37);
    p[1] = (unsigned char)(200 - i * 13);
    p[2] = (unsigned char)((i * 71) & 255);
    p[3] = (unsigned char)(i % 3 == 0 ? 255 : 60 + (i * 29) % 190);
  }
  return px;
}

void GroupFill(VLMcontext* v, float x, float y, float w, float h, VLMcolor color)
{
  vlmBeginPath(v);
  vlmRoundedRect(v, x, y, w, h, 1.25f);
  vlmFillColor(v, color);
  vlmFill(v);
}

void GroupArc(VLMcontext* v, float cx, float cy, float r, VLMcolor color)
{
  vlmBeginPath(v);
  vlmArc(v, cx, cy, r, -3.9f, 0.75f, VLM_WINDING_CW);
  vlmStrokeWidth(v, 1);
  vlmStrokeColor(v, color);
  vlmStroke(v);
}

// GroupFrame `frame` of the strip filling a size x size rectangle at (x, y).
void GroupFrame(VLMcontext* v, int strip, float x, float y, float size, int frame)
{
  vlmBeginPath(v);
  vlmRect(v, x, y, size, size);
  vlmFillPaint(v, vlmImagePattern(v, x, y - frame * size, size, size * 3, 0, strip, 1));
  vlmFill(v);
}

// A knob's cell as the editor draws it: an arc, the knob's frame over it, a label below.
void GroupCell(VLMcontext* v, int strip, float x, float y, int frame)
{
  GroupArc(v, x + 2.5f, y + 2.5f, 1.5f, kGroupGold);
  GroupFrame(v, strip, x + 1, y + 1, 4, frame);
  GroupFill(v, x + 0.5f, y + 6, 5, 1.5f, kGroupGreen);
}

void GroupLabel(VLMcontext* v, int font, float x, float y, const char* text)
{
  vlmFontFaceId(v, font);
  vlmFontSize(v, 7);
  vlmTextAlign(v, VLM_TEXT_LEFT | VLM_TEXT_TOP);
  vlmFillColor(v, vlmRGBA(230, 230, 235, 255));
  vlmText(v, x, y, text, nullptr);
}

}  // namespace

class GpuGroups : public GpuTarget
{
protected:
  struct Drawn
  {
    std::vector<Rgba> pixels;
    int grouped = 0;  // calls joined into others, and frames whose calls moved
  };

  Drawn Draw(const GroupCase& c, int strip, int font, bool group)
  {
    renderer->_groupCalls = group;
    const int before = renderer->_groupedCalls + renderer->_movedFrames;
    Clear();
    vlmBeginFrame(ctx, W / c.ratio, H / c.ratio, c.ratio);
    FillRect(ctx, 0, 0, W, H, vlmLinearGradient(ctx, 0, 0, W, H, vlmRGBA(30, 60, 90, 255), vlmRGBA(90, 20, 40, 255)));
    c.draw(ctx, strip, font);
    vlmEndFrame(ctx);
    return {Pixels(), renderer->_groupedCalls + renderer->_movedFrames - before};
  }
};

TEST_F(GpuGroups, CallsMovedTogetherDrawTheSamePixelsAsInTheOrderRecorded)
{
  const std::vector<unsigned char> texels = GroupStripTexels();
  const int strip = vlmCreateImageRGBA(ctx, 4, 12, 0, texels.data());
  const int font = vlmCreateFont(ctx, "Roboto", vellumtest::kRoboto);
  ASSERT_GT(strip, 0);
  ASSERT_GE(font, 0);
  const std::vector<GroupCase> cases = {
    {"four cells of an arc, a knob's frame and a fill", 1, true,
     [](VLMcontext* v, int s, int) {
       for (int i = 0; i < 4; i++) GroupCell(v, s, float(i % 2 * 8), float(i / 2 * 8), i % 3);
     }},
    {"the same at twice the pixels", 2, true,
     [](VLMcontext* v, int s, int) {
       for (int i = 0; i < 4; i++) GroupCell(v, s, float(i % 2 * 4) - 0.5f, float(i / 2 * 4) - 0.5f, 2 - i % 3);
     }},
    {"each cell under a scissor of its own on pixel edges", 1, true,
     [](VLMcontext* v, int s, int) {
       for (int i = 0; i < 4; i++)
       {
         vlmScissor(v, float(i % 2 * 8), float(i / 2 * 8), 8, 8);
         GroupCell(v, s, float(i % 2 * 8), float(i / 2 * 8), i % 3);
       }
       vlmResetScissor(v);
     }},
    {"labels with strokes and fills between them", 1, true,
     [](VLMcontext* v, int, int f) {
       GroupLabel(v, f, 0, 0, "ab");
       GroupArc(v, 12, 4, 3, kGroupGold);
       GroupFill(v, 9, 9, 6, 6, kGroupBlue);
       GroupLabel(v, f, 0, 8, "cd");
       GroupArc(v, 4, 12, 3, kGroupBlue);
     }},
    {"a fill of another state overlapping between two frames keeps their order", 1, false,
     [](VLMcontext* v, int s, int) {
       GroupFrame(v, s, 1, 1, 6, 0);
       GroupFill(v, 4, 4, 7, 7, kGroupBlue);
       GroupFrame(v, s, 8, 8, 6, 1);
       GroupArc(v, 11, 4, 3, kGroupGold);
       GroupFill(v, 2, 10, 5, 4, kGroupGreen);
       GroupArc(v, 10, 11, 3, kGroupGreen);
     }},
    {"frames overlapping each other, a fill between only one of them", 2, true,
     [](VLMcontext* v, int s, int) {
       GroupFrame(v, s, 0.5f, 0.5f, 4, 0);
       GroupFill(v, 6, 0.25f, 1.75f, 1.5f, kGroupGold);
       GroupFrame(v, s, 2.5f, 2.5f, 4, 2);
       GroupFill(v, 0.5f, 5, 6, 2, kGroupBlue);
       GroupFrame(v, s, 3, 3.5f, 4, 1);
     }},
    {"a winding fill and a scissor through pixels between", 1, false,
     [](VLMcontext* v, int s, int) {
       GroupCell(v, s, 0, 0, 0);
       vlmBeginPath(v);
       vlmMoveTo(v, 2, 2);
       vlmLineTo(v, 14, 4);
       vlmLineTo(v, 4, 14);
       vlmLineTo(v, 9, 1);
       vlmLineTo(v, 12, 13);
       vlmClosePath(v);
       vlmFillColor(v, kGroupGreen);
       vlmFill(v);
       vlmScissor(v, 8.5f, 8.25f, 7, 7);
       GroupCell(v, s, 8, 8, 1);
       vlmResetScissor(v);
       GroupCell(v, s, 8, 0, 2);
       GroupCell(v, s, 0, 8, 1);
     }},
  };
  for (const GroupCase& c : cases)
  {
    const Drawn grouped = Draw(c, strip, font, true);
    const Drawn recorded = Draw(c, strip, font, false);
    EXPECT_EQ(recorded.grouped, 0) << c.name;
    if (c.grouped)
    {
      EXPECT_GT(grouped.grouped, 0) << c.name << ": nothing was grouped";
    }
    int differ = 0;
    for (int i = 0; i < W * H; i++) differ += grouped.pixels[size_t(i)] != recorded.pixels[size_t(i)];
    EXPECT_EQ(differ, 0) << c.name << Picture(grouped.pixels) << Picture(recorded.pixels);
  }
}
