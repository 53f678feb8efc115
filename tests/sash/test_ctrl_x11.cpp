// A dialog with one control of every kind in a real window under the X server, driven by
// real input through XTEST: typing into an edit field with selection, clipboard keys and
// undo, a choice from a drop-down list's pop-up menu (its items in the list's own font), a
// slider drag, a tab switch, radio buttons and a check box. The notifications and the
// resulting state are checked, and the window as the server shows it is compared with a
// golden picture. Also copy and cut of text that is not UTF-8, read from the X clipboard by
// another client. Skipped without a display.
#include "KIT/sash/sash-ctrl-draw.h"
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-misc.h"
#include "common/golden.h"
#include "common/x11_window.h"
#include "input_script.h"
#include "platform/Menu.h"
#include "platform/Testing.h"
#include "platform/Window.h"
#include "wnd_fixture.h"
#include "xinput/alongside.h"

#include <gtest/gtest.h>

using namespace sashtest;

namespace {

template <class T>
T* Put(platform::View* dlg, T* c, int id, const char* text = nullptr)
{
  platform::Ref<platform::View> keep(c);
  c->SetTag(id);
  c->SetSashTarget(dlg);
  if (text) c->SetSashText(text);
  dlg->AddSubview(c);
  return c;
}

TEST(SashControlsX11, EveryControlDrivenByRealInput)
{
  QM_REQUIRE_DISPLAY();
  Recorder rec;
  auto dlg = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, RecordingProc, 0);
  SetWindowPos(H(dlg), nullptr, 100, 300, 420, 260, 0);
  HWND win = SASH_CreateModelessFrameForWindow(H(dlg), nullptr, 0);
  platform::Window* w = SASH_WindowOf(win);
  ASSERT_NE(w, nullptr);
  platform::View* d = dlg.get();
  using Kind = Sash_vQuavermill_button::Kind;
  auto* group = Put(d, new Sash_vQuavermill_box({10, 6, 190, 96}, 0), 10, "Options");
  auto* check = Put(d, new Sash_vQuavermill_button({20, 26, 170, 20}, Kind::Check), 11, "Keep voice off");
  auto* r1 = Put(d, new Sash_vQuavermill_button({20, 50, 170, 20}, Kind::Radio), 12, "MIDI thru");
  r1->SashSetRadioFlags(3);
  auto* r2 = Put(d, new Sash_vQuavermill_button({20, 74, 170, 20}, Kind::Radio), 13, "Ignore programs");
  (void)group;
  Put(d, new Sash_vQuavermill_textfield({10, 114, 60, 20}), 14, "Name:")->SetEditable(false);
  static_cast<Sash_vQuavermill_textfield*>(SASH_ViewOf(GetDlgItem(H(dlg), 14)))->SetSelectable(false);
  static_cast<Sash_vQuavermill_textfield*>(SASH_ViewOf(GetDlgItem(H(dlg), 14)))->SetBordered(false);
  static_cast<Sash_vQuavermill_textfield*>(SASH_ViewOf(GetDlgItem(H(dlg), 14)))->SetDrawsBackground(false);
  auto* edit = Put(d, new Sash_vQuavermill_textfield({70, 112, 130, 24}), 15);
  auto* list = Put(d, new Sash_vQuavermill_pub({10, 146, 190, 26}), 16);
  for (const char* t : {"44100 Hz", "48000 Hz", "96000 Hz"}) SASH_CB_AddString(H(dlg), 16, t);
  SASH_CB_SetCurSel(H(dlg), 16, 0);
  auto* slider = Put(d, new Sash_vQuavermill_slider({10, 184, 190, 24}), 17);
  SASH_TB_SetRange(H(dlg), 17, 0, 100);
  auto* progress = Put(d, new Sash_vQuavermill_progind({10, 220, 190, 12}), 18);
  SendMessage(H(progress), PBM_SETPOS, 60, 0);
  auto* tabs = Put(d, new Sash_vQuavermill_tabview({214, 6, 196, 120}), 19);
  tabs->SetNotificationWindow(d);
  for (const char* t : {"Audio", "MIDI"})
  {
    TCITEM item = {TCIF_TEXT, 0, 0, const_cast<char*>(t), 0, 0, 0};
    TabCtrl_InsertItem(H(tabs), TabCtrl_GetItemCount(H(tabs)), &item);
  }
  Put(d, new Sash_vQuavermill_button({310, 222, 100, 28}), 1, "OK")->SetDefaultButton(true);
  Put(d, new Sash_vQuavermill_box({214, 140, 196, 2}, 16), 20);
  ShowWindow(H(dlg), SW_SHOW);
  ASSERT_TRUE(qmtest::WaitFor([&] { return w->PresentCount() > 0; }));
  const std::string xid = std::to_string(w->NativeId());
  auto at = [&](platform::View* v, double x, double y) {
    const platform::Point p = v->ConvertPointToView({x, y}, d);
    return " " + std::to_string((int)p.x) + " " + std::to_string((int)p.y);
  };
  auto commandsOf = [&](int id, int code) {
    int n = 0;
    for (const Msg& m : rec.log) n += m.msg == WM_COMMAND && (int)(m.w & 0xFFFF) == id && (int)(m.w >> 16) == code;
    return n;
  };

  // Check box and radio buttons.
  ASSERT_TRUE(
    qmtest::XTest("windowfocus --sync " + xid + " mousemove --window " + xid + at(check, 8, 10) + " click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return IsDlgButtonChecked(H(dlg), 11) == 1; }));
  CheckDlgButton(H(dlg), 12, 1);
  ASSERT_TRUE(qmtest::XTest("mousemove --window " + xid + at(r2, 8, 10) + " click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return IsDlgButtonChecked(H(dlg), 13) == 1; }));
  EXPECT_EQ(IsDlgButtonChecked(H(dlg), 12), 0);
  EXPECT_EQ(commandsOf(11, BN_CLICKED), 1);
  EXPECT_EQ(commandsOf(13, BN_CLICKED), 1);
  EXPECT_EQ(commandsOf(12, BN_CLICKED), 0);

  // The edit field: typing, selecting, copying, pasting and undoing.
  ASSERT_TRUE(qmtest::XTest("mousemove --window " + xid + at(edit, 10, 12) + " click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return commandsOf(15, EN_SETFOCUS) == 1; }));
  ASSERT_TRUE(qmtest::XTest("type --delay 20 abc"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return edit->GetSashText() == "abc"; }));
  ASSERT_TRUE(qmtest::XTest("key --delay 20 shift+Left shift+Left ctrl+c End ctrl+v"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return edit->GetSashText() == "abcbc"; }));
  ASSERT_TRUE(qmtest::XTest("key ctrl+z"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return edit->GetSashText() == "abc"; }));
  EXPECT_EQ(commandsOf(15, EN_CHANGE), 5);

  // The drop-down list: its pop-up menu lays its items out in the font size its dialog gave
  // the list ("48000 Hz" as wide as the list itself measures it; the desktop's menu font is a
  // third larger), and takes Escape, or Down and Return, from the keyboard.
  for (const double size : {8.0, 10.0})
  {
    list->SetFont(size);
    list->Invalidate();
    double itemWidth = 0, itemHeight = 0;
    int droppedWhileOpen = -1;
    Script script(
      {{[] {
          const platform::Menu* menu = platform::testing::PopUpShown();
          return menu && platform::testing::MenuWindowOnScreen(menu);
        },
        [&] {
          droppedWhileOpen = (int)SendMessage(H(list), CB_GETDROPPEDSTATE, 0, 0);
          EXPECT_TRUE(platform::testing::MenuItemTextSize(platform::testing::PopUpShown(), 1, &itemWidth, &itemHeight));
          EXPECT_TRUE(qmtest::XTest(size == 10 ? "key --delay 50 Down Down Return" : "key Escape"));
        }}},
      false);
    ASSERT_TRUE(qmtest::XTest("mousemove --window " + xid + at(list, 40, 13) + " click 1"));
    ASSERT_TRUE(qmtest::WaitFor([&] { return script.Done() && !platform::testing::PopUpShown(); }));
    EXPECT_EQ(droppedWhileOpen, 1);
    EXPECT_EQ(SendMessage(H(list), CB_GETDROPPEDSTATE, 0, 0), 0);
    const double listWidth = SashTextWidth("48000 Hz", size);
    EXPECT_GT(listWidth, 3 * size);
    EXPECT_NEAR(itemWidth, listWidth, 1.5) << "the open list's text is not in the list's font of " << size;
  }
  ASSERT_TRUE(qmtest::WaitFor([&] { return commandsOf(16, CBN_SELCHANGE) == 1; }));
  const int chosen = SASH_CB_GetCurSel(H(dlg), 16);
  EXPECT_GE(chosen, 0);
  // Each opening is told, and each closing after the choice made in it.
  std::vector<int> listCodes;
  for (const Msg& m : rec.log)
    if (m.msg == WM_COMMAND && (int)(m.w & 0xFFFF) == 16) listCodes.push_back((int)(m.w >> 16));
  EXPECT_EQ(listCodes, (std::vector<int>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP}));

  // The slider: a drag to the right end.
  ASSERT_TRUE(qmtest::XTest("mousemove --window " + xid + at(slider, 10, 12) + " mousedown 1 mousemove --window " +
                            xid + at(slider, 250, 12) + " mouseup 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return SASH_TB_GetPos(H(dlg), 17) == 100; }));
  EXPECT_GE(rec.Count(H(dlg), WM_HSCROLL), 1);

  // The tabs: a click on the second tab.
  const platform::Rect tab = tabs->TabRect(1);
  ASSERT_TRUE(qmtest::XTest("mousemove --window " + xid + at(tabs, tab.x + tab.w / 2, tab.y + 10) + " click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return TabCtrl_GetCurSel(H(tabs)) == 1; }));
  EXPECT_EQ(rec.Count(H(dlg), WM_NOTIFY), 1);

  // What the server shows. The focus leaves the field so that no caret blinks in.
  w->MakeFirstResponder(nullptr);
  w->Display();
  w->FlushWindow();
  const int presents = w->PresentCount();
  ASSERT_TRUE(qmtest::WaitFor([&] { return w->PresentCount() > presents; }));
  platform::Ref<platform::Image> shot;
  ASSERT_TRUE(qmtest::WaitFor([&] {
    shot = qmtest::GrabXWindow(w->NativeId());
    return shot && shot->PixelWidth() == 420;
  }));
  EXPECT_TRUE(qmtest::MatchesGolden(*shot, "sash", "controls_dialog", 16, 400));
  DestroyWindow(win);
}

// Copy and cut in a combo box's own text keys put the selection on the desktop's clipboard
// as it is shown, a byte that is not UTF-8 as its Latin-1 character: another client reads
// UTF-8. The name keeps its bytes; a paste puts in what was shown.
TEST(SashControlsX11, CopyAndCutPutTheTextAsShownOnTheClipboard)
{
  QM_REQUIRE_DISPLAY();
  Recorder rec;
  ShownDialog d(100, 300, 300, 80);
  auto* combo = Put(d.dlg.get(), new Sash_vQuavermill_cbox({10, 20, 260, 22}), 21);
  ASSERT_TRUE(d.Show());
  const std::string xid = d.Xid();
  const platform::Point p = combo->ConvertPointToView({40, 11}, d.dlg.get());
  ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + xid + " mousemove --window " + xid + " " +
                            std::to_string((int)p.x) + " " + std::to_string((int)p.y) + " click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return d.window->FirstResponder() == combo; }));

  struct Case
  {
    const char* name;
    const char* text;
    const char* keys;  // the last one shows that the keys before it were taken
    const char* clip;  // what another client reads
    const char* after;  // the combo box's text afterwards
    size_t caret;
  };
  const Case cases[] = {
    {"a Latin-1 name copied", "Caf\xe9", "ctrl+a ctrl+c Home", "Caf\xc3\xa9", "Caf\xe9", 0},
    {"stray bytes among UTF-8", "\xb0 \xc3\xa9t\xe9", "ctrl+a ctrl+c Home", "\xc2\xb0 \xc3\xa9t\xc3\xa9",
     "\xb0 \xc3\xa9t\xe9", 0},
    {"one byte cut", "x\xffy", "End Left shift+Left ctrl+x", "\xc3\xbf", "xy", 1},
    {"pasted back as shown", "Caf\xe9", "ctrl+a ctrl+c End space ctrl+v", "Caf\xc3\xa9", "Caf\xe9 Caf\xc3\xa9", 10},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SetDlgItemText(d.Dlg(), 21, c.text);
    ASSERT_TRUE(qmtest::XTest(std::string("key --delay 30 ") + c.keys));
    ASSERT_TRUE(qmtest::WaitFor([&] {
      const SashTextEditor& e = combo->Editor();
      return combo->GetSashText() == c.after && e.SelStart() == c.caret && e.SelEnd() == c.caret;
    }))
      << combo->GetSashText();
    std::string read;
    ASSERT_EQ(RunAlongside("/usr/bin/xclip", {"-o", "-selection", "clipboard", "-t", "UTF8_STRING"}, &read), 0);
    EXPECT_EQ(read, c.clip);
  }
}

}  // namespace
