// The desktop's own field editor under the X server: a real GtkEntry laid over an edit field
// while it is edited. Real keys through XTEST change the field's text and selection; text
// set by code shows in the editor without a notification; one undo takes back one user
// action; the window's menu key equivalents still work while the field has the keyboard;
// leaving the field takes the editor away. A multi-line edit field gets a real GtkTextView
// the same way. Text that is not UTF-8 shows as its Latin-1 characters, its selections
// reaching the field as offsets into its bytes. Skipped without a display.
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-dlg-tmpl.h"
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

  // Code's text that is not UTF-8 shows whole (each bad byte as its Latin-1 character), the
  // caret after it; what the user then types comes back as UTF-8.
  SetDlgItemText(H(dlg), 15, "Caf\xe9");
  ASSERT_TRUE(qmtest::XTest("type s"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return edit->GetSashText() == "Caf\xc3\xa9s"; })) << edit->GetSashText();
  EXPECT_EQ(Notes(rec, 15, EN_CHANGE), 3);

  // Code's text shows in the editor and reports nothing; typing goes on after it.
  SetDlgItemText(H(dlg), 15, "tempo");
  ASSERT_TRUE(qmtest::XTest("type 2"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return edit->GetSashText() == "tempo2"; }));
  EXPECT_EQ(Notes(rec, 15, EN_CHANGE), 4);

  // A selection made with the keyboard reaches the field; replacing it is one action, and one
  // undo takes it back.
  ASSERT_TRUE(qmtest::XTest("key --delay 30 shift+Left shift+Left"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return edit->Editor().SelStart() == 4 && edit->Editor().SelEnd() == 6; }));
  ASSERT_TRUE(qmtest::XTest("type x"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return edit->GetSashText() == "tempx"; }));
  EXPECT_EQ(Notes(rec, 15, EN_CHANGE), 5);
  ASSERT_TRUE(qmtest::XTest("key ctrl+z"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return edit->GetSashText() == "tempo2"; }));
  EXPECT_EQ(Notes(rec, 15, EN_CHANGE), 6);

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

// Text that is not UTF-8 shows each such byte as a character of its own. Before any edit the
// field holds the bytes as code gave them, so the selections made in the editor reach it as
// offsets into those bytes, from the caret or selection that code set; nothing is changed
// or reported.
TEST(SashFieldEditorX11, SelectionsOfTextThatIsNotUtf8AreOffsetsIntoItsBytes)
{
  QM_REQUIRE_DISPLAY();
  Recorder rec;
  ShownDialog d(100, 300, 300, 120);
  platform::Ref<Sash_vQuavermill_textfield> edit(new Sash_vQuavermill_textfield({20, 20, 240, 26}));
  edit->SetTag(15);
  edit->SetSashTarget(d.dlg.get());
  d.dlg->AddSubview(edit.get());
  ASSERT_TRUE(d.Show());
  const std::string xid = d.Xid();
  ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + xid + " mousemove --window " + xid + " 40 33 click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Notes(rec, 15, EN_SETFOCUS) == 1; }));

  struct Case
  {
    const char* name;
    const char* text;
    size_t codeStart, codeEnd;  // the selection code sets
    const char* keys;
    size_t start, end;  // the field's selection afterwards
  };
  const Case cases[] = {
    {"a Latin-1 letter", "Caf\xe9 bar", 8, 8, "Left Left Left Left shift+Left", 3, 4},
    {"a stray byte, digits and UTF-8", "\xa9 2024 \xc3\x98rsted", 0, 0, "shift+Right shift+Right", 0, 2},
    {"from a selection code set", "x\xb0\xc3\xa9\xff!", 1, 2, "shift+Right shift+Right", 1, 5},
    {"back over a Latin-1 byte", "x\xb0\xc3\xa9\xff!", 6, 6, "Left shift+Left shift+Left", 2, 5},
    {"UTF-8 only", "na\xc3\xafve", 0, 0, "Right shift+End", 1, 6},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SetDlgItemText(d.Dlg(), 15, c.text);
    edit->Editor().SetSelection(c.codeStart, c.codeEnd);
    platform::FieldEditor::SetText(edit.get(), edit->GetSashText(), c.codeStart, c.codeEnd);
    ASSERT_TRUE(qmtest::XTest(std::string("key --delay 30 ") + c.keys));
    EXPECT_TRUE(
      qmtest::WaitFor([&] { return edit->Editor().SelStart() == c.start && edit->Editor().SelEnd() == c.end; }))
      << edit->Editor().SelStart() << ".." << edit->Editor().SelEnd();
    EXPECT_EQ(edit->GetSashText(), c.text);
  }
  EXPECT_EQ(Notes(rec, 15, EN_CHANGE), 0);
}

TEST(SashFieldEditorX11, MultiLineFieldTakesLinesSelectionClipboardAndUndo)
{
  QM_REQUIRE_DISPLAY();
  Recorder rec;
  auto dlg = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, RecordingProc, 0);
  dlg->SetFlip(true);
  SetWindowPos(H(dlg), nullptr, 100, 300, 300, 200, 0);
  HWND win = SASH_CreateModelessFrameForWindow(H(dlg), nullptr, 0);
  platform::Window* w = SASH_WindowOf(win);
  ASSERT_NE(w, nullptr);
  // A multi-line field with a vertical scroll bar, as a dialog template makes it.
  SASH_MakeSetCurParms(1, 1, 0, 0, H(dlg), false, false);
  SASH_MakeEditField(21, 20, 20, 240, 120, 0x200000);
  SASH_MakeSetCurParms(1, 1, 0, 0, nullptr, false, false);
  auto* view = dynamic_cast<Sash_vQuavermill_textview*>(SASH_ViewOf(GetDlgItem(H(dlg), 21)));
  ASSERT_NE(view, nullptr);
  ShowWindow(H(dlg), SW_SHOW);
  ASSERT_TRUE(qmtest::WaitFor([&] { return w->PresentCount() > 0; }));
  const std::string xid = std::to_string(w->NativeId());
  auto text = [&] { return view->GetSashText(); };

  ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + xid + " mousemove --window " + xid + " 60 40 click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Notes(rec, 21, EN_SETFOCUS) == 1; }));
  EXPECT_TRUE(platform::FieldEditor::IsEditing(view));

  // Return makes a new line; each key is one change.
  ASSERT_TRUE(qmtest::XTest("type --delay 30 one"));
  ASSERT_TRUE(qmtest::XTest("key Return"));
  ASSERT_TRUE(qmtest::XTest("type --delay 30 two"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return text() == "one\ntwo"; })) << text();
  EXPECT_EQ(Notes(rec, 21, EN_CHANGE), 7);

  // The second line selected from the keyboard, copied, and pasted after itself; one undo
  // takes the paste back.
  ASSERT_TRUE(qmtest::XTest("key shift+Home"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return view->Editor().SelStart() == 4 && view->Editor().SelEnd() == 7; }));
  int got[2] = {-1, -1};
  SendMessage(H(view), EM_GETSEL, (WPARAM)&got[0], (LPARAM)&got[1]);
  EXPECT_EQ(got[0], 4);
  EXPECT_EQ(got[1], 7);
  ASSERT_TRUE(qmtest::XTest("key --delay 30 ctrl+c ctrl+End ctrl+v"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return text() == "one\ntwotwo"; })) << text();
  EXPECT_EQ(Notes(rec, 21, EN_CHANGE), 8);
  ASSERT_TRUE(qmtest::XTest("key ctrl+z"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return text() == "one\ntwo"; })) << text();
  EXPECT_EQ(Notes(rec, 21, EN_CHANGE), 9);

  // Code replaces the first line: shown in the editor, reported to nobody; typing goes on
  // at the caret code left.
  SendMessage(H(view), EM_SETSEL, 0, 3);
  SendMessage(H(view), EM_REPLACESEL, 0, (LPARAM) "ONE");
  ASSERT_TRUE(qmtest::XTest("type !"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return text() == "ONE!\ntwo"; })) << text();
  EXPECT_EQ(Notes(rec, 21, EN_CHANGE), 10);

  // Leaving the field takes the editor away and keeps the text.
  ASSERT_TRUE(qmtest::XTest("mousemove --window " + xid + " 280 180 click 1"));
  w->MakeFirstResponder(nullptr);
  ASSERT_TRUE(qmtest::WaitFor([&] { return Notes(rec, 21, EN_KILLFOCUS) == 1; }));
  EXPECT_FALSE(platform::FieldEditor::IsEditing(view));
  EXPECT_EQ(text(), "ONE!\ntwo");
  DestroyWindow(win);
}

}  // namespace
