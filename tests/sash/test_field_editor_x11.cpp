// The desktop's own field editor under the X server: a real GtkEntry laid over an edit field
// while it is edited. Real keys through XTEST change the field's text and selection; text
// set by code shows in the editor without a notification; one undo takes back one user
// action; the window's menu key equivalents still work while the field has the keyboard;
// leaving the field takes the editor away. Skipped without a display.
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-menu.h"
#include "KIT/sash/sash-misc.h"
#include "common/x11_window.h"
#include "platform/FieldEditor.h"
#include "platform/Window.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

using namespace sashtest;

namespace {

int Notes(const Recorder& rec, int id, int code)
{
  int n = 0;
  for (const Msg& m : rec.log)
    n += m.msg == WM_COMMAND && (int)(m.w & 0xFFFF) == id && (int)(m.w >> 16) == code && m.l != 0;
  return n;
}

int MenuCommands(const Recorder& rec, int id)
{
  int n = 0;
  for (const Msg& m : rec.log) n += m.msg == WM_COMMAND && (int)m.w == id && m.l == 0;
  return n;
}

TEST(SashFieldEditorX11, RealEntryEditsTheFieldAndReportsOnlyTheUser)
{
  QM_REQUIRE_DISPLAY();
  Recorder rec;
  auto dlg = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, RecordingProc, 0);
  SetWindowPos(H(dlg), nullptr, 100, 300, 300, 120, 0);
  HWND win = SASH_CreateModelessFrameForWindow(H(dlg), nullptr, 0);
  platform::Window* w = SASH_WindowOf(win);
  ASSERT_NE(w, nullptr);
  platform::Ref<Sash_vQuavermill_textfield> edit(new Sash_vQuavermill_textfield({20, 20, 200, 26}));
  edit->SetTag(15);
  edit->SetSashTarget(dlg.get());
  dlg->AddSubview(edit.get());
  const SASH_MenuTemplateEntry items[] = {
    {SASH_MENU_SUBMENU_MARK "&File", 0, 0}, {"&Quit\tCtrl+Q", 40007, 0}, {SASH_MENU_END_MARK, 0, 0}};
  HMENU bar = CreatePopupMenu();
  SASH_GenerateMenuFromList(bar, items, 3);
  SetMenu(win, bar);
  ShowWindow(H(dlg), SW_SHOW);
  ASSERT_TRUE(qmtest::WaitFor([&] { return w->PresentCount() > 0; }));
  const std::string xid = std::to_string(w->NativeId());
  const int top = (int)w->MenuBarHeight();

  // A click into the field lays the real editor over it.
  ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + xid + " mousemove --window " + xid + " 40 " +
                            std::to_string(top + 33) + " click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Notes(rec, 15, EN_SETFOCUS) == 1; }));
  EXPECT_TRUE(platform::FieldEditor::IsEditing(edit.get()));

  // Typing: one notification per key.
  ASSERT_TRUE(qmtest::XTest("type --delay 30 pq"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return edit->GetSashText() == "pq"; })) << edit->GetSashText();
  EXPECT_EQ(Notes(rec, 15, EN_CHANGE), 2);

  // Code's text shows in the editor and reports nothing; typing goes on after it.
  SetDlgItemText(H(dlg), 15, "tempo");
  ASSERT_TRUE(qmtest::XTest("type 2"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return edit->GetSashText() == "tempo2"; }));
  EXPECT_EQ(Notes(rec, 15, EN_CHANGE), 3);

  // A selection made with the keyboard reaches the field; replacing it is one action, and one
  // undo takes it back.
  ASSERT_TRUE(qmtest::XTest("key --delay 30 shift+Left shift+Left"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return edit->Editor().SelStart() == 4 && edit->Editor().SelEnd() == 6; }));
  ASSERT_TRUE(qmtest::XTest("type x"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return edit->GetSashText() == "tempx"; }));
  EXPECT_EQ(Notes(rec, 15, EN_CHANGE), 4);
  ASSERT_TRUE(qmtest::XTest("key ctrl+z"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return edit->GetSashText() == "tempo2"; }));
  EXPECT_EQ(Notes(rec, 15, EN_CHANGE), 5);

  // The window's menu keys work while the field has the keyboard, and type nothing.
  ASSERT_TRUE(qmtest::XTest("key ctrl+q"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return MenuCommands(rec, 40007) == 1; }));
  EXPECT_EQ(edit->GetSashText(), "tempo2");

  // A click outside the field ends the editing.
  ASSERT_TRUE(qmtest::XTest("mousemove --window " + xid + " 280 " + std::to_string(top + 100) + " click 1"));
  w->MakeFirstResponder(nullptr);
  ASSERT_TRUE(qmtest::WaitFor([&] { return Notes(rec, 15, EN_KILLFOCUS) == 1; }));
  EXPECT_FALSE(platform::FieldEditor::IsEditing(edit.get()));
  EXPECT_EQ(edit->GetSashText(), "tempo2");
  DestroyWindow(win);
  DestroyMenu(bar);
}

}  // namespace
