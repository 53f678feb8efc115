// The application's activation follows the X server's keyboard focus, driven by real
// clicks (XTEST) and by other clients that move the focus: a click on another program's
// window deactivates the application (the key window gets WM_ACTIVATE 0, then the
// application 4096 with 0 and the windows WM_ACTIVATEAPP 0); a click on one of our windows,
// or the focus given back from outside, activates it again with the focused view kept; the
// focus moving between two of our windows, or to a desktop dialog of ours, is no change of
// the application's state; while a modal window runs, the focus coming back goes to it.
//
// A bare X server has no window manager: the other program's window takes the focus itself
// when clicked (qm_xfocus_client), and `xdotool windowfocus` stands for a window manager
// that gives a window the focus. Skipped without a display.
#include "KIT/sash/sash-app.h"
#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash-msgbox.h"
#include "KIT/sash/sash-shell.h"
#include "KIT/sash/sash.h"
#include "common/x11_window.h"
#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Testing.h"
#include "wnd_fixture.h"
#include "xinput/alongside.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace sashtest;
using platform::Application;
using platform::Ref;
using platform::Window;

namespace {

// Root (X) coordinates: our two windows and the other program's, side by side.
constexpr int kWindowTop = 250, kWindowWidth = 200, kWindowHeight = 150;
constexpr int kLeftA = 200, kLeftB = 450, kLeftOther = 700;

std::vector<INT_PTR>& ActiveCalls()
{
  static std::vector<INT_PTR> calls;
  return calls;
}

INT_PTR ActivationAppMain(int code, INT_PTR p1, INT_PTR)
{
  if (code == 4096) ActiveCalls().push_back(p1);
  return 0;
}

struct OurWindow
{
  Ref<Sash_vQuavermill_hwnd> content;
  Window* window = nullptr;

  bool Open(int left)
  {
    content = MakeView(nullptr);
    const int screenH = (int)platform::Screens()[0].frame.h;
    SetWindowPos(H(content), nullptr, left, screenH - kWindowTop - kWindowHeight, kWindowWidth, kWindowHeight, 0);
    window = SASH_WindowOf(SASH_CreateModelessFrameForWindow(H(content), nullptr, 0));
    if (!window) return false;
    ShowWindow(H(content), SW_SHOW);
    return qmtest::WaitFor([&] { return window->PresentCount() > 0; });
  }
  ~OurWindow()
  {
    if (content && IsWindow(H(content))) DestroyWindow(H(content));
  }
  std::string XId() const { return std::to_string(window->NativeId()); }
};

std::string Click(int rootX, int rootY)
{
  return "mousemove --sync " + std::to_string(rootX) + " " + std::to_string(rootY) + " click 1";
}

// The activation messages a view got from the log's position `from` on: (message, wParam).
std::vector<std::pair<UINT, WPARAM>> Activations(const Recorder& rec, size_t from, HWND h)
{
  std::vector<std::pair<UINT, WPARAM>> out;
  for (size_t i = from; i < rec.log.size(); i++)
    if (rec.log[i].hwnd == h && (rec.log[i].msg == WM_ACTIVATE || rec.log[i].msg == WM_ACTIVATEAPP))
      out.push_back({rec.log[i].msg, rec.log[i].w});
  return out;
}

using Seq = std::vector<std::pair<UINT, WPARAM>>;

// Whatever was still on its way from the server has been handled once a message posted now
// comes back.
bool Settle()
{
  bool flushed = false;
  platform::RunLoop::Post([&] { flushed = true; });
  return qmtest::WaitFor([&] { return flushed; });
}

void Scenario(Recorder& rec)
{
  auto& calls = ActiveCalls();
  // The pointer away from every window: under a focus on the root it would pick one.
  ASSERT_TRUE(qmtest::XTest("mousemove 5 5"));
  OurWindow a;
  ASSERT_TRUE(a.Open(kLeftA));
  Alongside other(std::string(QM_BINARY_DIR) + "/bin/qm_xfocus_client",
                  {std::to_string(kLeftOther), std::to_string(kWindowTop), std::to_string(kWindowWidth),
                   std::to_string(kWindowHeight)});
  ASSERT_TRUE(other.Started());
  ASSERT_TRUE(other.WaitForOutput("ready\n"));

  // The focus comes to our window from outside (a window manager's doing): it becomes key
  // and the application active.
  ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + a.XId()));
  ASSERT_TRUE(qmtest::WaitFor([&] { return a.window->IsKey() && Application::IsActive(); }));
  SetFocus(H(a.content));
  EXPECT_EQ(GetFocus(), H(a.content));
  EXPECT_EQ(calls, std::vector<INT_PTR>{1});

  // A click on the other program's window takes the focus away from the application.
  size_t mark = rec.log.size();
  calls.clear();
  ASSERT_TRUE(qmtest::XTest(Click(kLeftOther + 50, kWindowTop + 50)));
  ASSERT_TRUE(other.WaitForOutput("focus-in\n"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return !Application::IsActive(); }));
  EXPECT_EQ(Activations(rec, mark, H(a.content)), (Seq{{WM_ACTIVATE, 0}, {WM_ACTIVATEAPP, 0}}));
  EXPECT_EQ(calls, std::vector<INT_PTR>{0});
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetForegroundWindow(), nullptr);

  // A click on our window brings the application back; the focused view is kept, and the
  // keys typed now reach it.
  mark = rec.log.size();
  calls.clear();
  ASSERT_TRUE(qmtest::XTest(Click(kLeftA + 50, kWindowTop + 50)));
  ASSERT_TRUE(other.WaitForOutput("focus-in\nfocus-out\n"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Application::IsActive(); }));
  EXPECT_EQ(Activations(rec, mark, H(a.content)), (Seq{{WM_ACTIVATE, 1}, {WM_ACTIVATEAPP, 1}}));
  EXPECT_EQ(calls, std::vector<INT_PTR>{1});
  EXPECT_EQ(GetFocus(), H(a.content));
  ASSERT_TRUE(qmtest::XTest("key x"));
  EXPECT_TRUE(qmtest::WaitFor([&] { return rec.Count(H(a.content), WM_KEYDOWN) > 0; }));

  // The focus moved from outside between two of our windows: the key window changes, the
  // application's state does not.
  OurWindow b;
  ASSERT_TRUE(b.Open(kLeftB));
  ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + a.XId()));
  ASSERT_TRUE(qmtest::WaitFor([&] { return a.window->IsKey() && Application::IsActive(); }));
  mark = rec.log.size();
  calls.clear();
  ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + b.XId()));
  ASSERT_TRUE(qmtest::WaitFor([&] { return b.window->IsKey(); }));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Application::IsActive());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Activations(rec, mark, H(a.content)), (Seq{{WM_ACTIVATE, 0}}));
  EXPECT_EQ(Activations(rec, mark, H(b.content)), (Seq{{WM_ACTIVATE, 1}}));
  for (size_t i = mark; i < rec.log.size(); i++)
  {
    if (rec.log[i].hwnd != H(b.content) || rec.log[i].msg != WM_ACTIVATE) continue;
    EXPECT_EQ(rec.log[i].l, (LPARAM)H(a.content)) << "the window that was key before";
  }
}

// Runs the application object on the display with the activation entry; body runs once
// launched and the application ends after it.
void RunApplication(const std::function<void(Recorder&)>& body)
{
  Recorder rec;
  SASHAppController app(ActivationAppMain);
  ActiveCalls().clear();
  platform::RunLoop::Post([&] {
    body(rec);
    Application::Terminate();
  });
  char arg0[] = "test";
  char* argv[] = {arg0, nullptr};
  EXPECT_EQ(Application::Main(1, argv, &app), 0);
}

}  // namespace

TEST(SashActivationX11, FollowsTheXServersKeyboardFocus)
{
  QM_REQUIRE_DISPLAY();
  RunApplication(Scenario);
}

TEST(SashActivationX11, FocusOnADesktopDialogOfOursKeepsTheApplicationActive)
{
  QM_REQUIRE_DISPLAY();
  RunApplication([](Recorder& rec) {
    OurWindow a;
    ASSERT_TRUE(a.Open(kLeftA));
    ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + a.XId()));
    ASSERT_TRUE(qmtest::WaitFor([&] { return a.window->IsKey() && Application::IsActive(); }));
    const size_t mark = rec.log.size();
    ActiveCalls().clear();
    // While the message box runs, the focus goes to it (as a window manager gives a new
    // dialog the focus), then Return answers it.
    bool keptActive = false;
    platform::RunLoop::Post([&] {
      // The message box is answered however this ends (its keys go where the focus is).
      struct Answer
      {
        ~Answer() { qmtest::XTest("key Return"); }
      } answer;
      ASSERT_TRUE(qmtest::WaitFor([] { return platform::testing::DialogOnScreen() != 0; }));
      ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + std::to_string(platform::testing::DialogOnScreen())));
      ASSERT_TRUE(Settle());
      keptActive = Application::IsActive() && a.window->IsKey();
    });
    EXPECT_EQ(MessageBox(H(a.content), "Save the bank?", "Bank", MB_OK), IDOK);
    EXPECT_TRUE(keptActive);
    EXPECT_TRUE(ActiveCalls().empty());
    EXPECT_EQ(Activations(rec, mark, H(a.content)), Seq{});
  });
}

TEST(SashActivationX11, FocusComingBackDuringAModalRunGoesToTheModalWindow)
{
  QM_REQUIRE_DISPLAY();
  RunApplication([](Recorder& rec) {
    OurWindow a, b;
    ASSERT_TRUE(a.Open(kLeftA));
    ASSERT_TRUE(b.Open(kLeftB));
    Alongside other(std::string(QM_BINARY_DIR) + "/bin/qm_xfocus_client",
                    {std::to_string(kLeftOther), std::to_string(kWindowTop), std::to_string(kWindowWidth),
                     std::to_string(kWindowHeight)});
    ASSERT_TRUE(other.WaitForOutput("ready\n"));
    platform::RunLoop::Post([&] {
      // The modal run ends however this ends.
      struct EndRun
      {
        ~EndRun() { Application::StopModal(5); }
      } endRun;
      // The modal window b has the focus; another program takes it.
      ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + b.XId()));
      ASSERT_TRUE(qmtest::XTest(Click(kLeftOther + 50, kWindowTop + 50)));
      ASSERT_TRUE(qmtest::WaitFor([&] { return !Application::IsActive(); }));
      // The focus is given to the window behind the modal one: the modal window takes it.
      const size_t mark = rec.log.size();
      ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + a.XId()));
      EXPECT_TRUE(qmtest::WaitFor([&] { return b.window->IsKey() && Application::IsActive(); }));
      EXPECT_TRUE(other.WaitForOutput("focus-in\nfocus-out\n"));
      ASSERT_TRUE(Settle());
      EXPECT_TRUE(b.window->IsKey());
      EXPECT_EQ(Activations(rec, mark, H(a.content)), (Seq{{WM_ACTIVATEAPP, 1}}));
      EXPECT_EQ(Activations(rec, mark, H(b.content)), (Seq{{WM_ACTIVATE, 1}, {WM_ACTIVATEAPP, 1}}));
    });
    EXPECT_EQ(Application::RunModalForWindow(b.window), 5);
  });
}
