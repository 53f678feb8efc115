// Standard controls other than the combo lists: buttons and radio groups, check state and
// numbers, text fields with their editing keys, text views, sliders, tabs, progress bars,
// boxes; what each answers, and that only what the user did is reported.
#include "KIT/sash/sash-ctrl-draw.h"
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-misc.h"
#include "ctrl_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace sashtest;
using platform::Event;
using Kind = Sash_vQuavermill_button::Kind;
using Commands = std::vector<std::pair<int, int>>;

namespace {

enum
{
  kBackspace = 51,
  kLeft = 123,
  kRight = 124,
  kHome = 115,
};

Sash_vQuavermill_button* Radio(CtrlDialog& d, int id, bool groupStart, double y)
{
  auto* b = d.Add(new Sash_vQuavermill_button({10, y, 100, 16}, Kind::Radio), id);
  b->SashSetRadioFlags(groupStart ? 3 : 1);
  return b;
}

TEST(SashButtons, RadioClickUnchecksItsGroupOnly)
{
  CtrlDialog d;
  // Group one: 1 (first), 2, 3; a check box 4 inside it; group two: 5 (first), 6; after a
  // label, 7 belongs to no walk.
  Radio(d, 1, true, 0);
  Radio(d, 2, false, 20);
  auto* check = d.Add(new Sash_vQuavermill_button({10, 40, 100, 16}, Kind::Check), 4);
  Radio(d, 3, false, 60);
  Radio(d, 5, true, 80);
  auto* six = Radio(d, 6, false, 100);
  d.Add(new Sash_vQuavermill_textfield({10, 120, 100, 16}), 9);
  Radio(d, 7, false, 140);
  for (int id : {1, 3, 5, 7}) CheckDlgButton(d.Dlg(), id, BST_CHECKED);
  CheckDlgButton(d.Dlg(), 4, BST_CHECKED);
  EXPECT_TRUE(d.Commands().empty());

  d.Click(SASH_ViewOf(GetDlgItem(d.Dlg(), 2)), 5, 8);
  struct Want
  {
    int id, state;
  };
  for (Want w : {Want{1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 1}, {6, 0}, {7, 1}})
    EXPECT_EQ(IsDlgButtonChecked(d.Dlg(), w.id), w.state) << "id " << w.id;
  // The last button of group two: walks back to its first button, not past it.
  d.Click(six, 5, 8);
  for (Want w : {Want{2, 1}, {5, 0}, {6, 1}, {7, 1}}) EXPECT_EQ(IsDlgButtonChecked(d.Dlg(), w.id), w.state);
  EXPECT_EQ(d.Commands(), (Commands{{2, BN_CLICKED}, {6, BN_CLICKED}}));
  (void)check;
}

TEST(SashButtons, CheckStatesMessagesAndStyles)
{
  CtrlDialog d;
  auto* check = d.Add(new Sash_vQuavermill_button({0, 0, 80, 16}, Kind::Check), 1);
  auto* tri = d.Add(new Sash_vQuavermill_button({0, 20, 80, 16}, Kind::Check), 2);
  tri->SetButtonKind(Kind::Check, true, false);
  auto* push = d.Add(new Sash_vQuavermill_button({0, 40, 80, 16}), 3);
  struct Case
  {
    int id, set, want;
  };
  const Case cases[] = {{1, 1, 1}, {1, 2, 1}, {1, 0, 0}, {2, 2, 2}, {2, 3, 2}, {2, 1, 1}, {99, 1, 0}};
  for (const Case& c : cases)
  {
    CheckDlgButton(d.Dlg(), c.id, c.set);
    EXPECT_EQ(IsDlgButtonChecked(d.Dlg(), c.id), c.want) << c.id << " " << c.set;
  }
  EXPECT_EQ(SendMessage(H(check), BM_SETCHECK, BST_CHECKED, 0), 0);
  EXPECT_EQ(SendMessage(H(check), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(d.Commands().empty());
  // The user cycles a three-state box through on, mixed and off.
  CheckDlgButton(d.Dlg(), 2, 0);
  std::vector<int> seen;
  for (int i = 0; i < 3; i++)
  {
    d.Click(tri, 5, 8);
    seen.push_back(IsDlgButtonChecked(d.Dlg(), 2));
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
  // A press released outside the button is no click.
  d.Mouse(push, Event::Type::MouseDown, 5, 5);
  d.Mouse(push, Event::Type::MouseUp, 200, 5);
  EXPECT_EQ(d.Commands(), (Commands{{2, 0}, {2, 0}, {2, 0}}));
  // Styles read back the kinds; a style write changes a button's kind.
  EXPECT_EQ(GetWindowLong(H(check), GWL_STYLE) & 0xF, 3);
  EXPECT_EQ(GetWindowLong(H(tri), GWL_STYLE) & 0xF, 6);
  EXPECT_EQ(GetWindowLong(H(push), GWL_STYLE) & 0xF, 0);
  SetWindowLong(H(push), GWL_STYLE, WS_CHILD | BS_AUTORADIOBUTTON | WS_GROUP);
  EXPECT_EQ(push->SashGetRadioFlags(), 3);
  EXPECT_EQ(GetWindowLong(H(push), GWL_STYLE) & (0xF | WS_GROUP), 9 | WS_GROUP);
  EXPECT_EQ(SASH_IsButton(H(push)), 1);
  EXPECT_EQ(SetWindowLong(H(push), GWL_USERDATA, 77), 0);
  EXPECT_EQ(GetWindowLong(H(push), GWL_USERDATA), 77);
}

TEST(SashButtons, ImageMessages)
{
  CtrlDialog d;
  auto* b = d.Add(new Sash_vQuavermill_button({0, 0, 40, 40}), 1);
  HBRUSH brush = CreateSolidBrush(0xFF0000);
  HBITMAP bmp = CreateBitmap(4, 4, 1, 32, nullptr);
  EXPECT_EQ(SendMessage(H(b), BM_SETIMAGE, 0, (LPARAM)bmp), (LRESULT)bmp);
  EXPECT_EQ(SendMessage(H(b), BM_GETIMAGE, 0, 0), (LRESULT)bmp);
  EXPECT_EQ(SendMessage(H(b), BM_SETIMAGE, 2, (LPARAM)bmp), 0);  // wParam > 1
  EXPECT_EQ(SendMessage(H(b), BM_SETIMAGE, 1, (LPARAM)brush), 0);  // not a bitmap: cleared
  EXPECT_EQ(SendMessage(H(b), BM_GETIMAGE, 0, 0), 0);
  DeleteObject(brush);
  DeleteObject(bmp);
}

TEST(SashNumbers, GetAndSetDlgItemInt)
{
  CtrlDialog d;
  d.Add(new Sash_vQuavermill_textfield({0, 0, 80, 20}), 1);
  struct Case
  {
    const char* text;
    int issigned;
    int want;
    bool ok;
  };
  const Case cases[] = {
    {" 42x", 0, 42, true}, {"\t7", 0, 7, true}, {"-3", 0, 0, false}, {"-3", 1, -3, true},
    {"0", 0, 0, true},     {"x", 1, 0, false},  {"", 1, 0, false},   {"+5", 0, 5, true},
  };
  for (const Case& c : cases)
  {
    SetDlgItemText(d.Dlg(), 1, c.text);
    bool ok = !c.ok;
    EXPECT_EQ(GetDlgItemInt(d.Dlg(), 1, &ok, c.issigned), c.want) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  EXPECT_EQ(GetDlgItemInt(d.Dlg(), 99, nullptr, 1), 0);
  char buf[32];
  SetDlgItemInt(d.Dlg(), 1, -1, 0);
  GetDlgItemText(d.Dlg(), 1, buf, sizeof buf);
  EXPECT_STREQ(buf, "4294967295");
  SetDlgItemInt(d.Dlg(), 1, -1, 1);
  GetDlgItemText(d.Dlg(), 1, buf, sizeof buf);
  EXPECT_STREQ(buf, "-1");
  EXPECT_TRUE(d.Commands().empty());  // text set by code is not reported
}

TEST(SashTextField, TypingSelectionClipboardAndUndo)
{
  CtrlDialog d;
  auto* f = d.Add(new Sash_vQuavermill_textfield({10, 10, 150, 20}), 3);
  auto* other = d.Add(new Sash_vQuavermill_textfield({10, 40, 150, 20}), 4);
  SetDlgItemText(d.Dlg(), 3, "hello");
  d.Click(f, 5, 10);
  EXPECT_EQ(d.Commands(), (Commands{{3, EN_SETFOCUS}}));
  d.Command('a');
  d.Type("ab");  // replaces the selection
  EXPECT_EQ(f->GetSashText(), "ab");
  d.Key(kHome);
  d.Key(kRight, "", Event::kShift);
  d.Command('c');
  d.Key(kRight);
  d.Command('v');  // "aab"
  d.Key(kBackspace);  // "ab" again, caret after the first 'a'
  d.Command('v');
  EXPECT_EQ(f->GetSashText(), "aab");
  d.Command('z');
  EXPECT_EQ(f->GetSashText(), "ab");
  d.Command('a');
  d.Command('x');
  EXPECT_EQ(f->GetSashText(), "");
  d.Command('z');
  EXPECT_EQ(f->GetSashText(), "ab");
  // Moving and copying change nothing and report nothing.
  const size_t changes = d.Commands().size();
  d.Key(kLeft);
  d.Command('c');
  EXPECT_EQ(d.Commands().size(), changes);
  // Focus elsewhere ends editing.
  d.Click(other, 5, 10);
  Commands want = {{3, EN_SETFOCUS}};
  for (int i = 0; i < 8; i++) want.push_back({3, EN_CHANGE});
  want.push_back({3, EN_KILLFOCUS});
  want.push_back({4, EN_SETFOCUS});
  EXPECT_EQ(d.Commands(), want);
  char cls[16];
  GetClassName(H(f), cls, sizeof cls);
  EXPECT_STREQ(cls, "Edit");
}

TEST(SashTextField, LabelsReadOnlyFieldsAndMultiByteText)
{
  CtrlDialog d;
  auto* label = d.Add(new Sash_vQuavermill_textfield({0, 0, 80, 16}), 1);
  label->SetEditable(false);
  label->SetSelectable(false);
  auto* ro = d.Add(new Sash_vQuavermill_textfield({0, 20, 80, 16}), 2);
  ro->SetEditable(false);
  auto* f = d.Add(new Sash_vQuavermill_textfield({0, 40, 120, 16}), 3);
  char cls[16];
  GetClassName(H(label), cls, sizeof cls);
  EXPECT_STREQ(cls, "Static");
  EXPECT_TRUE(SASH_IsStaticText(H(label)));
  EXPECT_FALSE(SASH_IsStaticText(H(ro)));
  EXPECT_EQ(FindWindowEx(d.Dlg(), nullptr, "static", nullptr), H(label));
  // Read-only: typing and pasting change nothing.
  SetDlgItemText(d.Dlg(), 2, "fixed");
  d.Click(ro, 5, 8);
  d.Type("zz");
  d.Command('v');
  EXPECT_EQ(ro->GetSashText(), "fixed");
  // Deleting backwards removes whole characters.
  d.Click(f, 5, 8);
  d.Type("a");
  d.Key(0, "\xC3\xA9");
  d.Key(0, "\xE2\x82\xAC");
  d.Key(kBackspace);
  EXPECT_EQ(f->GetSashText(), "a\xC3\xA9");
  d.Key(kLeft);
  d.Key(kBackspace);
  EXPECT_EQ(f->GetSashText(), "\xC3\xA9");
  // A disabled field takes no focus.
  EnableWindow(H(f), 0);
  EXPECT_FALSE(IsWindowEnabled(H(f)));
  EXPECT_NE(d.top.window->FirstResponder(), f);
  for (const auto& c : d.Commands()) EXPECT_FALSE(c.first == 2 && c.second == EN_CHANGE);
}

// Text that is not UTF-8 (a name from an older tool) edits as it shows: each such byte is a
// character of its own for the caret, selection and deleting keys; copy and cut put the
// selection on the clipboard as shown, in UTF-8, and leave the other bytes as they were.
TEST(SashTextField, TextThatIsNotUtf8EditsAsItShows)
{
  struct Case
  {
    const char* name;
    const char* text;
    std::vector<int> keys;  // key codes (plus kShifted with Shift), the caret at the end
    char command;  // 'c' or 'x' after the keys, 0 none
    const char* wantText;
    size_t selStart, selEnd;
    const char* wantClip;  // null: not looked at
  };
  const int kShifted = 1000;
  const int kLeftShifted = kLeft + kShifted;
  const Case cases[] = {
    {"Backspace takes one stray byte", "x\xb0\xb0", {kBackspace}, 0, "x\xb0", 2, 2, nullptr},
    {"Left steps over one Latin-1 byte", "a\xa9\xa9!", {kLeft, kLeft, kBackspace}, 0, "a\xa9!", 1, 1, nullptr},
    {"a stray byte copied", "\xa9 2024", {kHome, kRight + kShifted}, 'c', "\xa9 2024", 0, 1, "\xc2\xa9"},
    {"a Latin-1 letter cut", "Caf\xe9 ab", {kLeft, kLeft, kLeft, kLeftShifted}, 'x', "Caf ab", 3, 3, "\xc3\xa9"},
    {"UTF-8", "na\xc3\xafve", {kLeftShifted, kLeftShifted, kLeftShifted}, 'c', "na\xc3\xafve", 2, 6, "\xc3\xafve"},
  };
  CtrlDialog d;
  auto* f = d.Add(new Sash_vQuavermill_textfield({10, 10, 150, 20}), 3);
  d.Click(f, 5, 10);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SetDlgItemText(d.Dlg(), 3, c.text);
    SASH_SetClipboardText("(before)");
    for (int key : c.keys) d.Key(key % kShifted, "", key >= kShifted ? (unsigned)Event::kShift : 0u);
    if (c.command) d.Command(c.command);
    EXPECT_EQ(f->GetSashText(), c.wantText);
    EXPECT_EQ(f->Editor().SelStart(), c.selStart);
    EXPECT_EQ(f->Editor().SelEnd(), c.selEnd);
    std::string clip;
    ASSERT_TRUE(SASH_GetClipboardText(&clip));
    EXPECT_EQ(clip, c.wantClip ? c.wantClip : "(before)");
  }
  // Pasting what was copied puts in the text as it was shown; the bytes before it stay.
  SetDlgItemText(d.Dlg(), 3, "Caf\xe9");
  d.Command('a');
  d.Command('c');
  d.Key(kRight);
  d.Type(" ");
  d.Command('v');
  EXPECT_EQ(f->GetSashText(), "Caf\xe9 Caf\xc3\xa9");
  // Undo brings the bytes back as they were.
  d.Command('z');
  d.Command('z');
  EXPECT_EQ(f->GetSashText(), "Caf\xe9");
}

// A click in a field reaches every character as it shows, a byte that is not UTF-8 among
// them, in plain and in password fields (a password shows a bullet for each character).
TEST(SashTextField, ClicksFindEveryShownCharacter)
{
  struct Case
  {
    const char* text;
    std::vector<size_t> starts;
  };
  const Case cases[] = {
    {"x\xb0\xb0", {0, 1, 2, 3}},
    {"Caf\xe9!", {0, 1, 2, 3, 4, 5}},
    {"na\xc3\xafve", {0, 1, 2, 4, 5, 6}},
  };
  for (bool password : {false, true})
    for (const Case& c : cases)
    {
      SCOPED_TRACE(std::string(c.text) + (password ? " (password)" : ""));
      const double width = 2 * SashTextWidth(password ? "\xe2\x80\xa2" : "W", 13) * std::strlen(c.text);
      std::vector<size_t> found;
      for (double x = 0.5; x < width; x += 0.5)
      {
        const size_t at = SashOffsetAt(c.text, x, 13, password);
        if (found.empty() || found.back() != at) found.push_back(at);
      }
      EXPECT_EQ(found, c.starts);
    }
}

TEST(SashTextView, SelectionScrollAndReplaceMessages)
{
  CtrlDialog d;
  auto* t = d.Add(new Sash_vQuavermill_textview({0, 0, 200, 100}), 1);
  HWND h = H(t);
  EXPECT_EQ(SendMessage(h, EM_REPLACESEL, 0, (LPARAM) "abcdef"), 0);
  EXPECT_EQ(t->GetSashText(), "abcdef");
  struct Case
  {
    int start, end;
    int wantStart, wantEnd;
  };
  const Case cases[] = {{-1, 3, 0, 0}, {2, -1, 2, 6}, {1, 4, 1, 4}, {4, 1, 4, 4}, {3, 99, 3, 6}, {99, 2, 6, 6}};
  for (const Case& c : cases)
  {
    SendMessage(h, EM_SETSEL, (WPARAM)c.start, (LPARAM)c.end);
    int s = -7, e = -7;
    SendMessage(h, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
    EXPECT_EQ(s, c.wantStart) << c.start << "," << c.end;
    EXPECT_EQ(e, c.wantEnd) << c.start << "," << c.end;
  }
  SendMessage(h, EM_GETSEL, 0, 0);  // null pointers are skipped
  SendMessage(h, EM_SETSEL, 1, 3);
  SendMessage(h, EM_REPLACESEL, 0, (LPARAM) "XY\nZ");
  EXPECT_EQ(t->GetSashText(), "aXY\nZdef");
  SendMessage(h, EM_SETSEL, 0, 0);
  SendMessage(h, EM_REPLACESEL, 0, (LPARAM) "");  // nothing selected: nothing deleted
  EXPECT_EQ(t->GetSashText(), "aXY\nZdef");
  SendMessage(h, EM_SCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(t->TopLine(), 1);
  SendMessage(h, EM_SCROLL, SB_TOP, 0);
  EXPECT_EQ(t->TopLine(), 0);
  HFONT font = CreateFont(-14, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
  SendMessage(h, WM_SETFONT, (WPARAM)font, 0);
  EXPECT_EQ(t->FontSize(), 14);
  DeleteObject(font);
  EXPECT_TRUE(d.Commands().empty());
}

TEST(SashSlider, UserMovesReportCodeDoesNot)
{
  CtrlDialog d;
  auto* s = d.Add(new Sash_vQuavermill_slider({10, 10, 220, 20}), 7);
  SASH_TB_SetRange(d.Dlg(), 7, 0, 100);
  SASH_TB_SetPos(d.Dlg(), 7, 40);
  EXPECT_EQ(SASH_TB_GetPos(d.Dlg(), 7), 40);
  EXPECT_EQ(SendMessage(H(s), TBM_SETPOS, 1, 75), 1);
  EXPECT_EQ(SendMessage(H(s), TBM_GETPOS, 0, 0), 75);
  EXPECT_EQ(SendMessage(H(s), TBM_SETRANGE, 1, (LPARAM)((50 << 16) | 10)), 1);
  EXPECT_EQ(SASH_TB_GetPos(d.Dlg(), 7), 50);  // clamped into the new range
  EXPECT_EQ(SendMessage(H(s), TBM_SETTIC, 0, 5), 1);
  EXPECT_EQ(d.CountOf(WM_HSCROLL), 0);
  // The user drags from the left end to the right end.
  d.Mouse(s, Event::Type::MouseDown, 10, 10);
  EXPECT_EQ(SASH_TB_GetPos(d.Dlg(), 7), 10);
  d.Mouse(s, Event::Type::MouseDragged, 120, 10);
  d.Mouse(s, Event::Type::MouseDragged, 400, 10);
  d.Mouse(s, Event::Type::MouseUp, 400, 10);
  EXPECT_EQ(SASH_TB_GetPos(d.Dlg(), 7), 50);
  EXPECT_EQ(d.CountOf(WM_HSCROLL), 3);
  for (const Msg& m : d.rec.log)
  {
    if (m.msg == WM_HSCROLL)
    {
      EXPECT_EQ(m.l, (LPARAM)H(s));
    }
  }
}

TEST(SashTabs, FunctionsAndUserClicks)
{
  CtrlDialog d;
  auto* t = d.Add(new Sash_vQuavermill_tabview({0, 0, 300, 200}), 8);
  t->SetNotificationWindow(d.top.content.get());
  HWND h = H(t);
  TCITEM item = {};
  item.mask = TCIF_TEXT;
  char a[] = "Audio", m[] = "MIDI", o[] = "Other";
  item.pszText = a;
  EXPECT_EQ(TabCtrl_InsertItem(h, 0, &item), 0);
  item.pszText = m;
  EXPECT_EQ(TabCtrl_InsertItem(h, 5, &item), 1);
  item.pszText = o;
  EXPECT_EQ(TabCtrl_InsertItem(h, 10, &item), 2);
  item.mask = 0;
  EXPECT_EQ(TabCtrl_InsertItem(h, 0, &item), -1);
  EXPECT_EQ(TabCtrl_GetItemCount(h), 3);
  EXPECT_EQ(TabCtrl_GetCurSel(h), 0);
  EXPECT_EQ(TabCtrl_SetCurSel(h, 2), 0);
  EXPECT_EQ(TabCtrl_SetCurSel(h, 7), 2);  // out of range: unchanged
  EXPECT_EQ(TabCtrl_GetCurSel(h), 2);
  EXPECT_EQ(d.CountOf(WM_NOTIFY), 0);
  RECT r = {0, 0, 100, 100};
  EXPECT_EQ(TabCtrl_AdjustRect(h, false, &r), 1);
  EXPECT_EQ(r, (RECT{7, 26, 93, 97}));
  EXPECT_EQ(TabCtrl_AdjustRect(h, true, &r), 1);
  EXPECT_EQ(r, (RECT{0, 0, 100, 100}));
  EXPECT_EQ(TabCtrl_AdjustRect(d.Dlg(), true, &r), 0);
  EXPECT_EQ(TabCtrl_SetCurSel(d.Dlg(), 0), -1);
  // The user clicks the second tab's header: one WM_NOTIFY with the header record.
  NMHDR seen = {};
  d.rec.answer = [&](HWND hw, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_NOTIFY) seen = *(NMHDR*)l;
    return DefWindowProc(hw, msg, w, l);
  };
  const platform::Rect tab = t->TabRect(1);
  d.Click(t, tab.x + tab.w / 2, tab.y + tab.h / 2);
  d.Click(t, tab.x + tab.w / 2, tab.y + tab.h / 2);  // already selected: nothing
  EXPECT_EQ(TabCtrl_GetCurSel(h), 1);
  EXPECT_EQ(d.CountOf(WM_NOTIFY), 1);
  EXPECT_EQ(seen.hwndFrom, h);
  EXPECT_EQ(seen.idFrom, 8u);
  EXPECT_EQ(seen.code, TCN_SELCHANGE);
  EXPECT_EQ(TabCtrl_DeleteItem(h, 1), 1);
  EXPECT_EQ(TabCtrl_DeleteItem(h, 5), 0);
  EXPECT_EQ(TabCtrl_GetItemCount(h), 2);
}

TEST(SashProgress, Messages)
{
  CtrlDialog d;
  auto* p = d.Add(new Sash_vQuavermill_progind({0, 0, 100, 10}), 1);
  EXPECT_EQ(SendMessage(H(p), PBM_SETRANGE, 0, (LPARAM)(100 << 16)), 0);
  EXPECT_EQ(p->MinValue(), 0);
  EXPECT_EQ(p->MaxValue(), 100);
  SendMessage(H(p), PBM_SETRANGE, 0, (LPARAM)(0xFFFFu << 16 | 0xFFFFu));
  EXPECT_EQ(p->MinValue(), 65535);  // unsigned halves
  SendMessage(H(p), PBM_SETPOS, (WPARAM)-5, 0);
  EXPECT_EQ(p->Value(), -5);
  SendMessage(H(p), PBM_DELTAPOS, 15, 0);
  EXPECT_EQ(p->Value(), 10);
}

TEST(SashBoxes, ClassesAndGroupQuery)
{
  CtrlDialog d;
  auto* group = d.Add(new Sash_vQuavermill_box({0, 0, 100, 60}, 0), 1);
  auto* line = d.Add(new Sash_vQuavermill_box({0, 70, 100, 2}, 16), 2);
  char cls[16];
  GetClassName(H(group), cls, sizeof cls);
  EXPECT_STREQ(cls, "Button");
  GetClassName(H(line), cls, sizeof cls);
  EXPECT_STREQ(cls, "Static");
  EXPECT_EQ(SASH_IsGroupBox(H(group)), 1);
  EXPECT_EQ(SASH_IsGroupBox(H(line)), 0);
  EXPECT_EQ(SASH_IsGroupBox(d.Dlg()), 0);
  SetDlgItemText(d.Dlg(), 1, "Audio");
  char buf[16];
  GetDlgItemText(d.Dlg(), 1, buf, sizeof buf);
  EXPECT_STREQ(buf, "Audio");
}

TEST(SashColorPass, LabelsGroupBoxesAndImageButtonsTakeTheAnswers)
{
  CtrlDialog d;
  auto* label = d.Add(new Sash_vQuavermill_textfield({0, 0, 80, 16}), 1);
  label->SetEditable(false);
  label->SetSelectable(false);
  auto* edit = d.Add(new Sash_vQuavermill_textfield({0, 20, 80, 16}), 2);
  d.Add(new Sash_vQuavermill_box({0, 40, 80, 40}, 0), 3);
  int asked = 0;
  d.rec.answer = [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_CTLCOLORSTATIC)
    {
      asked++;
      SetTextColor((HDC)w, 0x112233);
      return 0;
    }
    return DefWindowProc(h, msg, w, l);
  };
  SASH_DoDialogColorUpdates(d.Dlg(), RecordingProc, false);
  EXPECT_EQ(asked, 1);  // worked out once per pass
  EXPECT_EQ(label->TextColor(), 0x112233);
  EXPECT_TRUE(label->CtlColorSet());
  EXPECT_EQ(edit->TextColor(), -1);
  EXPECT_EQ(d.CountOf(WM_CTLCOLORBTN), 0);  // no button with an image to colour
  // A procedure that sets nothing leaves the colours unless the pass resets them.
  d.rec.answer = nullptr;
  label->SetTextColor(-1);
  SASH_DoDialogColorUpdates(d.Dlg(), RecordingProc, false);
  EXPECT_EQ(label->TextColor(), -1);
  SASH_DoDialogColorUpdates(d.Dlg(), RecordingProc, true);
  EXPECT_EQ(label->TextColor(), 0);
}

}  // namespace
