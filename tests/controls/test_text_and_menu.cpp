// The text control (setting, formatting, sizing to its text, drawing around a text field)
// and the popup-menu model (insertion, sorting, checking, pruning, numbering, ownership).
#include "ICanvas/Controls/ITextControl.h"
#include "icanvas/canvas_fixture.h"

namespace qmtest {
namespace {

// The recording canvas measures every character as half the font size wide and the font
// size high: "abcd" at 14 points is 28 x 14.

TEST_F(CanvasTest, TextControlSetsFormatsAndDraws)
{
  auto* t = static_cast<ITextControl*>(
    g->AttachControl(new ITextControl(IRECT(0, 0, 100, 20), "abc", DEFAULT_TEXT, COLOR_WHITE)));
  EXPECT_TRUE(t->GetIgnoreMouse());
  // Drops any redraw left over from attaching, so that IsDirty below reports on SetStr alone.
  t->SetClean();
  t->SetStr("abc");
  EXPECT_FALSE(t->IsDirty()) << "the same text does not redraw";
  t->SetStr("abcd");
  EXPECT_TRUE(t->IsDirty());
  EXPECT_EQ(t->GetRECT(), IRECT(0, 0, 100, 20)) << "without size-to-text the rectangle stays";

  const struct
  {
    // The limit counts characters without the terminating zero: 3 keeps "123", 9 leaves all five
    // digits, and 0 gives an empty string.
    int maxlen;
    const char* expected;
  } formats[] = {{3, "123"}, {5, "12345"}, {9, "12345"}, {0, ""}};
  for (const auto& f : formats)
  {
    t->SetStrFmt(f.maxlen, "%d", 12345);
    EXPECT_STREQ(t->GetStr(), f.expected) << f.maxlen;
  }

  g->log.clear();
  t->SetStr("hi");
  t->Draw(*g);
  EXPECT_EQ(g->Lines("fill"), std::vector<std::string>{"fill (255,255,255,255) rule0"});
  EXPECT_EQ(g->Lines("text"), std::vector<std::string>{"text 'hi' 0,0,100,20"});
  EXPECT_EQ(g->log.back(), "text 'hi' 0,0,100,20") << "the text goes over the background";
  g->log.clear();
  t->ClearStr();
  t->Draw(*g);
  EXPECT_TRUE(g->Lines("text").empty()) << "an empty text draws only the background";
}

TEST_F(CanvasTest, TextControlSizedToItsTextGrowsAboutItsCentre)
{
  auto* t = static_cast<ITextControl*>(
    g->AttachControl(new ITextControl(IRECT(40, 40, 60, 60), "abcd", DEFAULT_TEXT, COLOR_WHITE, true)));
  // Four characters measure 28 x 14, laid about the centre (50, 50) of the 20 x 20 rectangle
  // passed in.
  EXPECT_EQ(t->GetRECT(), IRECT(36, 43, 64, 57));  // measured at attachment
  t->SetStr("abcdefgh");
  // Eight characters are 56 wide, 28 on either side of x = 50; the height stays 14.
  EXPECT_EQ(t->GetRECT(), IRECT(22, 43, 78, 57));
  // The area that takes the pointer has to follow the drawn one.
  EXPECT_EQ(t->GetTargetRECT(), t->GetRECT());
  t->SetStrFmt(20, "%s", "abcdefghijklmnop");
  // Sixteen characters would need 112 points, so the rectangle no longer fits the text after
  // SetStrFmt.
  EXPECT_EQ(t->GetRECT(), IRECT(22, 43, 78, 57)) << "formatting never resizes";
}

TEST_F(CanvasTest, TextControlUnderATextFieldDrawsOnlyItsBackground)
{
  auto* t = static_cast<ITextControl*>(
    g->AttachControl(new ITextControl(IRECT(0, 0, 100, 20), "abc", DEFAULT_TEXT, COLOR_WHITE)));
  g->CreateTextEntry(*t, DEFAULT_TEXT, t->GetRECT(), "abc", -1);
  g->log.clear();
  t->Draw(*g);
  EXPECT_TRUE(g->Lines("text ").empty());
  EXPECT_EQ(g->Lines("fill").size(), 1u);
  // The text field is still open; answering it and waiting lets it finish before the test ends.
  platform::testing::SetTextAnswer("done");
  ASSERT_TRUE(g->WaitForCompletion());
}

// The plain item texts in menu order, without number prefixes.
std::vector<std::string> Texts(const IPopupMenu& m)
{
  std::vector<std::string> out;
  for (int i = 0; i < m.NItems(); ++i) out.push_back(m.GetItemText(i));
  return out;
}

TEST(PopupMenu, InsertionByIndex)
{
  const struct
  {
    // From 0 up to the item count the new item goes before that position, and a larger index
    // appends. -1 also appends, while -5 inserts at the front. -2 is missing here because it asks
    // for sorted insertion, tested next.
    int index;
    std::vector<std::string> expected;
  } cases[] = {
    {-1, {"a", "b", "c", "x"}}, {0, {"x", "a", "b", "c"}},  {2, {"a", "b", "x", "c"}},
    {3, {"a", "b", "c", "x"}},  {99, {"a", "b", "c", "x"}}, {-5, {"x", "a", "b", "c"}},
  };
  for (const auto& c : cases)
  {
    IPopupMenu m("", 0, false, {"a", "b", "c"});
    IPopupMenu::Item* item = m.AddItem("x", c.index);
    EXPECT_EQ(Texts(m), c.expected) << c.index;
    EXPECT_EQ(item->GetTag(), -1);
    EXPECT_EQ(item->GetFlags(), 0);
  }
}

TEST(PopupMenu, SortedInsertionIgnoresCaseAndGoesBeforeEqualTexts)
{
  IPopupMenu m;
  // -2 looks for the sorted place. Comparing by character code would put "C" before "a"; ignoring
  // case puts it last.
  for (const char* t : {"b", "C", "a"}) m.AddItem(t, -2);
  EXPECT_EQ(Texts(m), (std::vector<std::string>{"a", "b", "C"}));
  IPopupMenu::Item* upperB = m.AddItem("B", -2);
  // "B" equals "b" when case is ignored and takes its place at index 1, pushing "b" to 2.
  EXPECT_EQ(m.GetItemIdx(upperB), 1);
  m.AddItem("", -2);
  m.AddItem("zz", -2);
  EXPECT_EQ(Texts(m), (std::vector<std::string>{"", "a", "B", "b", "C", "zz"}));
}

TEST(PopupMenu, CheckingOneItemUnchecksTheWholeTree)
{
  // The third argument allows several checks at once. The checks set below sit in the root and two
  // levels down, so clearing them takes a walk through the whole tree.
  IPopupMenu root("root", 0, true, {"one", "two"});
  // Sub-menus are created with new and never deleted here: the menu they are added to owns them.
  auto* sub = new IPopupMenu("sub", 0, false, {"s1", "s2"});
  auto* subsub = new IPopupMenu("subsub", 0, false, {"ss1"});
  sub->AddItem("deeper", subsub);
  root.AddItem("sub", sub);
  root.GetItem(0)->SetChecked(true);
  subsub->GetItem(0)->SetChecked(true);
  root.CheckItemAlone(sub->GetItem(1));
  EXPECT_FALSE(root.GetItemFlag(0, IPopupMenu::kChecked));
  EXPECT_FALSE(subsub->GetItem(0)->GetChecked());
  EXPECT_TRUE(sub->GetItem(1)->GetChecked());
  // Null matches no item, so every check in the tree goes.
  root.CheckItemAlone(nullptr);
  EXPECT_FALSE(sub->GetItem(1)->GetChecked());
}

TEST(PopupMenu, EmptySubmenusArePrunedOneLevelDeep)
{
  IPopupMenu root("", 0, false, {"plain"});
  root.AddItem("empty", new IPopupMenu());
  auto* holder = new IPopupMenu();
  holder->AddItem("inner empty", new IPopupMenu());
  root.AddItem("holds an empty one", holder);
  // The holder has one item and so is not empty itself; the empty menu inside it is not looked at.
  root.RemoveEmptySubmenus();
  EXPECT_EQ(Texts(root), (std::vector<std::string>{"plain", "holds an empty one"}));
}

TEST(PopupMenu, NumberingPrefixes)
{
  // Styles 1 to 3 give the least number of digits, padded with zeros, so the twelfth item reads
  // "12: " under both 1 and 2. Other values, such as 0 and 7, add no prefix.
  const struct
  {
    int style;
    const char* first;
    const char* twelfth;
  } cases[] = {{0, "a", "l"}, {1, "1: a", "12: l"}, {2, "01: a", "12: l"}, {3, "001: a", "012: l"}, {7, "a", "l"}};
  for (const auto& c : cases)
  {
    IPopupMenu m("", c.style, false, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"});
    EXPECT_EQ(m.GetItemDisplayText(0), c.first) << c.style;
    EXPECT_EQ(m.GetItemDisplayText(11), c.twelfth) << c.style;
    // Index 12 is one past the last item and yields an empty text, without even a number.
    EXPECT_EQ(m.GetItemDisplayText(12), "") << c.style;
  }
}

TEST(PopupMenu, SubmenusCopyTheCompletionFunctionOnlyWhenAdded)
{
  int calls = 0;
  IPopupMenu withFunc("", {"x"}, [&](IPopupMenu*) { ++calls; });
  auto* early = new IPopupMenu();
  withFunc.AddItem("early", early);
  // The sub-menu runs the copy it took from withFunc in AddItem.
  early->ExecFunction();
  EXPECT_EQ(calls, 1);

  IPopupMenu later;
  auto* sub = new IPopupMenu();
  later.AddItem("sub", sub);
  later.SetFunction([&](IPopupMenu*) { ++calls; });
  // The function was set after the sub-menu was added and is not passed down, so callers must set
  // it first.
  EXPECT_FALSE(sub->GetFunction());
}

TEST(PopupMenu, ClearKeepsTitleAndFunction)
{
  // Prefix, multi-check and chosen item all start away from their cleared values, so each reset
  // can be seen.
  IPopupMenu m("title", 2, true, {"a"});
  m.SetFunction([](IPopupMenu*) {});
  m.SetChosenItemIdx(0);
  m.Clear();
  EXPECT_EQ(m.NItems(), 0);
  EXPECT_EQ(m.GetPrefix(), 0);
  EXPECT_EQ(m.GetChosenItemIdx(), -1);
  EXPECT_FALSE(m.GetCanMultiCheck());
  EXPECT_STREQ(m.GetRootTitle(), "title");
  EXPECT_TRUE(m.GetFunction());
}

TEST(PopupMenu, DestroyingTheRootDestroysEveryLevel)
{
  // Static because the member functions of a local class cannot use the enclosing function's
  // automatic variables.
  static int alive = 0;
  struct Counted : IPopupMenu
  {
    Counted() { ++alive; }
    ~Counted() override { --alive; }
  };
  {
    IPopupMenu root;
    auto* a = new Counted();
    auto* b = new Counted();
    auto* c = new Counted();
    // Built from the innermost level outwards, so destroying the root has to pass through three
    // levels of ownership.
    b->AddItem("c", c);
    a->AddItem("b", b);
    root.AddItem("a", a);
    // Adding neither copied nor destroyed a menu. The inner block ends the root's life before the
    // count is checked again.
    EXPECT_EQ(alive, 3);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace qmtest
