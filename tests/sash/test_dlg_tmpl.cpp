// Dialog templates and control makers without a display: rectangles in dialog units placed
// by the creation state, combo heights, the font rule, radio groups and their actions,
// size-to-fit with auto-right layout, class names and custom creators, and a whole dialog
// built from a template by its resource's creation function.
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-dlg-tmpl.h"
#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-shell.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace sashtest;
using platform::Rect;
using platform::Ref;
using platform::View;

namespace {

// A parent view for the makers: flipped (top-down) or upward, 400 x 200 points.
struct Parent
{
  Ref<Sash_vQuavermill_hwnd> view;
  explicit Parent(bool flipped)
  {
    view = MakeView(nullptr, 0, 0, 400, 200);
    view->SetFlip(flipped);
  }
  ~Parent() { SASH_MakeSetCurParms(1, 1, 0, 0, nullptr, false, false); }
  HWND H() const { return SASH_HandleOf(view.get()); }
};

Rect FrameOf(HWND h)
{
  View* v = SASH_ViewOf(h);
  return v ? v->Frame() : Rect{-1, -1, -1, -1};
}

bool Same(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

std::string Str(const Rect& r)
{
  return "(" + std::to_string((int)r.x) + "," + std::to_string((int)r.y) + "," + std::to_string((int)r.w) + "," +
         std::to_string((int)r.h) + ")";
}

}  // namespace

TEST(SashTemplates, RectanglesFollowScaleOffsetAndParentDirection)
{
  struct Case
  {
    bool flipped;
    float scale, xoff, yoff;
    int x, y, w, h;
    Rect want;
  } cases[] = {
    {true, 1.5f, 0, 0, 20, 35, 100, 14, {30, 53, 150, 21}},
    {true, 1.5f, 0, 0, -10, -20, -100, -30, {10, 20, 100, 30}},  // already in points
    {false, 1.5f, 0, 0, -10, -20, -100, -30, {10, 20, 100, 30}},
    {false, 1, 0, 0, 10, 20, 50, 10, {10, 170, 50, 10}},  // upward: measured from the top
    {false, 2, 0, 0, 10, 20, 50, 10, {20, 140, 100, 20}},
    {true, 1, 5, 3, 10, 20, 50, 10, {15, 23, 50, 10}},
    {true, 1.25f, 0, 0, 3, 3, 9, 9, {4, 4, 11, 11}},  // halves round up
  };
  for (const Case& c : cases)
  {
    Parent p(c.flipped);
    SASH_MakeSetCurParms(c.scale, c.scale, c.xoff, c.yoff, p.H(), false, false);
    HWND b = SASH_MakeButton(0, "OK", 1, c.x, c.y, c.w, c.h, 0);
    EXPECT_TRUE(Same(FrameOf(b), c.want)) << Str(FrameOf(b)) << " want " << Str(c.want);
    EXPECT_EQ(SASH_ViewOf(b)->Superview(), p.view.get());
  }
}

TEST(SashTemplates, CombosHaveFixedHeightsAndFonts)
{
  Parent p(true);
  for (float scale : {0.9f, 1.5f, 2.0f})
  {
    SCOPED_TRACE(scale);
    SASH_MakeSetCurParms(scale, scale, 0, 0, p.H(), false, false);
    const Rect list = FrameOf(SASH_MakeCombo(1, 10, 10, 80, 40, 3));
    const Rect edit = FrameOf(SASH_MakeCombo(2, 10, 10, 80, 40, 0));
    EXPECT_EQ(list.h, 18);
    EXPECT_EQ(list.y, std::round(10 * scale));
    EXPECT_EQ(edit.h, 22);
    EXPECT_EQ(edit.y, std::round(9 * scale)) << "one dialog unit higher";
    auto* combo = dynamic_cast<SashControl*>(SASH_ViewOf(GetDlgItem(p.H(), 1)));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->FontSize(), 10);
    // Buttons follow the scale: 8 points below 1, 10 below 1.81, else the control's default.
    auto* b = dynamic_cast<SashControl*>(SASH_ViewOf(SASH_MakeButton(0, "B", 3, 0, 0, 10, 10, 0)));
    EXPECT_EQ(b->FontSize(), scale < 1 ? 8 : 10);
    while (!p.view->Subviews().empty()) p.view->Subviews().back()->RemoveFromSuperview();
  }
}

TEST(SashTemplates, RadioGroupsChooseTheirActions)
{
  Parent p(true);
  SASH_MakeSetCurParms(1, 1, 0, 0, p.H(), false, false);
  const int radio = 9, group = WS_GROUP, push = 0;
  struct Step
  {
    int style;
    int action;  // the button's action: its group's number & 7
  } steps[] = {
    {radio, 1},  // first subview: a new group
    {radio, 1},         {radio | group, 2}, {radio, 3},  // after a group start: a new group again
    {push, 1},          {radio, 3},  // a push button between does not start a group
    {radio | group, 4}, {radio | group, 5}, {radio | group, 6},
    {radio | group, 7}, {radio | group, 0},  // the eighth group: selectors repeat
    {radio | group, 1},
  };
  int id = 100;
  for (const Step& s : steps)
  {
    auto* b = dynamic_cast<Sash_vQuavermill_button*>(
      SASH_ViewOf(SASH_MakeControl("R", id++, "button", s.style, 0, 0, 10, 10, 0)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->SashAction(), s.action) << id - 100;
    if ((s.style & 0xF) == radio)
    {
      EXPECT_EQ(b->ButtonKind(), Sash_vQuavermill_button::Kind::Radio);
      EXPECT_EQ(b->SashGetRadioFlags(), (s.style & group) ? 3 : 1);
    }
  }
}

TEST(SashTemplates, SizeToFitPushesTheRowRight)
{
  Parent p(true);
  SASH_MakeSetCurParms(1, 1, 0, 0, p.H(), true, true);
  // One character is not sized to fit; two are.
  EXPECT_EQ(FrameOf(SASH_MakeLabel(-1, "A", 1, 10, 100, 5, 12, 0)).w, 5);
  auto* two = dynamic_cast<Sash_vQuavermill_textfield*>(SASH_ViewOf(SASH_MakeLabel(-1, "AB", 2, 10, 130, 5, 12, 0)));
  EXPECT_EQ(two->Frame().w, std::ceil(two->FittingWidth()));

  // A label that grows moves the next control of its row by as much; a row below stays.
  HWND label = SASH_MakeLabel(-1, "A rather long caption", 3, 10, 10, 20, 12, 0);
  const double grown = FrameOf(label).w - 20;
  ASSERT_GT(grown, 20);
  HWND next = SASH_MakeButton(0, "Go", 4, 40, 10, 30, 12, 0);
  EXPECT_EQ(FrameOf(next).x, 40 + (int)grown);
  HWND third = SASH_MakeButton(0, "On", 5, 72, 10, 30, 12, 0);
  EXPECT_EQ(FrameOf(third).x, 72 + (int)grown) << "shifts accumulate along the row";
  HWND below = SASH_MakeButton(0, "Below", 6, 40, 40, 30, 12, 0);
  EXPECT_EQ(FrameOf(below).x, 40);
  // Without auto-right nothing moves.
  SASH_MakeSetCurParms(1, 1, 0, 0, p.H(), false, true);
  SASH_MakeLabel(-1, "A rather long caption", 7, 10, 60, 20, 12, 0);
  EXPECT_EQ(FrameOf(SASH_MakeButton(0, "Go", 8, 40, 60, 30, 12, 0)).x, 40);
}

namespace {

int g_creatorCalls = 0;
Rect g_creatorRect;

HWND KnobCreator(HWND parent, const char* caption, int id, const char* className, int, int x, int y, int w, int h)
{
  g_creatorCalls++;
  if (strcmp(className, "QmKnob") != 0) return nullptr;
  g_creatorRect = {(double)x, (double)y, (double)w, (double)h};
  auto v = Sash_vQuavermill_hwnd::InitChild(nullptr, parent, nullptr, 0);
  v->SetTag(id);
  v->OnSashSetText(caption);
  return SASH_HandleOf(v.get());
}

}  // namespace

TEST(SashTemplates, ClassNamesAndCustomCreators)
{
  Parent p(true);
  SASH_MakeSetCurParms(2, 2, 0, 0, p.H(), false, false);
  struct Case
  {
    const char* cls;
    int style;
    const char* madeClass;  // null: nothing made
  } cases[] = {
    {"button", 0, "Button"},
    {"BUTTON", 3, "Button"},
    {"EDIT", 0, "Edit"},
    {"Static", 0, "Static"},
    {"static", 16, "Static"},
    {"ComboBox", 3, "combobox"},
    {"msctls_trackbar32", 0, "msctls_trackbar32"},
    {"SASHhfader", 0, "msctls_trackbar32"},
    {"msctls_progress32", 0, "msctls_progress32"},
    {"SysTabControl32", 0, "SysTabControl32"},
    {"Button", 0x20000000, "Button"},  // a group box
    {"QmKnob", 0, nullptr},
    {"", 0, nullptr},
  };
  for (const Case& c : cases)
  {
    HWND h = SASH_MakeControl("&Cap", 9, c.cls, c.style, 1, 1, 10, 10, 0);
    EXPECT_EQ(h != nullptr, c.madeClass != nullptr) << c.cls;
    if (!h || !c.madeClass) continue;
    char name[64];
    GetClassName(h, name, sizeof name);
    auto* ctl = dynamic_cast<SashControl*>(SASH_ViewOf(h));
    ASSERT_NE(ctl, nullptr) << c.cls;
    EXPECT_STREQ(ctl->GetSashClass(), c.madeClass) << c.cls;
  }
  EXPECT_EQ(SASH_MakeControl("x", 1, nullptr, 0, 0, 0, 1, 1, 0), nullptr);

  // A creator of the application's own is asked first, with the rectangle in points.
  SASH_RegisterCustomControlCreator(KnobCreator);
  SASH_RegisterCustomControlCreator(KnobCreator);
  SASH_RegisterCustomControlCreator(nullptr);
  HWND knob = SASH_MakeControl("Cutoff", 42, "QmKnob", 0, 5, 6, 20, 21, WS_EX_ACCEPTFILES);
  ASSERT_NE(knob, nullptr);
  EXPECT_TRUE(Same(g_creatorRect, {10, 12, 40, 42})) << Str(g_creatorRect);
  EXPECT_EQ(GetDlgItem(p.H(), 42), knob);
  EXPECT_EQ(SASH_LayerViewOf(knob)->SashGetExtendedStyle() & WS_EX_ACCEPTFILES, WS_EX_ACCEPTFILES);
  // Classes it does not take go on to the layer's table.
  g_creatorCalls = 0;
  EXPECT_NE(SASH_MakeControl("OK", 43, "Button", 0, 0, 0, 10, 10, 0), nullptr);
  EXPECT_EQ(g_creatorCalls, 1);
  // Registered twice, unregistered once: still asked.
  SASH_UnregisterCustomControlCreator(KnobCreator);
  EXPECT_NE(SASH_MakeControl("", 44, "QmKnob", 0, 0, 0, 10, 10, 0), nullptr);
  SASH_UnregisterCustomControlCreator(KnobCreator);
  EXPECT_EQ(SASH_MakeControl("", 45, "QmKnob", 0, 0, 0, 10, 10, 0), nullptr);
  SASH_UnregisterCustomControlCreator(KnobCreator);  // no longer registered: nothing
}

TEST(SashTemplates, CaptionsHiddenBitAndGroupBoxes)
{
  Parent p(true);
  SASH_MakeSetCurParms(1, 1, 0, 0, p.H(), false, false);
  HWND first = SASH_MakeLabel(-1, "First", 1, 0, 0, 40, 10, 0);
  HWND ok = SASH_MakeButton(0, "&OK && go", 2, 0, 20, 40, 10, 0);
  HWND icon = SASH_MakeButton(0, (const char*)(uintptr_t)105, 3, 0, 40, 40, 10, 0);
  HWND hidden = SASH_MakeEditField(4, 0, 60, 40, 10, (int)0x80000000);
  HWND group = SASH_MakeGroupBox("Group", 5, 0, 10, 100, 50, (int)0x80000000);
  HWND hiddenStatic = SASH_MakeControl("Gone", 6, "Static", 4, 0, 80, 40, 10, 0);
  char buf[64];
  GetDlgItemText(p.H(), 2, buf, sizeof buf);
  EXPECT_STREQ(buf, "OK & go");
  EXPECT_STREQ(SASH_GetRecentPrefixRemoval("OK & go"), "&OK && go");
  GetDlgItemText(p.H(), 3, buf, sizeof buf);
  EXPECT_STREQ(buf, "ICONTEMP");
  EXPECT_TRUE(SASH_ViewOf(hidden)->IsHidden());
  EXPECT_FALSE(SASH_ViewOf(ok)->IsHidden());
  EXPECT_TRUE(SASH_ViewOf(hiddenStatic)->IsHidden());
  // Group boxes ignore the hidden bit, sit below their siblings and take one unit above
  // and two below.
  EXPECT_FALSE(SASH_ViewOf(group)->IsHidden());
  EXPECT_EQ(p.view->Subviews().front().get(), SASH_ViewOf(group));
  EXPECT_TRUE(Same(FrameOf(group), {0, 9, 100, 53}));
  EXPECT_EQ(p.view->Subviews()[1].get(), SASH_ViewOf(first));
  (void)icon;
}

namespace {

const SASH_DialogTemplateEntry kPrefs[] = {
  {nullptr, 0, nullptr, 0, 0, 0, 0, 0, 0},  // the header record
  {"__SASH_LABEL", -1, "Audio device:", 10, 7, 7, 60, 8, 0},
  {"__SASH_COMBO", 0, nullptr, 11, 70, 5, 120, 40, 3},
  {"__SASH_GROUP", 0, "MIDI", 12, 5, 20, 190, 40, 0},
  {"__SASH_CHECKBOX", 0, "&Learn", 13, 10, 30, 80, 10, 0},
  {"__SASH_EDIT", 0, nullptr, 14, 100, 30, 60, 12, 0},
  {"__SASH_ICON", 0, "icon", 15, 0, 0, 10, 10, 0},
  {"Skipped", 16, "", 0, 0, 0, 10, 10, 0},  // a generic entry without a class
  {"Unknown", 17, "NoSuchClass", 0, 0, 0, 10, 10, 0},
  {"Level", 18, "msctls_trackbar32", 0, 10, 45, 100, 10, 0},
  {"__SASH_BUTTON", 1, "OK", 1, 90, 70, 50, 14, 0},
  {"__SASH_BUTTON", 0, "Cancel", 2, 145, 70, 50, 14, 0},
};

void BuildPrefs(HWND dlg, int)
{
  SASH_MakeSetCurParms(1.5f, 1.5f, 0, 0, dlg, false, false);
  SASH_GenerateDialogFromList(kPrefs + 1, (int)(sizeof kPrefs / sizeof kPrefs[0]) - 1);
  SASH_MakeSetCurParms(1, 1, 0, 0, nullptr, false, false);
}

SASH_DialogResourceIndex g_prefs = {(const char*)(uintptr_t)150, "Preferences", 4, BuildPrefs, 300, 135, nullptr};

LRESULT PrefsProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace

TEST(SashTemplates, DialogBuiltFromATemplate)
{
  HWND dlg = SASH_CreateDialog(&g_prefs, (const char*)(uintptr_t)150, nullptr, PrefsProc, 0);
  ASSERT_NE(dlg, nullptr);
  struct Want
  {
    int id;
    const char* cls;
  } made[] = {{10, "Static"}, {11, "combobox"},          {12, "Button"}, {13, "Button"},
              {14, "Edit"},   {18, "msctls_trackbar32"}, {1, "Button"},  {2, "Button"}};
  for (const Want& w : made)
  {
    auto* c = dynamic_cast<SashControl*>(SASH_ViewOf(GetDlgItem(dlg, w.id)));
    ASSERT_NE(c, nullptr) << w.id;
    EXPECT_STREQ(c->GetSashClass(), w.cls) << w.id;
  }
  for (int id : {15, 16, 17}) EXPECT_EQ(GetDlgItem(dlg, id), nullptr) << id;
  EXPECT_EQ(SASH_ViewOf(dlg)->Subviews().size(), 8u);
  EXPECT_TRUE(Same(FrameOf(GetDlgItem(dlg, 1)), {135, 105, 75, 21}));
  auto* learn = dynamic_cast<Sash_vQuavermill_button*>(SASH_ViewOf(GetDlgItem(dlg, 13)));
  EXPECT_EQ(learn->ButtonKind(), Sash_vQuavermill_button::Kind::Check);
  EXPECT_EQ(SASH_GetDefaultButtonID(dlg, true), 1);
  DestroyWindow(dlg);
}
