// The drawn popup menu, headless through the graphics context (400 x 300): placement of the
// root panel, cells in columns or a scrolling column, hovering, sub-menus, choosing and the
// clicks that choose nothing, requests while a menu is open, the fade states, and what the
// panels draw. The recording canvas measures a character as half the font size (7 at 14
// points) and a line as the font size.
#include "ICanvas/Controls/IPopupMenuControl.h"
#include "icanvas/canvas_fixture.h"

namespace qmtest {
namespace {

using PM = IPopupMenuControl;

class DrawnMenu : public CanvasTest
{
protected:
  DrawnMenu()
  {
    g->AttachPopupMenuControl();
    pm = g->GetPopupMenuControl();
    owner = Add("owner", IRECT(100, 100, 160, 120));
  }
  // Ends the running animation (each state's end is what the display ticks reach).
  void EndAnimation() { pm->OnEndAnimation(); }
  void Open(IPopupMenu& menu, const IRECT& anchor = IRECT(100, 100, 160, 120))
  {
    g->CreatePopupMenu(*owner, menu, anchor);
    EndAnimation();
    ASSERT_EQ(pm->GetState(), PM::kIdling);
  }
  void CloseFully()
  {
    for (int i = 0; i < 3 && pm->GetState() != PM::kCollapsed; ++i) EndAnimation();
    ASSERT_EQ(pm->GetState(), PM::kCollapsed);
  }
  IRECT Cell(int panel, int cell) const { return *pm->GetPanel(panel)->Cell(cell); }
  void HoverCell(int panel, int cell) { g->OnMouseOver(Cell(panel, cell).MW(), Cell(panel, cell).MH(), IMouseMod()); }
  void ClickAt(float x, float y)
  {
    Down(x, y);
    Up(x, y);
  }
  PM* pm = nullptr;
  Probe* owner = nullptr;
};

TEST_F(DrawnMenu, ValuePromptOpensBelowTheAnchorAndAChoiceReachesTheParameter)
{
  owner->SetParamIdx(0);  // Mode: Saw, Square, Noise
  owner->EnablePrompt();
  owner->PromptUserInput(IRECT(100, 100, 160, 120), 0);
  EXPECT_TRUE(g->Lines("menu").empty()) << "the platform's menu stays closed";
  ASSERT_EQ(pm->GetState(), PM::kExpanding);
  EXPECT_FALSE(pm->IsHidden());
  // Cells 42 + 2 x 5 + 10 + 8 = 70 wide, 14 high; the panel's corner is centred under the
  // anchor, (130 - 35, 120), and cells start 5 in from it, 2 apart.
  ASSERT_EQ(pm->NPanels(), 1);
  EXPECT_EQ(Cell(0, 0), IRECT(100, 125, 170, 139));
  EXPECT_EQ(Cell(0, 1), IRECT(100, 141, 170, 155));
  EXPECT_EQ(Cell(0, 2), IRECT(100, 157, 170, 171));
  EXPECT_EQ(pm->GetPanel(0)->mTargetRECT, IRECT(95, 120, 175, 176));
  EXPECT_EQ(pm->GetCalloutDirection(), 2);

  EndAnimation();
  EXPECT_EQ(pm->GetState(), PM::kIdling);
  EXPECT_FLOAT_EQ(pm->GetPanel(0)->mBlend.mWeight, 0.95f);
  HoverCell(0, 1);
  EXPECT_EQ(pm->GetMouseCell(), pm->GetPanel(0)->Cell(1));
  plug.log.clear();
  ClickAt(Cell(0, 1).MW(), Cell(0, 1).MH());
  EXPECT_EQ(owner->GetValue(), 0.5);
  EXPECT_EQ(plug.log, (std::vector<std::string>{"value 0 0.5", "end 0"}));
  EXPECT_EQ(pm->GetState(), PM::kFlickering);
  EXPECT_TRUE(pm->IsHidden()) << "the menu disappears at the click";
  EXPECT_EQ(g->GetControlInPopupMenu(), nullptr);
  CloseFully();
  EXPECT_EQ(pm->NPanels(), 0);
}

// Items 0 One, 1 separator, 2 Off (disabled), 3 Head (title), 4 More (sub-menu A, B).
class MenuWithEveryKind : public DrawnMenu
{
protected:
  MenuWithEveryKind()
  {
    menu.SetFunction([this](IPopupMenu* m) { completions.push_back(m); });
    menu.AddItem("One");
    menu.AddSeparator();
    menu.AddItem("Off", -1, IPopupMenu::kDisabled);
    menu.AddItem("Head", -1, IPopupMenu::kTitle);
    menu.AddItem("More", new IPopupMenu("", {"A", "B"}, nullptr));
  }
  IPopupMenu menu{"", 0, false};
  std::vector<IPopupMenu*> completions;
};

TEST_F(MenuWithEveryKind, ClicksThatChooseNothingStillComplete)
{
  const struct
  {
    const char* what;
    int cell;  // -1: outside every panel
  } cases[] = {{"separator", 1}, {"disabled", 2}, {"title", 3}, {"item with a sub-menu", 4}, {"empty space", -1}};
  for (const auto& c : cases)
  {
    Open(menu);
    completions.clear();
    events.clear();
    const IRECT r = c.cell >= 0 ? Cell(0, c.cell) : IRECT(380, 280, 390, 290);
    if (c.cell == 3) HoverCell(0, 3);  // a title can be hovered
    ClickAt(r.MW(), r.MH());
    EXPECT_EQ(menu.GetChosenItemIdx(), -1) << c.what;
    EXPECT_EQ(completions, std::vector<IPopupMenu*>{&menu}) << c.what;
    EXPECT_EQ(events.front(), "owner menu none") << c.what;
    CloseFully();
  }
}

TEST_F(MenuWithEveryKind, SubMenusOpenOnHoverAndTheirChoiceIsHandedBack)
{
  Open(menu);
  EXPECT_TRUE(pm->GetSubMenusOpenRight());
  HoverCell(0, 4);
  ASSERT_EQ(pm->NPanels(), 2);
  EXPECT_EQ(pm->GetState(), PM::kSubMenuAppearing);
  const PM::MenuPanel* sub = pm->GetPanel(1);
  EXPECT_EQ(&sub->mMenu, menu.GetItem(4)->GetSubmenu());
  EXPECT_GT(sub->Cell(0)->L, Cell(0, 4).R) << "to the right of its item";
  EXPECT_EQ(pm->GetPanel(0)->mHighlightedCell, pm->GetPanel(0)->Cell(4));
  EndAnimation();
  ASSERT_EQ(pm->GetState(), PM::kIdling);

  // Back on a plain item the sub-menu hides; on its item again it shows without a new panel.
  HoverCell(0, 0);
  EXPECT_FALSE(pm->GetPanel(1)->mShouldDraw);
  HoverCell(0, 4);
  EXPECT_TRUE(pm->GetPanel(1)->mShouldDraw);
  EXPECT_EQ(pm->NPanels(), 2);

  HoverCell(1, 1);
  EXPECT_EQ(pm->GetActivePanel(), pm->GetPanel(1));
  events.clear();
  IPopupMenu* subMenu = menu.GetItem(4)->GetSubmenu();
  ClickAt(Cell(1, 1).MW(), Cell(1, 1).MH());
  EXPECT_EQ(subMenu->GetChosenItemIdx(), 1);
  EXPECT_EQ(menu.GetChosenItemIdx(), -1);
  EXPECT_EQ(completions, std::vector<IPopupMenu*>{subMenu}) << "the sub-menu has its parent's completion";
  EXPECT_EQ(events.front(), "owner menu 1");
}

TEST_F(MenuWithEveryKind, KeysMoveChooseEnterSubMenusAndDismiss)
{
  auto key = [&](int vk) { return g->OnKeyDown(1, 1, IKeyPress("", vk)); };
  enum
  {
    kReturn = 0x0D,
    kEscape = 0x1B,
    kLeft = 0x25,
    kUp = 0x26,
    kRight = 0x27,
    kDown = 0x28
  };
  Open(menu);
  PM::MenuPanel* root = pm->GetPanel(0);
  // Down walks One, Head, More: separators and disabled items are passed over; it stops at
  // the last item.
  std::vector<int> cells;
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_TRUE(key(kDown));
    cells.push_back(root->CellIdx(pm->GetMouseCell()));
  }
  EXPECT_EQ(cells, (std::vector<int>{0, 3, 4}));
  ASSERT_EQ(pm->NPanels(), 2) << "on More its sub-menu opens, as under the pointer";
  EXPECT_FALSE(key(kDown)) << "no keys while the sub-menu appears";
  EndAnimation();
  EXPECT_TRUE(key(kDown));
  EXPECT_EQ(root->CellIdx(pm->GetMouseCell()), 4);
  EXPECT_TRUE(key(kUp));
  EXPECT_EQ(root->CellIdx(pm->GetMouseCell()), 3);
  EXPECT_FALSE(pm->GetPanel(1)->mShouldDraw);
  key(kDown);
  EndAnimation();
  EXPECT_TRUE(key(kRight));
  EXPECT_EQ(pm->GetActivePanel(), pm->GetPanel(1));
  EXPECT_EQ(pm->GetMouseCell(), pm->GetPanel(1)->Cell(0));
  EXPECT_TRUE(key(kLeft));
  EXPECT_EQ(pm->GetActivePanel(), root);
  EXPECT_EQ(root->CellIdx(pm->GetMouseCell()), 4);
  EXPECT_FALSE(key('Q')) << "other keys are left to the caller";
  // Return on an item with a sub-menu enters it; on an item it chooses.
  EXPECT_TRUE(key(kReturn));
  if (pm->GetState() != PM::kIdling) EndAnimation();
  EXPECT_EQ(pm->GetActivePanel(), pm->GetPanel(1));
  key(kDown);
  events.clear();
  completions.clear();
  EXPECT_TRUE(key(kReturn));
  EXPECT_EQ(menu.GetItem(4)->GetSubmenu()->GetChosenItemIdx(), 1);
  EXPECT_EQ(events.front(), "owner menu 1");
  CloseFully();

  Open(menu);
  key(kDown);
  events.clear();
  completions.clear();
  EXPECT_TRUE(key(kEscape));
  EXPECT_EQ(menu.GetChosenItemIdx(), -1);
  EXPECT_EQ(completions, std::vector<IPopupMenu*>{&menu});
  EXPECT_EQ(events.front(), "owner menu none");
  EXPECT_FALSE(key(kDown)) << "a closing menu takes no keys";
}

TEST_F(DrawnMenu, KeysScrollALongMenuPastItsArrows)
{
  IPopupMenu menu("", 0, false);
  for (const char* t : {"a", "b", "c", "d", "e", "f", "g"}) menu.AddItem(t);
  pm->SetMaxBounds(IRECT(0, 0, 400, 100));  // 5 cells for 7 items
  Open(menu, IRECT(100, 10, 160, 30));
  PM::MenuPanel* panel = pm->GetPanel(0);
  ASSERT_TRUE(panel->mScroller);
  ASSERT_EQ(panel->NCells(), 5);
  // The highlighted item is never under an arrow cell: cell 0 is an up arrow once scrolled,
  // the last cell a down arrow until the end.
  const struct
  {
    int vk, item, offset;
  } steps[] = {{0x28, 0, 0}, {0x28, 1, 0}, {0x28, 2, 0}, {0x28, 3, 0}, {0x28, 4, 1}, {0x28, 5, 2}, {0x28, 6, 2},
               {0x28, 6, 2}, {0x26, 5, 2}, {0x26, 4, 2}, {0x26, 3, 2}, {0x26, 2, 1}, {0x26, 1, 0}, {0x26, 0, 0}};
  for (const auto& s : steps)
  {
    g->OnKeyDown(1, 1, IKeyPress("", s.vk));
    const int cell = panel->CellIdx(pm->GetMouseCell());
    EXPECT_EQ(panel->mScrollItemOffset, s.offset) << s.item;
    EXPECT_EQ(cell + panel->mScrollItemOffset, s.item);
  }
}

// Where the root panel goes, over a table of window sizes and anchor positions: always inside
// the window, its callout square against the anchor on the side the direction names, and
// clear of the anchor whenever the panel fits on a side where it may go (a menu with
// sub-menus goes only below or above).
TEST_F(DrawnMenu, PlacementOverWindowSizesAndAnchorPositions)
{
  IPopupMenu plain("", {"abcd", "efgh", "ijkl", "mnop"}, nullptr);
  IPopupMenu nested("", {"abcd", "efgh", "ijkl"}, nullptr);
  nested.AddItem("mnop", new IPopupMenu("", {"x"}, nullptr));
  const float bw = 66, bh = 72, s = 10;  // body: cells 56 x 62 with padding 5; shadow 10
  const struct
  {
    int w, h;
  } windows[] = {{400, 300}, {240, 180}, {1000, 130}, {130, 600}, {900, 700}};
  const struct
  {
    bool preferBelow, callout;
    IPopupMenu* menu;
  } options[] = {{true, false, &plain}, {false, false, &plain}, {true, true, &plain},
                 {false, true, &plain}, {true, false, &nested}, {false, true, &nested}};
  for (const auto& win : windows)
    for (const auto& o : options)
      for (float fx : {0.f, 0.25f, 0.5f, 0.75f, 1.f})
        for (float fy : {0.f, 0.25f, 0.5f, 0.75f, 1.f})
        {
          g->Resize(win.w, win.h, 1.f);
          pm->SetPreferBelow(o.preferBelow);
          pm->SetCallout(o.callout);
          const float A = o.callout ? 8.f : 0.f;
          const IRECT a = IRECT(0, 0, 20, 20).GetTranslated(fx * (float)(win.w - 20), fy * (float)(win.h - 20));
          Open(*o.menu, a);
          const IRECT body = pm->GetPanel(0)->mTargetRECT, shadow = pm->GetPanel(0)->mRECT;
          const IRECT c = pm->GetCalloutRECT();
          const int dir = pm->GetCalloutDirection();
          const std::string row = std::to_string(win.w) + "x" + std::to_string(win.h) + " anchor " + Fmt(a) +
                                  " preferBelow " + std::to_string(o.preferBelow) + " callout " +
                                  std::to_string(o.callout) + " nested " + std::to_string(o.menu == &nested) +
                                  ": body " + Fmt(body) + " dir " + std::to_string(dir);
          EXPECT_EQ(body.W(), bw) << row;
          EXPECT_EQ(body.H(), bh) << row;
          EXPECT_TRUE(shadow.L >= 0 && shadow.T >= 0 && shadow.R <= (float)win.w && shadow.B <= (float)win.h) << row;
          const IRECT wantCallout[] = {
            IRECT(a.MW() - A / 2, a.T - A, a.MW() + A / 2, a.T), IRECT(a.R, a.MH() - A / 2, a.R + A, a.MH() + A / 2),
            IRECT(a.MW() - A / 2, a.B, a.MW() + A / 2, a.B + A), IRECT(a.L - A, a.MH() - A / 2, a.L, a.MH() + A / 2)};
          ASSERT_TRUE(dir >= 0 && dir <= 3) << row;
          EXPECT_EQ(c, wantCallout[dir]) << row;
          const bool below = a.B + A + bh + s <= (float)win.h, above = a.T - A - bh - s >= 0.f;
          const bool right = a.R + A + bw + s <= (float)win.w, left = a.L - A - bw - s >= 0.f;
          const bool roomy = o.menu == &nested ? (below || above) : (below || above || right || left);
          if (roomy)
          {
            const IRECT clear = a.GetPadded(A);
            EXPECT_FALSE(body.L < clear.R && body.R > clear.L && body.T < clear.B && body.B > clear.T) << row;
          }
          ClickAt(0, 0);
          CloseFully();
        }
}

TEST_F(DrawnMenu, RequestsWhileAMenuIsOpenOrClosingAreDropped)
{
  IPopupMenu first("", {"a", "b"}, nullptr), second("", {"c"}, nullptr);
  Probe* other = Add("other", IRECT(300, 10, 320, 30));
  Open(first);
  g->CreatePopupMenu(*other, second, IRECT(300, 10, 320, 30));
  EXPECT_EQ(pm->GetPanel(0)->mMenu.NItems(), 2) << "the open menu stays";
  events.clear();
  ClickAt(Cell(0, 0).MW(), Cell(0, 0).MH());
  EXPECT_EQ(events.front(), "owner menu 0") << "the answer reaches the control that asked";
  for (PM::EPopupState closing : {PM::kFlickering, PM::kCollapsing, PM::kClosing})
  {
    ASSERT_EQ(pm->GetState(), closing);
    g->CreatePopupMenu(*other, second, IRECT(300, 10, 320, 30));
    EXPECT_EQ(g->GetControlInPopupMenu(), nullptr);
    EndAnimation();
  }
  ASSERT_EQ(pm->GetState(), PM::kCollapsed);
  g->CreatePopupMenu(*other, second, IRECT(300, 10, 320, 30));
  EXPECT_EQ(pm->GetState(), PM::kExpanding) << "once collapsed a menu opens again";
}

TEST_F(DrawnMenu, PlacementWithCalloutAndAtTheEdges)
{
  IPopupMenu menu("", {"abcd"}, nullptr);  // cells 28 + 28 = 56 wide, 14 high
  const struct
  {
    const char* what;
    bool callout;
    IRECT anchor;
    IRECT firstCell;
  } cases[] = {
    {"centred below", false, IRECT(100, 100, 160, 120), IRECT(107, 125, 163, 139)},
    {"8 lower for the callout", true, IRECT(100, 100, 160, 120), IRECT(107, 133, 163, 147)},
    {"kept 20 + width from the right", false, IRECT(370, 100, 390, 120), IRECT(329, 125, 385, 139)},
    {"kept 10 from the left", false, IRECT(0, 100, 20, 120), IRECT(15, 125, 71, 139)},
  };
  for (const auto& c : cases)
  {
    pm->SetCallout(c.callout);
    Open(menu, c.anchor);
    EXPECT_EQ(Cell(0, 0), c.firstCell) << c.what;
    if (c.callout)
    {
      EXPECT_EQ(pm->GetCalloutRECT(), IRECT(126, 120, 134, 128)) << c.what;
    }
    ClickAt(1, 1);
    CloseFully();
  }
}

TEST_F(DrawnMenu, LongMenusMakeColumnsOrScroll)
{
  IPopupMenu menu("", 0, false);
  for (const char* t : {"a", "b", "c", "d", "e", "f", "g"}) menu.AddItem(t);
  // Columns of three: items 0-2, 3-5, 6.
  pm->SetScrollIfTooBig(false);
  pm->SetMaxColumnItems(3);
  Open(menu);
  ASSERT_EQ(pm->GetPanel(0)->NCells(), 7);
  const float w = Cell(0, 0).W();
  for (int i : {0, 3, 6}) EXPECT_EQ(Cell(0, i).T, Cell(0, 0).T) << i;
  EXPECT_FLOAT_EQ(Cell(0, 3).L, Cell(0, 0).L + w + 2.f);
  EXPECT_FLOAT_EQ(Cell(0, 6).L, Cell(0, 3).L + w + 2.f);
  ClickAt(1, 1);
  CloseFully();

  // A limit of one: items 0 and 1 in the first column, then one per column.
  pm->SetMaxColumnItems(1);
  Open(menu);
  EXPECT_EQ(Cell(0, 1).L, Cell(0, 0).L);
  EXPECT_GT(Cell(0, 2).L, Cell(0, 1).L);
  EXPECT_GT(Cell(0, 3).L, Cell(0, 2).L);
  ClickAt(1, 1);
  CloseFully();

  // Too tall for a 100-high area: its top stays in the area (not above it, out of reach)
  // and the cells scroll, (100 - 20) / 16 = 5 at a time.
  pm->SetMaxColumnItems(0);
  pm->SetScrollIfTooBig(true);
  pm->SetMaxBounds(IRECT(0, 0, 400, 100));
  Open(menu, IRECT(100, 10, 160, 30));
  PM::MenuPanel* panel = pm->GetPanel(0);
  ASSERT_TRUE(panel->mScroller);
  ASSERT_EQ(panel->NCells(), 5);
  EXPECT_GE(panel->mRECT.T, 0.f);
  std::vector<int> offsets;
  for (int i = 0; i < 4; ++i)
  {
    HoverCell(0, 4);
    offsets.push_back(panel->mScrollItemOffset);
  }
  EXPECT_EQ(offsets, (std::vector<int>{1, 2, 2, 2})) << "one item per move up to items - rows";
  HoverCell(0, 0);
  HoverCell(0, 0);
  HoverCell(0, 0);
  EXPECT_EQ(panel->mScrollItemOffset, 0);
  // A click on a cell chooses the item it shows.
  HoverCell(0, 4);
  events.clear();
  ClickAt(Cell(0, 2).MW(), Cell(0, 2).MH());
  EXPECT_EQ(menu.GetChosenItemIdx(), 3);
}

TEST_F(DrawnMenu, ATallSubMenuOverARootAboveItsAnchorStartsInsideAndScrolls)
{
  IPopupMenu menu("", 0, false);
  auto* sub = new IPopupMenu("", 0, false);
  for (int i = 0; i < 40; ++i) sub->AddItem(("s" + std::to_string(i)).c_str());
  menu.AddItem("a");
  menu.AddItem("long", sub);
  Open(menu, IRECT(100, 260, 160, 280));  // near the bottom: the root opens above
  ASSERT_EQ(pm->GetCalloutDirection(), 0);
  HoverCell(0, 1);
  ASSERT_EQ(pm->NPanels(), 2);
  const PM::MenuPanel* panel = pm->GetPanel(1);
  EXPECT_TRUE(panel->mScroller);
  EXPECT_GE(panel->mRECT.T, 0.f) << "no item out of reach above the window";
  EXPECT_LE(panel->Cell(panel->NCells() - 1)->B, 300.f);
}

TEST_F(DrawnMenu, PanelsDrawTheirCellsAndSeparatorsOnlyWhenFullyShown)
{
  IPopupMenu menu("", 0, false);
  menu.AddItem("One", -1, IPopupMenu::kChecked);
  menu.AddSeparator();
  menu.AddItem("Two", -1, IPopupMenu::kDisabled);
  g->CreatePopupMenu(*owner, menu, IRECT(100, 100, 160, 120));
  // While fading in, no separator line.
  g->log.clear();
  pm->Draw(*g);
  const std::string separatorFill = "fill (255,200,200,200)";  // the mid grey
  auto count = [&](const std::string& prefix) {
    return std::count_if(g->log.begin(), g->log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count(separatorFill), 0);
  EXPECT_EQ(g->Lines("text").size(), 2u) << "every item but the separator";
  EndAnimation();
  g->log.clear();
  pm->Draw(*g);
  EXPECT_EQ(count(separatorFill), 1);
  // Panel body, tick, separator; no highlight while nothing is hovered.
  const std::string blue = "fill (255,0,0,255)";
  EXPECT_EQ(count(blue), 0);
  HoverCell(0, 0);
  g->log.clear();
  pm->Draw(*g);
  EXPECT_EQ(count(blue), 1) << "the hovered cell";
}

}  // namespace
}  // namespace qmtest
