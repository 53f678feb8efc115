// The stock text controls driven through the graphics context's input on the recording
// canvas: the address text's underline, hover colours and cursor, the two-text toggle, the
// value caption with its triangle and prompt, and the place holder's texts and rename.
#include <algorithm>

#include "ICanvas/Controls/ICaptionControl.h"
#include "ICanvas/Controls/ITextToggleControl.h"
#include "ICanvas/Controls/IURLControl.h"
#include "ICanvas/Controls/PlaceHolder.h"
#include "icanvas/canvas_fixture.h"
#include "platform/Testing.h"

namespace qmtest {
namespace {

// The recording canvas measures every character as half the font size wide and the font
// size high, from the rectangle's top left: "abcd" at 14 points is 28 x 14.

IText Aligned(int align, int valign)
{
  IText t = DEFAULT_TEXT;
  t.mAlign = align;
  t.mVAlign = valign;
  return t;
}

class TextControls : public CanvasTest
{
protected:
  std::vector<std::string> DrawOnly(IControl* c)
  {
    g->log.clear();
    c->Draw(*g);
    return g->log;
  }
  // The two points of the first line stroked, "x1,y1 x2,y2".
  std::string FirstLine(const std::vector<std::string>& log)
  {
    auto s = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("stroke", 0) == 0; });
    if (s - log.begin() < 2 || (s - 2)->rfind("move ", 0) != 0) return "";
    return (s - 2)->substr(5) + " " + (s - 1)->substr(5);
  }
};

TEST_F(TextControls, AddressTextUnderlinesItsTextByAlignment)
{
  // "abcd" at 14 points: 28 wide, 14 high, in a 100 x 40 box at (10, 20).
  const struct
  {
    int align, valign;
    const char* line;
  } cases[] = {
    {kAlignNear, kVAlignTop, "10,34 38,34"},  // one text height below the top
    {kAlignCenter, kVAlignMiddle, "60,54 88,54"},  // cx + r.L .. cx + r.R, cy + r.B
    {kAlignFar, kVAlignBottom, "82,60 110,60"},  // along the bottom edge
    {kAlignCenter, kVAlignBottom, "60,60 88,60"},
  };
  for (const auto& c : cases)
  {
    auto* url = static_cast<IURLControl*>(
      g->AttachControl(new IURLControl({10, 20, 110, 60}, "abcd", "https://example.org/", Aligned(c.align, c.valign))));
    EXPECT_EQ(FirstLine(DrawOnly(url)), c.line) << c.align << "/" << c.valign;
    g->RemoveControl(url);
  }
}

TEST_F(TextControls, AddressTextHoverColoursCursorAndClick)
{
  Add("background", {0, 0, 400, 300});  // the control at index 0 gets no hover
  auto* url = static_cast<IURLControl*>(g->AttachControl(new IURLControl(
    {10, 20, 110, 60}, "abcd", "https://example.org/q", DEFAULT_TEXT, COLOR_WHITE, COLOR_RED, COLOR_GREEN)));
  EXPECT_FALSE(url->GetIgnoreMouse());
  auto colour = [&] {
    DrawOnly(url);
    return url->GetText().mFGColor;
  };
  EXPECT_EQ(colour(), DEFAULT_TEXT.mFGColor);
  g->EnableMouseOver(true);
  g->OnMouseOver(50, 30, IMouseMod());
  EXPECT_EQ(g->GetCursorKind(), kHand);
  EXPECT_EQ(colour(), COLOR_RED);
  Down(50, 30);
  Up(50, 30);
  EXPECT_EQ(g->openedURLs, std::vector<std::string>{"https://example.org/q"});
  EXPECT_TRUE(url->GetClicked());
  EXPECT_EQ(colour(), COLOR_RED) << "hovering wins over clicked";
  g->OnMouseOver(300, 200, IMouseMod());
  EXPECT_EQ(g->GetCursorKind(), kArrow);
  EXPECT_EQ(colour(), COLOR_GREEN) << "after leaving, the clicked colour stays";
  IText t = DEFAULT_TEXT;
  t.mFGColor = COLOR_BLUE;
  url->SetText(t);
  EXPECT_EQ(colour(), COLOR_GREEN) << "a new style's colour is the normal one, not the clicked one";
}

TEST_F(TextControls, ToggleSwitchesOnOnlyBelowHalfAndShowsItsTexts)
{
  auto* toggle =
    static_cast<ITextToggleControl*>(g->AttachControl(new ITextToggleControl({0, 0, 80, 20}, 3, "off", "on")));
  const struct
  {
    double before, after;
    const char* shown;
  } cases[] = {{0.0, 1.0, "on"}, {1.0, 0.0, "off"}, {0.5, 0.0, "off"}, {0.49, 1.0, "on"}};
  for (const auto& c : cases)
  {
    toggle->SetValue(c.before);
    toggle->SetDirty(false);
    EXPECT_STREQ(toggle->GetStr(), c.before > 0.5 ? "on" : "off") << c.before;
    plug.log.clear();
    Down(10, 10);
    Up(10, 10);
    EXPECT_DOUBLE_EQ(toggle->GetValue(), c.after) << c.before;
    EXPECT_STREQ(toggle->GetStr(), c.shown);
    EXPECT_NE(std::find(plug.log.begin(), plug.log.end(), "value 3 " + Fmt((float)c.after)), plug.log.end())
      << "the click reaches the parameter";
  }
  int actions = 0;
  auto* withAction = static_cast<ITextToggleControl*>(g->AttachControl(new ITextToggleControl(
    {100, 0, 180, 20}, [&](IControl*) { ++actions; }, "A", "B")));
  EXPECT_TRUE(withAction->GetMouseDblAsSingleClick());
  Down(120, 10);
  EXPECT_EQ(actions, 1);
  EXPECT_STREQ(withAction->GetStr(), "B");
}

TEST_F(TextControls, CaptionShowsValueTriangleAndPrompts)
{
  auto* mode = static_cast<ICaptionControl*>(
    g->AttachControl(new ICaptionControl({0, 0, 100, 20}, 0, DEFAULT_TEXT, COLOR_WHITE, false)));
  auto* level = static_cast<ICaptionControl*>(
    g->AttachControl(new ICaptionControl({0, 40, 100, 60}, 1, DEFAULT_TEXT, COLOR_WHITE, true)));
  // The enumeration gets an 8 x 5 triangle centred in its right fifth; others none.
  EXPECT_EQ(mode->GetTriangleRECT(), IRECT(86, 7.5f, 94, 12.5f));
  EXPECT_EQ(level->GetTriangleRECT(), IRECT());
  const auto modeLog = DrawOnly(mode);
  EXPECT_NE(std::find(modeLog.begin(), modeLog.end(), "text 'Saw' 0,0,100,20"), modeLog.end());
  EXPECT_NE(std::find(modeLog.begin(), modeLog.end(), "move 86,7.5"), modeLog.end()) << "the triangle points down";
  EXPECT_NE(std::find(modeLog.begin(), modeLog.end(), "line 90,12.5"), modeLog.end());
  const auto levelLog = DrawOnly(level);
  EXPECT_NE(std::find(levelLog.begin(), levelLog.end(), "text '5.0 dB' 0,40,100,60"), levelLog.end());

  // A parameter with display texts prompts with its value menu, others with a text field
  // over the whole control.
  platform::testing::SetMenuAnswer(2);
  Down(50, 10);
  ASSERT_TRUE(g->WaitForCompletion());
  EXPECT_EQ(g->Lines("menu").size(), 1u);
  EXPECT_DOUBLE_EQ(plug.GetParam(0)->Value(), 2.);
  platform::testing::SetTextAnswer("7.5");
  Down(50, 50);
  ASSERT_TRUE(g->WaitForCompletion());
  EXPECT_EQ(g->Lines("textentry").size(), 1u);
  EXPECT_EQ(g->Lines("textentry")[0].rfind("textentry 1 0,40,100,60", 0), 0u) << g->Lines("textentry")[0];
  EXPECT_DOUBLE_EQ(plug.GetParam(1)->Value(), 7.5);
}

TEST_F(TextControls, PlaceHolderShowsItsPlaceAndRenames)
{
  auto* ph = static_cast<PlaceHolder*>(g->AttachControl(new PlaceHolder({10, 20, 110, 70}, "Knob")));
  EXPECT_STREQ(ph->GetPositionStr(), "10.0, 20.0");
  EXPECT_STREQ(ph->GetWidthStr(), "100.0");
  EXPECT_STREQ(ph->GetHeightStr(), "50.0");
  ph->SetTargetAndDrawRECTs({0.25f, 1, 33.5f, 2});
  EXPECT_STREQ(ph->GetPositionStr(), "0.2, 1.0");
  EXPECT_STREQ(ph->GetWidthStr(), "33.2");
  ph->SetTargetAndDrawRECTs({10, 20, 110, 70});
  const auto log = DrawOnly(ph);
  const std::vector<std::string> texts = {"text '50.0' 20,45,20,45", "text '100.0' 60,30,60,30",
                                          "text '10.0, 20.0' 20,30,20,30", "text 'Knob' 10,20,50,40"};
  std::vector<std::string> drawn;
  for (const std::string& l : log)
    if (l.rfind("text", 0) == 0) drawn.push_back(l);
  EXPECT_EQ(drawn, texts) << "height, width, position, then the name over them";
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("stroke", 0) == 0; }), 2)
    << "two diagonals";

  EXPECT_FALSE(ph->GetMouseDblAsSingleClick());
  platform::testing::SetTextAnswer("Cutoff");
  g->OnMouseDblClick(50, 50, IMouseMod(true));
  ASSERT_TRUE(g->WaitForCompletion());
  EXPECT_EQ(g->Lines("textentry").size(), 1u);
  EXPECT_STREQ(ph->GetStr(), "Cutoff");
}

}  // namespace
}  // namespace qmtest
