// Popup-menu models through the platform menu: the platform menu a model becomes (numbering,
// separators, disabled, checked and title items, sub-menus), the chosen item mapped back to
// the model menu that holds it, and the whole round trip through the Linux graphics context,
// headless and, under the X server, with a sub-menu item chosen by real input.
#include "ICanvas/Platforms/ICanvasLinux.h"
#include "ICanvas/Platforms/ICanvasLinux_view.h"
#include "ICanvas/Platforms/ICanvasPlatformMenu.h"
#include "canvas/canvas_fixture.h"
#include "common/x11_window.h"
#include "platform/RunLoop.h"
#include "platform/Testing.h"
#include "platform/Window.h"

namespace qmtest {
namespace {

// Wave (numbered 01:, 02:, ...): Saw (checked), a separator, Square (disabled), Heading (a
// title), More -> {Noise, Pulse (checked), Deeper -> {Bottom}}. Every menu of the tree logs
// its completion calls.
struct WaveMenu
{
  WaveMenu()
  {
    root.SetFunction(log);
    root.AddItem("Saw", -1, IPopupMenu::kChecked);
    root.AddSeparator();
    root.AddItem("Square", -1, IPopupMenu::kDisabled);
    root.AddItem("Heading", -1, IPopupMenu::kTitle);
    more = new IPopupMenu("More");
    more->AddItem("Noise");
    more->AddItem("Pulse", -1, IPopupMenu::kChecked);
    deeper = new IPopupMenu("Deeper");
    deeper->AddItem("Bottom");
    more->AddItem("Deeper", deeper);
    root.AddItem("More", more);  // takes the root's completion function, also into Deeper
  }
  std::vector<std::string> calls;
  IPopupMenu::CompletionFunc log = [this](IPopupMenu* m) {
    calls.push_back(std::string(m->GetRootTitle()) + ":" + m->GetChosenItem()->GetText());
  };
  IPopupMenu root{"Wave", 2};
  IPopupMenu* more;
  IPopupMenu* deeper;
};

// An item as the platform menu shows it.
struct Shown
{
  std::string title;
  bool separator, enabled, checked;
  long tag;
  int submenuItems;  // -1: no sub-menu
  bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Shown& s)
{
  return o << "'" << s.title << "' sep " << s.separator << " en " << s.enabled << " chk " << s.checked << " tag "
           << s.tag << " sub " << s.submenuItems;
}
std::vector<Shown> ItemsOf(const platform::Menu& m)
{
  std::vector<Shown> items;
  for (int i = 0; i < m.Count(); ++i)
  {
    const platform::MenuItem& it = m.Item(i);
    items.push_back({it.title, it.separator, it.enabled, it.checked, it.tag, it.submenu ? it.submenu->Count() : -1});
  }
  return items;
}

TEST(PlatformMenu, ShowsTheModelsNumberingFlagsAndSubmenus)
{
  WaveMenu wave;
  const platform::Ref<platform::Menu> shown = PlatformMenuOf(wave.root);
  EXPECT_EQ(shown->Title(), "Wave");
  EXPECT_FALSE(shown->AutoEnables()) << "disabled items stay disabled";
  // Numbers follow the item positions: the separator's number (02) is skipped.
  const std::vector<Shown> root = {
    {"01: Saw", false, true, true, 0, -1},      {"02: ", true, true, false, 1, -1},
    {"03: Square", false, false, false, 2, -1}, {"    04: Heading", false, true, false, 3, -1},
    {"05: More", false, true, false, 4, 3},
  };
  EXPECT_EQ(ItemsOf(*shown), root);
  // The sub-menus keep their own numbering style (none).
  const platform::Menu& more = *shown->Item(4).submenu;
  const std::vector<Shown> sub = {
    {"Noise", false, true, false, 0, -1},
    {"Pulse", false, true, true, 1, -1},
    {"Deeper", false, true, false, 2, 1},
  };
  EXPECT_EQ(ItemsOf(more), sub);
  EXPECT_EQ(more.Parent(), shown.get());
  EXPECT_EQ(more.Item(2).submenu->Item(0).title, "Bottom");
}

TEST(PlatformMenu, TheChosenItemMapsBackToTheMenuThatHoldsIt)
{
  WaveMenu wave;
  const platform::Ref<platform::Menu> shown = PlatformMenuOf(wave.root);
  platform::Menu* more = shown->Item(4).submenu.get();
  platform::Menu* deeper = more->Item(2).submenu.get();
  const platform::Ref<platform::Menu> stranger = PlatformMenuOf(wave.root);
  struct Case
  {
    const char* what;
    platform::Menu::Choice choice;
    IPopupMenu* holder;  // null: no choice reaches the model
    const char* item;
  };
  const Case cases[] = {
    {"root item", {shown.get(), 0}, &wave.root, "Saw"},
    {"sub-menu item", {more, 1}, wave.more, "Pulse"},
    {"item two levels down", {deeper, 0}, wave.deeper, "Bottom"},
    {"dismissed", {nullptr, -1}, nullptr, nullptr},
    {"index past the items", {more, 7}, nullptr, nullptr},
    {"menu of another model", {stranger.get(), 0}, nullptr, nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    for (IPopupMenu* m : {&wave.root, wave.more, wave.deeper}) m->SetChosenItemIdx(-1);
    IPopupMenu* holder = ModelMenuOfChoice(wave.root, *shown, c.choice);
    EXPECT_EQ(holder, c.holder);
    for (IPopupMenu* m : {&wave.root, wave.more, wave.deeper})
    {
      if (m == holder) continue;
      EXPECT_EQ(m->GetChosenItemIdx(), -1) << m->GetRootTitle() << " holds no choice";
    }
    if (holder)
    {
      EXPECT_EQ(holder->GetChosenItemIdx(), c.choice.index);
      EXPECT_STREQ(holder->GetChosenItem()->GetText(), c.item);
    }
  }
  EXPECT_TRUE(wave.calls.empty()) << "mapping back calls no completion function";
}

// Opens the wave menu on a press and logs what the graphics context hands back.
class WaveButton : public IControl
{
public:
  WaveButton(const IRECT& r, WaveMenu& wave, std::vector<std::string>& log) : IControl(r), mWave(wave), mLog(log) {}
  void Draw(ICanvas& g) override { g.FillRect(COLOR_GRAY, mRECT); }
  void OnMouseDown(float, float, const IMouseMod&) override { GetUI()->CreatePopupMenu(*this, mWave.root, mRECT); }
  void OnPopupMenuSelection(IPopupMenu* menu, int) override
  {
    mLog.push_back(menu ? std::string(menu->GetRootTitle()) + ":" + menu->GetChosenItem()->GetText() : "none");
  }

private:
  WaveMenu& mWave;
  std::vector<std::string>& mLog;
};

class MenuEditor : public ICEditorDelegate
{
public:
  MenuEditor() : ICEditorDelegate(0)
  {
    SetMakeGraphicsFunc([this] { return new ICanvasLinux(*this, 160, 100, 60, 1.f); });
    SetLayoutFunc([this](ICanvas* g) {
      g->AttachPanelBackground(COLOR_WHITE);
      g->AttachControl(new WaveButton(IRECT(20, 20, 80, 40), wave, selections));
    });
  }
  void BeginInformHostOfParamChangeFromUI(int) override {}
  void EndInformHostOfParamChangeFromUI(int) override {}
  WaveMenu wave;
  std::vector<std::string> selections;
};

class PlatformMenuRoundTrip : public ::testing::Test
{
protected:
  void TearDown() override
  {
    plug.CloseWindow();
    if (window) window->Close();
    platform::testing::ClearAnswers();
  }
  void Open(bool shown)
  {
    window = platform::MakeRef<platform::Window>(platform::Rect{100, 500, 160, 100}, platform::Window::kTitled);
    plug.OpenWindow(window->ContentView());
    if (shown) window->MakeKeyAndOrderFront();
  }
  ICanvasView* View() { return static_cast<ICanvasLinux*>(plug.GetUI())->GetView(); }

  MenuEditor plug;
  platform::Ref<platform::Window> window;
};

// Without a display the platform menu takes the test's answer at once.
TEST_F(PlatformMenuRoundTrip, HeadlessChoicesReachTheControlAndTheCompletionFunction)
{
  if (platform::IsDisplayOpen()) GTEST_SKIP() << "a display is open in this process";
  Open(false);
  struct Case
  {
    int answer;
    const char* selection;
    const char* completion;  // null: not called
  };
  // Separators, disabled items and the item that opens a sub-menu cannot be chosen.
  const Case cases[] = {
    {0, "Wave:Saw", "Wave:Saw"}, {3, "Wave:Heading", "Wave:Heading"},
    {1, "none", nullptr},        {2, "none", nullptr},
    {4, "none", nullptr},        {-1, "none", nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.answer);
    plug.wave.calls.clear();
    platform::testing::SetMenuAnswer(c.answer);
    plug.GetUI()->OnMouseDown({IMouseInfo{30, 30, 0, 0, IMouseMod(true)}});
    plug.GetUI()->OnMouseUp({IMouseInfo{30, 30, 0, 0, IMouseMod(true)}});
    ASSERT_FALSE(plug.selections.empty());
    EXPECT_EQ(plug.selections.back(), c.selection);
    EXPECT_EQ(plug.wave.calls, c.completion ? std::vector<std::string>{c.completion} : std::vector<std::string>{});
  }
}

class PlatformMenuX11 : public PlatformMenuRoundTrip
{};

// A real click opens the menu; real keys walk past the separator and the disabled item into
// the sub-menu and choose Pulse there.
TEST_F(PlatformMenuX11, RealInputChoosesAnItemOfASubmenu)
{
  QM_REQUIRE_DISPLAY();
  Open(true);
  ASSERT_TRUE(window->IsRealised());
  ASSERT_TRUE(WaitFor([&] { return View()->FramesDrawn() > 0 && window->PresentCount() > 0; }));
  // The menu runs a loop of its own; this timer runs inside it and sends the keys once the
  // menu has opened: Saw, Heading, More, into More (Noise), Pulse, choose.
  bool sent = false;
  const platform::RunLoop::TimerId keys = platform::RunLoop::AddTimer(20, [&] {
    if (!sent && View()->MenusShown() > 0) sent = XTest("key Down Down Down Right Down Return");
  });
  ASSERT_TRUE(XTest("mousemove --window " + std::to_string(window->NativeId()) + " --sync 50 30 click 1"));
  const bool chosen = WaitFor([&] { return !plug.selections.empty(); });
  platform::RunLoop::RemoveTimer(keys);
  ASSERT_TRUE(chosen) << "menus shown: " << View()->MenusShown() << ", keys sent: " << sent;
  EXPECT_EQ(plug.selections, std::vector<std::string>{"More:Pulse"});
  EXPECT_EQ(plug.wave.calls, std::vector<std::string>{"More:Pulse"}) << "the sub-menu's completion function, once";
  EXPECT_EQ(plug.wave.root.GetChosenItemIdx(), -1);
  EXPECT_EQ(plug.wave.more->GetChosenItemIdx(), 1);
}

}  // namespace
}  // namespace qmtest
