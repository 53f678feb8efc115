// The window layer's and the platform's entry points check their thread: reached from a
// thread that named itself other than the main one (the audio thread here), each stops the
// process with the way to fix the caller. The main thread's own use is what the other tests
// do.
#include "KIT/KIT_ThreadRole.h"
#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "platform/View.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

namespace {

struct EntryPoint
{
  const char* what;
  void (*call)();
  const char* fix;  // a part of the message
};

const EntryPoint kEntryPoints[] = {
  {"SendMessage", [] { SendMessage(nullptr, WM_CLOSE, 0, 0); }, "messages are sent on the main thread"},
  {"InvalidateRect", [] { InvalidateRect(nullptr, nullptr, 0); }, "windows are invalidated on the main thread"},
  {"BeginPaint",
   [] {
     PAINTSTRUCT ps;
     BeginPaint(nullptr, &ps);
   },
   "windows paint on the main thread"},
  {"DestroyWindow", [] { DestroyWindow(nullptr); }, "windows are destroyed on the main thread"},
  {"SASH_CreateDialog", [] { SASH_CreateDialog(nullptr, "none", nullptr, nullptr, 0); },
   "windows are made on the main thread"},
  {"SASH_DialogBox", [] { SASH_DialogBox(nullptr, "none", nullptr, nullptr, 0); },
   "dialog boxes run on the main thread"},
  {"View::SetNeedsDisplay", [] { platform::MakeRef<platform::View>()->SetNeedsDisplay(true); },
   "views are marked for display on the main thread"},
  {"View::LockFocus", [] { platform::MakeRef<platform::View>()->LockFocus(); }, "views are drawn on the main thread"},
  {"Window::SendEvent",
   [] {
     // Made as the main thread would make it.
     kit::ClearThreadRole();
     platform::Ref<platform::Window> w = platform::MakeRef<platform::Window>(platform::Rect{0, 0, 100, 100}, 0u);
     kit::SetThreadRole(kit::ThreadRole::kAudio);
     w->SendEvent(platform::Event());
   },
   "events reach windows on the main thread"},
};

TEST(ThreadChecksDeathTest, EntryPointsStopAnotherThreadsCall)
{
  if (!kit::kChecksOn) GTEST_SKIP() << "checks are off in this build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const EntryPoint& e : kEntryPoints)
    EXPECT_DEATH(
      {
        kit::SetThreadRole(kit::ThreadRole::kAudio);
        e.call();
      },
      std::string("internal error.*") + e.fix)
      << e.what;
}

}  // namespace
