// Window views: creation, the destruction order, message entry after destruction, window
// longs, properties, texts, captions and the exported table.
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-wnd.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace sashtest;
using platform::Ref;

namespace {

// --- creation -----------------------------------------------------------------------------

TEST(SashWindowView, WithoutResourceGetsCreateNeverInitDialog)
{
  // The recorder has to exist before the view, since the message under test is sent during
  // creation.
  Recorder rec;
  auto v = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, RecordingProc, 1234);
  ASSERT_TRUE(v);
  ASSERT_EQ(rec.log.size(), 1u);
  EXPECT_EQ(rec.log[0].msg, (UINT)WM_CREATE);
  // The last argument of InitChild arrives as the lParam of WM_CREATE.
  EXPECT_EQ(rec.log[0].l, 1234);
  EXPECT_EQ(rec.Count(H(v), WM_INITDIALOG), 0);
  EXPECT_EQ(GetWindowLong(H(v), GWL_WNDPROC), (LONG_PTR)&RecordingProc);
  EXPECT_EQ(v->Frame(), (platform::Rect{0, 0, 300, 200}));
  EXPECT_TRUE(v->IsHidden());  // until shown
  EXPECT_TRUE(v->IsFlipped());
  EXPECT_TRUE(v->IsOpaque());
}

// A dialog whose creation function adds two focusable children (ids 11 and 12).
void BuildTwoControls(HWND dlg, int)
{
  // The order matters: 11 is added first and so is the control that the focus tests expect by
  // default. The tag is the id by which GetDlgItem finds each child, and the parent keeps the
  // children alive after c goes out of scope.
  for (int id : {11, 12})
  {
    auto c = Sash_vQuavermill_hwnd::InitChild(nullptr, dlg, RecordingProc, 0);
    c->SetTag(id);
  }
}

// The answer to WM_INITDIALOG decides the first focus in a top-level dialog. 0xBEEF picks the
// dialog itself and another non-zero value the first control. Zero respects a focus the procedure
// has already placed, but falls back to the first control when there is none.
TEST(SashWindowView, InitDialogFocusRule)
{
  struct Case
  {
    const char* what;
    LRESULT answer;
    bool moveFocusToSecond;  // the dialog procedure moves the focus itself
    int wantFocusId;  // -1 the dialog itself
  };
  const Case cases[] = {
    {"0xBEEF focuses the dialog", 0xBEEF, false, -1},
    {"non-zero focuses the first control", 1, false, 11},
    {"zero in a top-level dialog focuses the first control", 0, false, 11},
    {"zero keeps a focus the procedure placed", 0, true, 12},
  };
  for (const Case& c : cases)
  {
    // Each case gets its own window, so no focus is carried over from the case before.
    platform::Ref<platform::Window> w(new platform::Window({0, 0, 200, 100}, 0));
    SASH_DialogResourceIndex res = {"1", "Dialog", 4, BuildTwoControls, 200, 100, nullptr};
    Recorder rec;
    HWND initFirst = nullptr;
    rec.answer = [&](HWND h, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
      if (msg != WM_INITDIALOG) return 0;
      // The wParam names the control about to get the focus. It can be control 11 only because the
      // creation function has already run when this message is sent.
      initFirst = (HWND)wp;
      if (c.moveFocusToSecond) w->MakeFirstResponder(SASH_ViewOf(GetDlgItem(h, 12)));
      return c.answer;
    };
    auto dlg = Sash_vQuavermill_hwnd::InitChild(&res, SASH_HandleOf(w.get()), RecordingProc, 7);
    EXPECT_EQ(initFirst, GetDlgItem(H(dlg), 11)) << c.what;
    const platform::View* want = c.wantFocusId < 0 ? dlg.get() : SASH_ViewOf(GetDlgItem(H(dlg), c.wantFocusId));
    EXPECT_EQ(w->FirstResponder(), want) << c.what;
    w->Close();
  }
}

// Unlike a dialog that fills a window, one placed inside a content view does not fall back to its
// first control on a zero answer, so the window's first responder stays null.
TEST(SashWindowView, ChildDialogWithZeroAnswerLeavesFocusAlone)
{
  TopLevel top(0, 0, 300, 200);
  SASH_DialogResourceIndex res = {"2", nullptr, 5, BuildTwoControls, 100, 50, nullptr};
  auto dlg = Sash_vQuavermill_hwnd::InitChild(
    &res, top.Content(), [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, 0);
  EXPECT_EQ(top.window->FirstResponder(), nullptr);
}

// --- destruction ----------------------------------------------------------------------------

TEST(SashWindowView, DestructionOrderParentFirstThenChildrenThenTimers)
{
  Recorder rec;
  auto parent = MakeView(nullptr);
  auto a = MakeView(H(parent));
  auto b = MakeView(H(parent));
  // Gives the destruction something to end; the KillTimer below finds it already gone.
  SetTimer(H(parent), 5, 1000, nullptr);
  // Forgets the creation messages, so the log holds the destruction alone.
  rec.log.clear();
  DestroyWindow(H(parent));
  std::vector<std::pair<HWND, UINT>> got;
  for (const Msg& m : rec.log) got.push_back({m.hwnd, m.msg});
  // The parent hears both of its messages before any child hears one, and the children follow in
  // the order they were created.
  const std::vector<std::pair<HWND, UINT>> want = {
    {H(parent), WM_DESTROY}, {H(parent), WM_NCDESTROY}, {H(a), WM_DESTROY},
    {H(a), WM_NCDESTROY},    {H(b), WM_DESTROY},        {H(b), WM_NCDESTROY},
  };
  EXPECT_EQ(got, want);
  EXPECT_TRUE(parent->SashHasBeenDestroyed());
  EXPECT_FALSE(KillTimer(H(parent), 5));  // already ended by the sequence
  // The reference still keeps the view alive, but its procedure is no longer called: the answer is
  // 0 and nothing is recorded.
  EXPECT_EQ(SendMessage(H(parent), 0x0401, 0, 0), 0);
  EXPECT_EQ(rec.Count(H(parent), 0x0401), 0);
}

TEST(SashWindowView, DestroyFromInsideItsOwnHandlers)
{
  struct Case
  {
    const char* what;
    UINT trigger;  // the message whose handler destroys the window
  };
  const Case cases[] = {{"WM_DESTROY handler destroys again", WM_DESTROY},
                        {"a command handler destroys", WM_COMMAND},
                        {"WM_NCDESTROY handler destroys", WM_NCDESTROY}};
  for (const Case& c : cases)
  {
    Recorder rec;
    rec.answer = [&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
      if (msg == c.trigger)
      {
        DestroyWindow(h);
        // In the WM_COMMAND case this would call the handler again without end if a destroyed
        // window still passed messages on.
        SendMessage(h, WM_COMMAND, 99, 0);  // still answered, never crashes
      }
      return 0;
    };
    // Declared outside the inner scope, so the handle value can still be tried after the last
    // reference has gone.
    HWND handle;
    {
      auto v = MakeView(nullptr);
      handle = H(v);
      if (c.trigger == WM_COMMAND)
        SendMessage(handle, WM_COMMAND, 1, 0);
      else
        DestroyWindow(handle);
      EXPECT_EQ(rec.Count(handle, WM_DESTROY), 1) << c.what;
      // State 2 is reached in all three cases, and WM_DESTROY is counted once however often the
      // handler asks for destruction.
      EXPECT_EQ(v->DestroyState(), 2) << c.what;
    }
    // The last reference went: the handle is gone, and every call answers neutrally.
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(SendMessage(handle, WM_COMMAND, 1, 0), 0);
    // Dropping the last reference to a window already destroyed does not start the sequence again.
    EXPECT_EQ(rec.Count(handle, WM_DESTROY), 1) << c.what;
  }
}

// Letting go of the last reference without DestroyWindow still sends both messages, so a procedure
// can rely on them for its cleanup.
TEST(SashWindowView, ReleasedWithoutDestroyRunsTheSequenceOnce)
{
  Recorder rec;
  HWND h;
  {
    auto v = MakeView(nullptr);
    h = H(v);
  }
  EXPECT_EQ(rec.Count(h, WM_DESTROY), 1);
  EXPECT_EQ(rec.Count(h, WM_NCDESTROY), 1);
}

TEST(SashWindowView, PostedMessagesToADyingViewAreDropped)
{
  // The queue must be set up before anything is posted.
  SASH_Internal_PostMessage_Init();
  Recorder rec;
  auto v = MakeView(nullptr);
  rec.answer = [&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
    // Posts while destruction is under way; the post further down is already waiting when it
    // starts. The flush must deliver neither. The view is still referenced then, so they are
    // dropped because it was destroyed and not because its handle is gone.
    if (msg == WM_DESTROY) PostMessage(h, WM_COMMAND, 3, 0);
    return 0;
  };
  PostMessage(H(v), WM_COMMAND, 1, 0);
  DestroyWindow(H(v));
  SASH_MessageQueue_Flush();
  EXPECT_EQ(rec.Count(H(v), WM_COMMAND), 0);
}

// --- window longs -----------------------------------------------------------------------------

TEST(SashWindowLongs, IndexTable)
{
  Recorder rec;
  auto v = MakeView(nullptr);
  HWND h = H(v);
  // Extra storage is addressed in bytes but kept in 8-byte words: offsets 3 and 7 both divide down
  // to word 0, and offset 8 starts word 1.
  SetWindowLong(h, 3, 77);
  EXPECT_EQ(GetWindowLong(h, 7), 77);  // bytes 0..7 share word 0
  EXPECT_EQ(GetWindowLong(h, 0), 77);
  EXPECT_EQ(GetWindowLong(h, 8), 0);
  // Offset 256 lies outside the extra storage: the write is ignored and reading it gives 0.
  EXPECT_EQ(SetWindowLong(h, 256, 5), 0);
  EXPECT_EQ(GetWindowLong(h, 256), 0);
  EXPECT_EQ(GetWindowLong(h, -1), 0);
  // The id is cut to 32 bits, so 2^32 + 5 reads back as 5. The 0 returned is the previous id.
  EXPECT_EQ(SetWindowLong(h, GWL_ID, ((LONG_PTR)1 << 32) + 5), 0);
  EXPECT_EQ(GetWindowLong(h, GWL_ID), 5);
  EXPECT_EQ(SetWindowLong(h, GWL_USERDATA, -9), 0);
  EXPECT_EQ(GetWindowLong(h, GWL_USERDATA), -9);
  EXPECT_EQ(SetWindowLong(h, GWL_EXSTYLE, WS_EX_ACCEPTFILES), 0);
  EXPECT_EQ(GetWindowLong(h, GWL_EXSTYLE), WS_EX_ACCEPTFILES);
  EXPECT_EQ(GetWindowLong(h, GWL_STYLE), WS_CHILD);  // hidden, and not a content view
  SASH_WndProc other = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 42; };
  // Returns the procedure it replaces, and the new one answers the very next message.
  EXPECT_EQ(SetWindowLong(h, GWL_WNDPROC, (LONG_PTR)other), (LONG_PTR)&RecordingProc);
  EXPECT_EQ(SendMessage(h, WM_COMMAND, 0, 0), 42);
}

TEST(SashWindowLongs, StyleOfChildrenAndContent)
{
  // The 1 | 8 passed here comes back as WS_CAPTION | WS_THICKFRAME in the style of the content
  // view, which also lacks WS_CHILD although it is a view.
  TopLevel top(0, 0, 200, 100, 1 | 8);
  auto child = MakeView(top.Content());
  EXPECT_EQ(GetWindowLong(H(child), GWL_STYLE), WS_CHILD);  // hidden
  ShowWindow(H(child), SW_SHOW);
  EXPECT_EQ(GetWindowLong(H(child), GWL_STYLE), WS_CHILD | WS_VISIBLE);
  ShowWindow(top.Content(), SW_SHOW);
  EXPECT_EQ(GetWindowLong(top.Content(), GWL_STYLE), WS_VISIBLE | WS_CAPTION | WS_THICKFRAME);
}

// --- properties ---------------------------------------------------------------------------------

TEST(SashProperties, AtomsStringsAndEnumeration)
{
  Recorder rec;
  auto v = MakeView(nullptr);
  HWND h = H(v);
  // An enumeration has three results: -1 when there are no properties, 0 when the callback stopped
  // it and 1 when it ran to the end.
  EXPECT_EQ(EnumPropsEx(h, nullptr, 0), -1);
  char name[16] = "colour";
  EXPECT_TRUE(SetProp(h, name, (void*)1));
  strcpy(name, "xxxxxx");  // the name was copied
  EXPECT_EQ(GetProp(h, "colour"), (void*)1);
  EXPECT_TRUE(SetProp(h, (const char*)0x1234, (void*)2));  // an atom, stored as is
  EXPECT_EQ(GetProp(h, (const char*)0x1234), (void*)2);
  // The entry keeps its place when its value is replaced, so "colour" still counts as older than
  // the atom in the enumeration below.
  EXPECT_TRUE(SetProp(h, "colour", (void*)3));  // replaces
  std::vector<std::string> seen;
  auto removeEach = [](HWND w, const char* n, void*, LPARAM lp) -> BOOL {
    auto* s = reinterpret_cast<std::vector<std::string>*>(lp);
    // Values below 0x10000 are atoms and not addresses, so a callback must test for them before
    // reading the name as text.
    s->push_back((uintptr_t)n < 0x10000 ? "atom" : n);
    RemoveProp(w, n);  // a callback may remove the one it is given
    return TRUE;
  };
  EXPECT_EQ(EnumPropsEx(h, removeEach, (LPARAM)&seen), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"atom", "colour"}));  // newest first
  EXPECT_EQ(GetProp(h, "colour"), nullptr);
  SetProp(h, "a", (void*)1);
  SetProp(h, "b", (void*)1);
  auto stop = [](HWND, const char*, void*, LPARAM) -> BOOL { return FALSE; };
  EXPECT_EQ(EnumPropsEx(h, stop, 0), 0);
  EXPECT_EQ(RemoveProp(h, "a"), (void*)1);
  EXPECT_EQ(RemoveProp(h, "a"), nullptr);
}

// --- texts and captions ----------------------------------------------------------------------------

TEST(SashTexts, CopiesAreCutAndTerminated)
{
  Recorder rec;
  auto v = MakeView(nullptr);
  HWND h = H(v);
  // Id 0 addresses the view itself and not a child, as the length read from h below shows.
  EXPECT_TRUE(SetDlgItemText(h, 0, "Preferences"));
  char buf[8];
  memset(buf, 'x', sizeof buf);
  // The size includes the terminator, so 5 bytes hold four letters.
  EXPECT_TRUE(GetDlgItemText(h, 0, buf, 5));
  EXPECT_STREQ(buf, "Pref");
  EXPECT_EQ(GetWindowTextLength(h), 11);
  std::string longText(1500, 'a');
  SetDlgItemText(h, 0, longText.c_str());
  // Stored text is cut to 1023 characters, which leaves room for a terminator in 1024 bytes.
  EXPECT_EQ(GetWindowTextLength(h), 1023);
  char one[1] = {'x'};
  EXPECT_FALSE(GetDlgItemText(nullptr, 0, one, 1));
  EXPECT_EQ(one[0], 0);  // NULL handle still writes the terminator
  SASH_SetClassName(h, "Button");
  // Returns the number of characters copied, 3, and not the full length of the name.
  EXPECT_EQ(GetClassName(h, buf, 4), 3);
  EXPECT_STREQ(buf, "But");
}

TEST(SashTexts, ContentViewTextIsTheWindowTitle)
{
  // The content view's own text and the window title are one thing, so setting it through id 0
  // renames the window.
  TopLevel top(0, 0, 100, 100);
  SetDlgItemText(top.Content(), 0, "Quavermill");
  EXPECT_EQ(top.window->Title(), "Quavermill");
}

TEST(SashCaptions, AmpersandFilter)
{
  struct Case
  {
    std::string in, shown;
  };
  const Case cases[] = {
    {"&Save", "Save"},
    {"Fish && Chips", "Fish & Chips"},
    {"End&", "End"},
    {"Plain", "Plain"},
    {std::string(1024, 'a') + "&b", std::string(1024, 'a') + "&b"},  // too long: unfiltered
  };
  for (const Case& c : cases)
  {
    // The caller owns the returned string and has to free it.
    char* s = SASH_CStringToCFString_FilterPrefix(c.in.c_str());
    EXPECT_EQ(std::string(s), c.shown);
    free(s);
  }
  // Filtering also remembers which original gave each shown text. This looks up the pair left by
  // the table above, so it must come before the loop that pushes old pairs out.
  EXPECT_STREQ(SASH_GetRecentPrefixRemoval("Fish & Chips"), "Fish && Chips");
  // Adds 300 pairs, "0" to "299". With 257 kept, the oldest survivor is 300 - 257 = 43, and 42 has
  // just dropped out.
  for (int i = 0; i < 300; i++) free(SASH_CStringToCFString_FilterPrefix(("&" + std::to_string(i)).c_str()));
  EXPECT_EQ(SASH_GetRecentPrefixRemoval("42"), nullptr);  // pushed out: only the last 257 stay
  EXPECT_STREQ(SASH_GetRecentPrefixRemoval("43"), "&43");
  EXPECT_STREQ(SASH_GetRecentPrefixRemoval("299"), "&299");
}

}  // namespace
