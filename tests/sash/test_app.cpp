// The application delegate and key hook: the entry point's codes in order through a whole
// run of the application object, without a display and on one, activation reaching the
// windows, and, without a display, the dialog keys (Escape, Ctrl+W, Return, Ctrl+C/X/V)
// driven through the event entry point.
#include "KIT/sash/sash-app.h"
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-shell.h"
#include "common/x11_window.h"
#include "platform/Application.h"
#include "platform/Event.h"
#include "platform/RunLoop.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace sashtest;
using platform::Application;
using platform::Event;
using platform::Ref;
using platform::View;
using platform::Window;

namespace {

// One call as the entry point received it. For a code whose p1 is a pointer, only the address is
// kept, so later checks must not read through it; key messages are copied into Entry::keys
// instead.
struct Call
{
  int code;
  INT_PTR p1;
};

// The application entry of these tests: records every call; answers chosen per code.
struct Entry
{
  std::vector<Call> calls;
  std::vector<SASH_KeyMsg> keys;
  // Left empty, it makes TestAppMain answer 0 to every code. A test that sets it decides what the
  // application object sees as put off, consumed or opened.
  std::function<INT_PTR(int, INT_PTR)> answer;
  // The entry point is a plain function with no context argument, so it finds the test's Entry
  // through this one static pointer. The newest Entry takes the pointer over, and destroying an
  // Entry clears it, so a test keeps a single one.
  static Entry*& Current()
  {
    static Entry* e = nullptr;
    return e;
  }
  Entry() { Current() = this; }
  ~Entry() { Current() = nullptr; }
  std::vector<int> Codes() const
  {
    std::vector<int> out;
    for (const Call& c : calls) out.push_back(c.code);
    return out;
  }
};

// Records the call before asking for an answer, so calls keeps the true order even for codes the
// answer refuses. A call that comes while no Entry exists gets 0.
INT_PTR TestAppMain(int code, INT_PTR p1, INT_PTR)
{
  Entry* e = Entry::Current();
  if (!e) return 0;
  e->calls.push_back({code, p1});
  // Code 256 passes a pointer to a key message. The message itself is copied here, so tests can
  // read its fields after the event has been dealt with.
  if (code == 256) e->keys.push_back(*(SASH_KeyMsg*)p1);
  return e->answer ? e->answer(code, p1) : 0;
}

// Runs the application object once without a display; during launching calls during().
void RunHeadless(SASHAppController& c, const std::function<void()>& during)
{
  const char* display = getenv("DISPLAY");
  // Copied because the pointer from getenv may no longer hold the value once unsetenv has run.
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  static std::function<void()> s_during;
  // Assigned again for every run before the post, so the posted lambda, which captures nothing,
  // calls this run's callback and not an earlier one's. The callback has to end the application,
  // since Main is expected to return.
  s_during = during;
  platform::RunLoop::Post([] { s_during(); });
  char arg0[] = "test";
  char* argv[] = {arg0, nullptr};
  EXPECT_EQ(Application::Main(1, argv, &c), 0);
  // Puts the variable back for tests later in the same process that need the display. If it was
  // not set before, it stays unset.
  if (display) setenv("DISPLAY", saved.c_str(), 1);
}

// Builds a press by default, or a release with down false. The key code names a key and not a
// character: 13 is the W key here, while Return is 36. Both text fields get the same string, so a
// test that wants a shifted letter passes it that way, as kCtrlShiftW does with "W".
Event Key(int keyCode, const char* chars, unsigned mods = 0, bool down = true)
{
  Event e;
  e.type = down ? Event::Type::KeyDown : Event::Type::KeyUp;
  e.keyCode = keyCode;
  e.characters = e.charactersIgnoringModifiers = chars;
  e.modifiers = mods;
  return e;
}

const Event kEscape = Key(53, "\x1b");
const Event kShiftEscape = Key(53, "\x1b", Event::kShift);
const Event kReturn = Key(36, "\r");
// Carries the same text as Return and differs in its key code alone. Both translate to 13, and the
// keypad one adds SASH_KEYFLAG_EXTENDED.
const Event kEnter = Key(76, "\r");
const Event kCtrlW = Key(13, "w", Event::kCommand);
const Event kCtrlShiftW = Key(13, "W", Event::kCommand | Event::kShift);
const Event kCtrlC = Key(8, "c", Event::kCommand);
const Event kCtrlX = Key(7, "x", Event::kCommand);
const Event kCtrlV = Key(9, "v", Event::kCommand);
const Event kAltW = Key(13, "w", Event::kOption);

}  // namespace

TEST(SashApp, LifeCycleCodesInOrderWithoutADisplay)
{
  Entry e;
  SASHAppController c(TestAppMain);
  // The first request to end is put off by the application (terminate later).
  int asked = 0;
  // The counter moves for code 4 alone, because && stops at other codes. The first request makes
  // asked 1 and is answered 1, which puts the end off; the second makes it 2, is answered 0 and
  // lets the run end.
  e.answer = [&](int code, INT_PTR) -> INT_PTR { return code == 4 && ++asked == 1 ? 1 : 0; };
  RunHeadless(c, [] {
    Application::Terminate();
    EXPECT_TRUE(Application::IsRunning()) << "put off";
    Application::Terminate();
  });
  // The two 4s are the two Terminate calls, and 3 follows just the accepted one. Codes 1 and 2
  // come before the posted callback has run.
  EXPECT_EQ(e.Codes(), (std::vector<int>{1, 2, 4, 4, 3}));
  // The posted-message queue was started before code 1.
  EXPECT_NE(SASHAPI_GetFunc("PostMessage"), nullptr);
}

// The same run on the display: the window the application shows once launched becomes key,
// which activates the application (4096 with 1) and reaches the window, before the end.
TEST(SashAppX11, LifeCycleCodesInOrderOnTheDisplay)
{
  QM_REQUIRE_DISPLAY();
  Entry e;
  SASHAppController c(TestAppMain);
  Recorder rec;
  Ref<Sash_vQuavermill_hwnd> content;
  // Starts as true so that the check after the run fails if the posted block never ran.
  bool headless = true;
  platform::RunLoop::Post([&] {
    headless = Application::IsHeadless();
    content = MakeView(nullptr, 0, 0, 200, 100);
    Window* w = SASH_WindowOf(SASH_CreateModelessFrameForWindow(H(content), nullptr, 7));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->IsRealised());
    ShowWindow(H(content), SW_SHOW);
    SetFocus(H(content));
    // Drawing and activation depend on the display server answering, so the loop is pumped until
    // both have happened. Ending the run sooner could leave 4096 out of the recorded codes.
    EXPECT_TRUE(qmtest::WaitFor([&] { return w->PresentCount() > 0 && Application::IsActive(); }));
    Application::Terminate();
  });
  char arg0[] = "test";
  char* argv[] = {arg0, nullptr};
  EXPECT_EQ(Application::Main(1, argv, &c), 0);
  EXPECT_FALSE(headless);
  EXPECT_EQ(e.Codes(), (std::vector<int>{1, 2, 4096, 4, 3}));
  // Index 2 is the 4096 call in the order checked above. at() throws if fewer calls were recorded,
  // where [] would read past the end.
  EXPECT_EQ(e.calls.at(2).p1, 1);
  EXPECT_EQ(rec.Count(H(content), WM_ACTIVATEAPP), 1);
  // The view is null if the posted block never ran, and its window may already be gone once the
  // run has ended, so both are checked before destroying it.
  if (content && IsWindow(H(content))) DestroyWindow(H(content));
}

TEST(SashApp, ActivationReachesTheApplicationThenTheWindows)
{
  Entry e;
  SASHAppController c(TestAppMain);
  Recorder rec;
  TopLevel a(0, 0, 100, 100), b(200, 0, 100, 100);
  bool handled = false;
  // Starts by answering 0 to 4096, which lets the broadcast go out, and answers 1 once the test
  // sets handled in the middle of the run. The lambda reads the flag by reference, so the switch
  // takes effect at once.
  e.answer = [&](int code, INT_PTR) -> INT_PTR { return code == 4096 && handled ? 1 : 0; };
  int broadcasts = 0;
  RunHeadless(c, [&] {
    a.window->MakeKeyAndOrderFront();
    // A switch between two of our windows is no change of the application's state.
    b.window->MakeKeyAndOrderFront();
    platform::RunLoop::RunPending();
    EXPECT_TRUE(Application::IsActive());
    // Taken between the two changes of state. Comparing it with the count after the run shows that
    // the second change added no message.
    broadcasts = rec.Count(a.Content(), WM_ACTIVATEAPP);
    handled = true;  // the application takes the next change itself: no broadcast
    // b is the key window at this point. Hiding it makes the application inactive although a was
    // never ordered out.
    b.window->OrderOut();
    platform::RunLoop::RunPending();
    EXPECT_FALSE(Application::IsActive());
    Application::Terminate();
  });
  std::vector<std::pair<int, INT_PTR>> active;
  for (const Call& call : e.calls)
    if (call.code == 4096) active.push_back({call.code, call.p1});
  // Three window calls give two reports: 1 when a becomes key and 0 when b is hidden. The switch
  // from a to b adds none.
  EXPECT_EQ(active, (std::vector<std::pair<int, INT_PTR>>{{4096, 1}, {4096, 0}}));
  EXPECT_EQ(broadcasts, 1);
  EXPECT_EQ(rec.Count(b.Content(), WM_ACTIVATEAPP), 1);
  EXPECT_EQ(rec.Count(a.Content(), WM_ACTIVATEAPP), 1);
}

// Calls the delegate methods directly, with no run of the application object, so the recorded
// codes come from these calls alone.
TEST(SashApp, DelegateEntriesForMenusAndFiles)
{
  Entry e;
  SASHAppController c(TestAppMain);
  e.answer = [](int code, INT_PTR) -> INT_PTR { return code == 80 ? 1 : 0; };
  // Command 0 is not passed on: the first recorded call is 153 with p1 12, which comes from the
  // next line.
  c.OnSysMenuCommand(0, nullptr);
  c.OnSysMenuCommand(12, &e);
  // An empty or null path is refused before the entry point is asked. The answer to code 80 is 1,
  // so a call would have returned true, and just one 80 is recorded.
  EXPECT_FALSE(c.OpenFile(""));
  EXPECT_FALSE(c.OpenFile(nullptr));
  EXPECT_TRUE(c.OpenFile("/tmp/song.fxp"));
  // The entry point answers 0 to codes 81 and 82, so both methods return false, yet both calls are
  // recorded.
  EXPECT_FALSE(c.OpenUntitledFile());
  EXPECT_FALSE(c.ShouldOpenUntitledFile());
  EXPECT_EQ(e.Codes(), (std::vector<int>{153, 80, 81, 82}));
  EXPECT_EQ(e.calls[0].p1, 12);
  EXPECT_EQ(SASHAppController::SashGetAPPAPIFunc(), (void*)&SASHAPI_GetFunc);
}

// A layer top-level window with a recording content view.
struct LayerWindow
{
  Ref<Sash_vQuavermill_hwnd> content;
  Ref<Window> window;
  // The content view is made first because the frame is created around it. The window is then
  // looked up from the handle the frame call returns.
  LayerWindow()
  {
    content = MakeView(nullptr, 0, 0, 300, 200);
    window = SASH_WindowOf(SASH_CreateModelessFrameForWindow(H(content), nullptr, 7));
  }
  ~LayerWindow() { DestroyWindow(Win()); }
  HWND Win() const { return SASH_HandleOf(window.get()); }
  HWND Content() const { return H(content); }
};

// The dialog keys through the application object's event entry, in a dialog window with a
// single-line field, a multi-line text view and a default button (id 7).
class SashDialogKeys : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // No application run takes place in these tests, so the controller is woken by hand. Whatever
    // it reports to the entry point is cleared next, and tests start with an empty list of calls.
    controller.AwakeFromNib();
    entry.calls.clear();
    dialog = std::make_unique<LayerWindow>();
    field = new Sash_vQuavermill_textfield({10, 10, 80, 20});
    text = new Sash_vQuavermill_textview({10, 40, 80, 60});
    plain = new Sash_vQuavermill_textview({100, 40, 80, 60});
    plain->SetEditable(false);
    for (View* v : {(View*)field.get(), (View*)text.get(), (View*)plain.get()}) dialog->content->AddSubview(v);
    button = MakeView(dialog->Content(), 10, 150, 60, 20);
    // The tag is the id that WM_COMMAND carries when Return presses this button, so the key table
    // expects 7.
    button->SetTag(7);
    SASH_Internal_SetDefaultButton(dialog->Win(), H(button));
    dialog->window->MakeKeyAndOrderFront();
  }
  // Destroys the window while the fixture still holds its controls, the recorder and the entry, so
  // messages sent during destruction find them alive.
  void TearDown() override { dialog.reset(); }

  // Counts from the start of the log, so a test that sends several keys compares the count before
  // and after each one.
  int Commands() const { return rec.Count(dialog->Content(), WM_COMMAND); }
  // Searches from the newest message back and gives the whole wParam, or 0 if no command was
  // logged. Comparing it with an id works for commands whose high half is 0, as with IDCANCEL and
  // the default button.
  WPARAM LastCommand() const
  {
    for (auto it = rec.log.rbegin(); it != rec.log.rend(); ++it)
      if (it->msg == WM_COMMAND) return it->w;
    return 0;
  }
  void Focus(View* v) { ASSERT_TRUE(dialog->window->MakeFirstResponder(v)); }

  Entry entry;
  Recorder rec;
  // Declared after entry and rec, so it is destroyed before them and can still reach both while it
  // goes.
  SASHAppController controller{TestAppMain};
  std::unique_ptr<LayerWindow> dialog;
  Ref<Sash_vQuavermill_textfield> field;
  Ref<Sash_vQuavermill_textview> text, plain;
  Ref<Sash_vQuavermill_hwnd> button;
};

TEST_F(SashDialogKeys, KeysGiveCommandsOrMoveTheFocus)
{
  // The values index the targets array in the loop below, so the two must keep the same order.
  enum Target
  {
    kField,
    kText,
    kPlain,
    kButton
  };
  struct Case
  {
    const char* name;
    Target focus;
    Event key;
    bool buttonEnabled;
    WPARAM command;  // 0: none
    bool focusToDialog;
  } cases[] = {
    {"Escape in a field cancels", kField, kEscape, true, IDCANCEL, false},
    {"Escape in a text view leaves it", kText, kEscape, true, 0, true},
    {"Shift+Escape in a field leaves it", kField, kShiftEscape, true, 0, true},
    {"Escape in a read-only text view cancels", kPlain, kEscape, true, IDCANCEL, false},
    {"Ctrl+W cancels", kButton, kCtrlW, true, IDCANCEL, false},
    {"Ctrl+Shift+W is no close", kField, kCtrlShiftW, true, 0, false},
    {"Alt+W is no close", kField, kAltW, true, 0, false},
    {"Return presses the default button", kField, kReturn, true, 7, false},
    {"keypad Enter too", kButton, kEnter, true, 7, false},
    {"a disabled default button only takes the focus", kField, kReturn, false, 0, true},
    {"Return in a text view is typed", kText, kReturn, true, 0, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    View* targets[] = {field.get(), text.get(), plain.get(), button.get()};
    // A row may focus the button itself, so it is enabled first, whatever the row before left
    // behind. The row's own state is set after the focus has been placed.
    button->SetEnabled(true);
    Focus(targets[c.focus]);
    button->SetEnabled(c.buttonEnabled);
    // Cleared for every row, so the check after the loop sees what the last row typed and nothing
    // from earlier ones.
    text->SetSashText("");
    const int before = Commands();
    Application::SendEvent(dialog->window.get(), c.key);
    EXPECT_EQ(Commands() - before, c.command ? 1 : 0);
    if (c.command)
    {
      EXPECT_EQ(LastCommand(), c.command);
    }
    // Compares two booleans, so a row fails both when the focus should have moved to the content
    // view and did not, and when it moved without reason.
    EXPECT_EQ(dialog->window->FirstResponder() == dialog->content.get(), c.focusToDialog);
  }
  EXPECT_EQ(text->GetSashText(), "\n") << "the last Return reached the text view";
}

TEST_F(SashDialogKeys, ClipboardKeysReachTheFocusedText)
{
  field->SetSashText("hello");
  // The selection is made before the field gets the focus and has to survive that, or Ctrl+C would
  // have nothing to copy.
  field->Editor().SelectAll();
  Focus(field.get());
  Application::SendEvent(dialog->window.get(), kCtrlC);
  std::string clip;
  ASSERT_TRUE(SASH_GetClipboardText(&clip));
  EXPECT_EQ(clip, "hello");

  text->SetSashText("cut me");
  text->Editor().SelectAll();
  Focus(text.get());
  Application::SendEvent(dialog->window.get(), kCtrlX);
  EXPECT_EQ(text->GetSashText(), "");
  ASSERT_TRUE(SASH_GetClipboardText(&clip));
  EXPECT_EQ(clip, "cut me");

  // The field still holds "hello". Selecting all of it makes the paste replace the text, giving
  // "cut me" and not the two strings joined.
  field->Editor().SelectAll();
  Focus(field.get());
  Application::SendEvent(dialog->window.get(), kCtrlV);
  EXPECT_EQ(field->GetSashText(), "cut me");
  EXPECT_EQ(Commands(), 0);
}

TEST_F(SashDialogKeys, ReturnWithoutADefaultButtonFocusesTheDialog)
{
  // Null takes the default button away. Return then ends as it does with a disabled one: no
  // command, and the focus goes to the content view.
  SASH_Internal_SetDefaultButton(dialog->Win(), nullptr);
  Focus(field.get());
  Application::SendEvent(dialog->window.get(), kReturn);
  EXPECT_EQ(Commands(), 0);
  EXPECT_EQ(dialog->window->FirstResponder(), dialog->content.get());
}

TEST_F(SashDialogKeys, ClipboardKeysOutsideTextGoOnToTheWindow)
{
  auto other = MakeView(dialog->Content(), 100, 100, 20, 20);
  Focus(other.get());
  rec.log.clear();
  Application::SendEvent(dialog->window.get(), kCtrlC);
  EXPECT_EQ(Commands(), 0);
  // Not taken as a dialog key: the application saw it, then the window's own key path.
  EXPECT_EQ(entry.keys.size(), 1u);
}

TEST_F(SashDialogKeys, TheEntryPointSeesKeysFirstAndMayConsumeThem)
{
  Focus(field.get());
  // Consumes Q in both directions, since the test looks at the code and the key but not at press
  // or release. Escape gets 0 and goes on to the dialog.
  entry.answer = [](int code, INT_PTR p1) -> INT_PTR {
    return code == 256 && ((SASH_KeyMsg*)p1)->wParam == 'Q' ? 1 : 0;
  };
  Application::SendEvent(dialog->window.get(), Key(12, "q", Event::kCommand));
  Application::SendEvent(dialog->window.get(), Key(12, "q", Event::kCommand, false));
  Application::SendEvent(dialog->window.get(), kEscape);
  ASSERT_EQ(entry.keys.size(), 3u);
  // The message names the focused control and not the top-level window the event was sent to.
  EXPECT_EQ(entry.keys[0].hwnd, H(field.get()));
  EXPECT_EQ(entry.keys[0].message, (UINT)WM_KEYDOWN);
  // The event carried a lower-case "q"; the message has the upper-case key code, with Ctrl
  // reported in lParam.
  EXPECT_EQ(entry.keys[0].wParam, (WPARAM)'Q');
  EXPECT_EQ(entry.keys[0].lParam, SASH_KEYFLAG_VIRTKEY | SASH_KEYFLAG_COMMAND);
  EXPECT_EQ(entry.keys[1].message, (UINT)WM_KEYUP);
  EXPECT_EQ(entry.keys[2].wParam, 27u);
  EXPECT_EQ(field->GetSashText(), "") << "consumed keys never reach the field";
  EXPECT_EQ(Commands(), 1) << "Escape went on to the dialog";

  // A key without a window still reaches the entry point; with a window but no focus the
  // window handles it alone.
  Application::SendEvent(nullptr, kReturn);
  EXPECT_EQ(entry.keys.size(), 4u);
  EXPECT_EQ(entry.keys[3].hwnd, nullptr);
  dialog->window->MakeFirstResponder(nullptr);
  Application::SendEvent(dialog->window.get(), kReturn);
  EXPECT_EQ(entry.keys.size(), 4u);
}

// Key events waiting in the queue: one with a press of the same key behind it is dropped
// before anything sees it, so a held key's piled-up repeats come down to the latest.
TEST_F(SashDialogKeys, KeysWithAPressOfTheSameKeyBehindThemAreDropped)
{
  // With the focus on the recording content view, a key the entry point lets through is logged
  // there too, so both lists can be compared with the same expectation.
  Focus(dialog->content.get());
  const Event a = Key(0, "a"), aUp = Key(0, "a", 0, false), b = Key(11, "b"), bUp = Key(11, "b", 0, false);
  // The nearest press behind an event decides, and releases in between are skipped. In a, aUp, a,
  // aUp the first two go because the next press is a again. In a, aUp, b, a nothing goes, because
  // the first a and its release meet b before the later a.
  struct Case
  {
    const char* name;
    std::vector<Event> queued;
    std::vector<std::pair<UINT, WPARAM>> seen;  // by the entry point and the window, in order
  } cases[] = {
    {"repeats of a held key", {a, a, a, aUp}, {{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}}},
    {"typed again at once", {a, aUp, a, aUp}, {{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}}},
    {"another key between", {a, b, a, aUp}, {{WM_KEYDOWN, 'A'}, {WM_KEYDOWN, 'B'}, {WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}}},
    {"a key's own press comes first",
     {a, aUp, b, a},
     {{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYDOWN, 'B'}, {WM_KEYDOWN, 'A'}}},
    {"a release with a press of its key behind",
     {b, aUp, a, bUp},
     {{WM_KEYDOWN, 'B'}, {WM_KEYDOWN, 'A'}, {WM_KEYUP, 'B'}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    entry.keys.clear();
    rec.log.clear();
    // All events are queued before the loop runs. Sent one at a time, none would have another
    // behind it and nothing would be dropped.
    for (const Event& e : c.queued) Application::PostEvent(dialog->window.get(), e);
    platform::RunLoop::RunPending();
    std::vector<std::pair<UINT, WPARAM>> fromEntry, fromWindow;
    for (const SASH_KeyMsg& k : entry.keys) fromEntry.emplace_back(k.message, k.wParam);
    // The recorder logs every message the view gets, so others are filtered out before comparing.
    for (const Msg& m : rec.log)
      if (m.msg == WM_KEYDOWN || m.msg == WM_KEYUP) fromWindow.emplace_back(m.msg, m.w);
    EXPECT_EQ(fromEntry, c.seen);
    EXPECT_EQ(fromWindow, c.seen);
  }
}

TEST_F(SashDialogKeys, ModalDialogsGetTheirKeysWithoutTheEntryPoint)
{
  SASH_Internal_PostMessage_Init();
  // The resource id is the number 1 cast to a pointer, never read as a string. It must equal the
  // id passed to SASH_DialogBox below for the dialog to be found.
  static SASH_DialogResourceIndex res = {(const char*)1, "Modal", 4, nullptr, 100, 60, nullptr};
  static int escapes;
  // The counter is static so the captureless procedure can reach it, which also means it keeps its
  // value if the test is repeated in one process.
  escapes = 0;
  auto proc = [](HWND h, UINT msg, WPARAM w, LPARAM) -> LRESULT {
    if (msg == WM_INITDIALOG)
    {
      // Posted, not sent, so Escape is delivered from the dialog's own loop after WM_INITDIALOG
      // has returned, and not in the middle of setting up.
      PostMessage(h, 0x400, 0, 0);
      return SASH_FOCUS_DIALOG_ITSELF;
    }
    if (msg == 0x400) platform::Application::SendEvent(SASH_ViewOf(h)->GetWindow(), kEscape);
    if (msg == WM_COMMAND && w == IDCANCEL)
    {
      escapes++;
      EndDialog(h, 3);
    }
    return 0;
  };
  // The 3 is the value given to EndDialog, so it shows that the dialog was closed by the Escape
  // command.
  EXPECT_EQ(SASH_DialogBox(&res, (const char*)1, nullptr, proc, 0), 3);
  EXPECT_EQ(escapes, 1);
  EXPECT_TRUE(entry.keys.empty());
}

TEST(SashApp, MultiLineEditControlWalksUpToTheContentView)
{
  Ref<View> content(new View({0, 0, 200, 200}));
  Ref<Sash_vQuavermill_textfield> field(new Sash_vQuavermill_textfield({0, 0, 100, 20}));
  Ref<Sash_vQuavermill_textview> inner(new Sash_vQuavermill_textview({0, 0, 100, 20}));
  Ref<Sash_vQuavermill_textview> loose(new Sash_vQuavermill_textview({0, 0, 100, 20}));
  Ref<Sash_vQuavermill_textview> readOnly(new Sash_vQuavermill_textview({0, 0, 100, 20}));
  readOnly->SetEditable(false);
  Ref<View> box(new View({0, 0, 100, 100}));
  content->AddSubview(box.get());
  box->AddSubview(loose.get());
  box->AddSubview(readOnly.get());
  content->AddSubview(field.get());
  field->AddSubview(inner.get());  // a text view inside a single-line field: its editor
  // The walk from loose passes box, a plain view, and reaches content without meeting a
  // single-line field, so it counts. From inner it meets field on the way up, and the answer is
  // false.
  EXPECT_TRUE(IsMultiLineEditControl(content.get(), loose.get()));
  EXPECT_FALSE(IsMultiLineEditControl(content.get(), inner.get()));
  EXPECT_FALSE(IsMultiLineEditControl(content.get(), field.get()));
  EXPECT_FALSE(IsMultiLineEditControl(content.get(), readOnly.get()));
  EXPECT_FALSE(IsMultiLineEditControl(content.get(), box.get()));
  EXPECT_FALSE(IsMultiLineEditControl(content.get(), nullptr));
}

TEST(SashApp, KeyTranslationForTheDialogKeys)
{
  // Key codes become Windows-style ones: W, code 13, gives 'W', while Return, code 36, gives 13.
  // The last row has no text to translate, so 1024 is added to its key code: 1099 gives 2123.
  struct Case
  {
    Event e;
    int key;
    int flags;
  } cases[] = {
    {kEscape, 27, SASH_KEYFLAG_VIRTKEY},
    {kReturn, 13, SASH_KEYFLAG_VIRTKEY},
    {kEnter, 13, SASH_KEYFLAG_VIRTKEY | SASH_KEYFLAG_EXTENDED},
    {kCtrlShiftW, 'W', SASH_KEYFLAG_VIRTKEY | SASH_KEYFLAG_COMMAND | SASH_KEYFLAG_SHIFT},
    {kAltW, 'W', SASH_KEYFLAG_VIRTKEY | SASH_KEYFLAG_OPTION},
    // Super counts as Control only while right-click emulation (on by default) is off.
    {Key(29, "0", Event::kControl), '0', SASH_KEYFLAG_VIRTKEY},
    {Key(27, "-", Event::kShift), '-', 0},  // a character carries its Shift
    {Key(1099, ""), 1099 + 1024, SASH_KEYFLAG_VIRTKEY},
  };
  for (const Case& c : cases)
  {
    // No expected set of flags is -1, so a call that fails to write the flags is noticed.
    int flags = -1;
    EXPECT_EQ(SASH_MacKeyToWindowsKey(&c.e, &flags), c.key) << c.e.keyCode;
    EXPECT_EQ(flags, c.flags) << c.e.keyCode;
  }
  SASH_EnableRightClickEmulate(false);
  int flags = -1;
  const Event superZero = Key(29, "0", Event::kControl);
  EXPECT_EQ(SASH_MacKeyToWindowsKey(&superZero, &flags), '0');
  EXPECT_EQ(flags, SASH_KEYFLAG_VIRTKEY | SASH_KEYFLAG_CONTROL);
  // The setting outlives this test, so it is put back to its default for those that follow.
  SASH_EnableRightClickEmulate(true);
}
