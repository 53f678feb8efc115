// Modal dialog boxes under the X server with real input through XTEST: while a dialog runs,
// a click on another window of the application is dropped, and the dialog keys typed on the
// keyboard (Escape, Ctrl+W, Return with a default button) end it through the application's
// key hook. Skipped without a display.
#include "KIT/sash/sash-app.h"
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-dlg-tmpl.h"
#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-shell.h"
#include "common/golden.h"
#include "common/x11_window.h"
#include "platform/Event.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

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

LRESULT SettingsProc(HWND h, UINT msg, WPARAM, LPARAM)
{
  if (msg == WM_INITDIALOG)
  {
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
