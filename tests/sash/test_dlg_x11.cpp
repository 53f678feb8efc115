// Modal dialog boxes under the X server with real input through XTEST: while a dialog runs,
// a click on another window of the application is dropped, and the dialog keys typed on the
// keyboard (Escape, Ctrl+W, Return with a default button) end it through the application's
// key hook; Tab and Shift+Tab move the focus through its controls, and the one that has
// it shows the focus ring. Skipped without a display.
#include "KIT/sash/sash-app.h"
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-dlg-tmpl.h"
#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-shell.h"
#include "common/golden.h"
#include "common/x11_window.h"
#include "input_script.h"
#include "platform/Application.h"
#include "platform/Event.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using platform::Event;
using platform::Ref;
using platform::View;
using platform::Window;

namespace {

class ClickCounter : public View
{
public:
  using View::View;
  int clicks = 0;
  void MouseDown(const Event&) override { clicks++; }
};

// What the running dialog does next; its timer drives the steps.
struct DialogScript
{
  std::string keys;  // typed on the dialog once it is on screen
  unsigned long mainXid = 0;
  bool typed = false;
  std::chrono::steady_clock::time_point deadline;
};
DialogScript g_script;

INT_PTR QuietAppMain(int, INT_PTR, INT_PTR) { return 0; }

Window* WindowOf(HWND h) { return SASH_ViewOf(h) ? SASH_ViewOf(h)->GetWindow() : nullptr; }

LRESULT KeysDialogProc(HWND h, UINT msg, WPARAM w, LPARAM)
{
  switch (msg)
  {
    case WM_INITDIALOG:
    {
      auto* ok = new Sash_vQuavermill_button({120, 10, 70, 24});
      ok->SetTag(7);
      ok->SetSashText("OK");
      SASH_ViewOf(h)->AddSubview(ok);
      SASH_Internal_SetDefaultButton(h, SASH_HandleOf(ok));
      SetTimer(h, 1, 20, nullptr);
      return SASH_FOCUS_DIALOG_ITSELF;
    }
    case WM_TIMER:
    {
      Window* win = WindowOf(h);
      if (std::chrono::steady_clock::now() > g_script.deadline)
      {
        EndDialog(h, -99);
        return 0;
      }
      if (g_script.typed || !win || win->PresentCount() == 0) return 0;
      g_script.typed = true;
      // A click on the other window first (it must be dropped), then the keys on the dialog.
      const std::string dlg = std::to_string(win->NativeId());
      EXPECT_TRUE(qmtest::XTest("mousemove --window " + std::to_string(g_script.mainXid) + " 10 10 click 1"));
      EXPECT_TRUE(qmtest::XTest("windowfocus --sync " + dlg + " key " + g_script.keys));
      return 0;
    }
    case WM_COMMAND: EndDialog(h, (int)w); return 1;
    default: return 0;
  }
}

}  // namespace

TEST(SashModalX11, ModalDialogsBlockOtherWindowsAndTakeTheirKeys)
{
  QM_REQUIRE_DISPLAY();
  SASHAppController controller(QuietAppMain);
  controller.AwakeFromNib();
  Ref<Window> main(new Window({100, 400, 400, 300}, 0));
  Ref<ClickCounter> counter(new ClickCounter({0, 0, 400, 300}));
  main->SetContentView(counter.get());
  main->MakeKeyAndOrderFront();
  ASSERT_TRUE(qmtest::WaitFor([&] { return main->PresentCount() > 0; }));
  static SASH_DialogResourceIndex res = {(const char*)7, "Keys", 4, nullptr, 200, 80, nullptr};

  struct Case
  {
    const char* keys;
    int result;
  } cases[] = {{"Escape", IDCANCEL}, {"ctrl+w", IDCANCEL}, {"Return", 7}, {"KP_Enter", 7}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.keys);
    g_script = {c.keys, main->NativeId(), false, std::chrono::steady_clock::now() + std::chrono::seconds(30)};
    EXPECT_EQ(SASH_DialogBox(&res, (const char*)7, SASH_HandleOf(main.get()), KeysDialogProc, 0), c.result);
    EXPECT_TRUE(g_script.typed);
    EXPECT_EQ(counter->clicks, 0) << "the click on the other window came before the keys and was dropped";
  }

  // Without a modal dialog the same click arrives.
  ASSERT_TRUE(qmtest::XTest("mousemove --window " + std::to_string(main->NativeId()) + " 10 10 click 1"));
  EXPECT_TRUE(qmtest::WaitFor([&] { return counter->clicks == 1; }));
  main->Close();
}

namespace {

const SASH_DialogTemplateEntry kSettings[] = {
  {nullptr, 0, nullptr, 0, 0, 0, 0, 0, 0},
  {"__SASH_LABEL", 1, "Audio system:", 10, 5, 8, 60, 8, 0},
  {"__SASH_COMBO", 0, nullptr, 11, 70, 6, 110, 40, 3},
  {"__SASH_GROUP", 0, "MIDI", 12, 5, 24, 175, 42, 0},
  {"__SASH_CHECKBOX", 0, "&Learn controllers", 13, 12, 36, 100, 10, 0},
  {"__SASH_LABEL", 1, "Channel:", 14, 12, 50, 40, 8, 0},
  {"__SASH_EDIT", 0, nullptr, 15, 56, 48, 30, 12, 0},
  {"Volume", 16, "msctls_trackbar32", 0, 5, 72, 175, 12, 0},
  {"__SASH_BUTTON", 1, "OK", 1, 75, 92, 50, 14, 0},
  {"__SASH_BUTTON", 0, "Cancel", 2, 130, 92, 50, 14, 0},
};

void BuildSettings(HWND dlg, int)
{
  SASH_MakeSetCurParms(1.5f, 1.5f, 0, 0, dlg, false, false);
  SASH_GenerateDialogFromList(kSettings + 1, (int)(sizeof kSettings / sizeof kSettings[0]) - 1);
  SASH_MakeSetCurParms(1, 1, 0, 0, nullptr, false, false);
}

HWND g_settings = nullptr;

LRESULT SettingsProc(HWND h, UINT msg, WPARAM w, LPARAM)
{
  if (msg == WM_COMMAND && (w == IDOK || w == IDCANCEL)) EndDialog(h, (int)w);
  if (msg == WM_INITDIALOG)
  {
    g_settings = h;
    SASH_CB_AddString(h, 11, "JACK");
    SASH_CB_SetCurSel(h, 11, 0);
    SetDlgItemText(h, 15, "1");
    return 1;
  }
  return 0;
}

}  // namespace

TEST(SashModalX11, TemplateDialogLooksRight)
{
  QM_REQUIRE_DISPLAY();
  static SASH_DialogResourceIndex res = {(const char*)8, "Settings", 4 | 0x10, BuildSettings, 280, 170, nullptr};
  HWND dlg = SASH_CreateDialog(&res, (const char*)8, nullptr, SettingsProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  Window* w = WindowOf(dlg);
  ASSERT_NE(w, nullptr);
  platform::Ref<platform::Image> shot;
  ASSERT_TRUE(qmtest::WaitFor([&] {
    if (w->PresentCount() == 0) return false;
    shot = qmtest::GrabXWindow(w->NativeId());
    return shot && shot->PixelWidth() == 280;
  }));
  EXPECT_TRUE(qmtest::MatchesGolden(*shot, "sash", "template_dialog", 8, 60));
  DestroyWindow(dlg);
}

namespace {

// The pixels that differ between two pictures of a window inside a view's rectangle, and
// those that differ outside it; -1 when the pictures differ in size.
struct Changed
{
  int inside = -1, outside = -1;
};
Changed ChangedPixels(const platform::Image& a, const platform::Image& b, const View* v)
{
  if (a.PixelWidth() != b.PixelWidth() || a.PixelHeight() != b.PixelHeight()) return {};
  const platform::Point o = v->ConvertPointToView({0, 0}, v->GetWindow()->ContentView());
  const platform::Rect r{o.x, o.y, v->Frame().w, v->Frame().h};
  Changed c{0, 0};
  for (int y = 0; y < a.PixelHeight(); y++)
    for (int x = 0; x < a.PixelWidth(); x++)
    {
      if (a.PixelAt(x, y) == b.PixelAt(x, y)) continue;
      const bool in = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
      (in ? c.inside : c.outside)++;
    }
  return c;
}

}  // namespace

// Tab typed on a running modal dialog moves the focus through its controls, Shift+Tab goes
// back and round the start, and the control that has the focus shows a ring: each picture
// differs from the one before the first Tab (focus on the first control, no ring: the
// mouse alone shows none) inside that control, and nowhere else.
TEST(SashModalX11, TabMovesTheFocusAndShowsItsRing)
{
  QM_REQUIRE_DISPLAY();
  SASHAppController controller(QuietAppMain);
  controller.AwakeFromNib();
  static SASH_DialogResourceIndex res = {(const char*)9, "Settings", 4 | 0x10, BuildSettings, 280, 170, nullptr};
  g_settings = nullptr;
  struct Case
  {
    const char* keys;
    int focus;  // the control that has the focus after the keys
    const char* golden;
  } cases[] = {{"Tab", 13, "tab_focus_check"}, {"shift+Tab", 11, nullptr}, {"shift+Tab", 2, "tab_focus_button"}};
  constexpr size_t n = sizeof cases / sizeof cases[0];
  auto window = [] { return platform::Application::ModalWindow(); };
  platform::Ref<platform::Image> before, shots[n];
  Changed changed[n];
  int presents = 0;
  // The dialog as the server shows it, once a frame was presented after the last keys.
  auto shown = [&](platform::Ref<platform::Image>& shot) {
    if (window()->PresentCount() <= presents) return false;
    shot = qmtest::GrabXWindow(window()->NativeId());
    return shot && shot->PixelWidth() == 280;
  };
  auto focusOn = [](int id) { return GetFocus() == GetDlgItem(g_settings, id); };
  auto type = [&](const std::string& keys) {
    presents = window()->PresentCount();
    EXPECT_TRUE(qmtest::XTest(keys));
  };
  std::vector<sashtest::Script::Step> steps;
  steps.push_back(
    {[&] { return window() && g_settings && focusOn(11) && shown(before); },
     [&] { type("windowfocus --sync " + std::to_string(window()->NativeId()) + " key " + cases[0].keys); }});
  for (size_t i = 0; i < n; i++)
    steps.push_back({[&, i] { return focusOn(cases[i].focus) && shown(shots[i]); },
                     [&, i] {
                       changed[i] = ChangedPixels(*before, *shots[i], SASH_ViewOf(GetFocus()));
                       type(std::string("key ") + (i + 1 < n ? cases[i + 1].keys : "Escape"));
                     }});
  sashtest::Script script(std::move(steps), false);
  EXPECT_EQ(SASH_DialogBox(&res, (const char*)9, nullptr, SettingsProc, 0), IDCANCEL);
  ASSERT_TRUE(script.Done());
  for (size_t i = 0; i < n; i++)
  {
    SCOPED_TRACE(i);
    EXPECT_GT(changed[i].inside, 20) << "no focus ring";
    EXPECT_EQ(changed[i].outside, 0) << "a ring elsewhere";
    if (cases[i].golden)
    {
      EXPECT_TRUE(qmtest::MatchesGolden(*shots[i], "sash", cases[i].golden, 8, 60));
    }
  }
}
