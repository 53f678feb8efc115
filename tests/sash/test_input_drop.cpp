// Files dragged onto window views without a display (the drag entry points driven
// directly): the drop hooks, WM_DROPFILES with its dropped-file list, views that take no
// drops; and the promised-file answer with its free names.
#include "KIT/sash/sash-clip.h"
#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash.h"
#include "common/temp_folders.h"
#include "platform/Drag.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using sashtest::H;
using sashtest::Recorder;
using sashtest::TopLevel;

// Filled by ReadDrop. Paths and count add up over the drops of a test, while the window and the
// point are those of the latest drop.
struct Dropped
{
  HWND to = nullptr;
  std::vector<std::string> paths;
  POINT pt = {};
  int count = 0;
};

// Records what WM_DROPFILES brings, read through the list's own calls.
Dropped* g_dropped = nullptr;
// Has the shape of a Recorder answer, so it stands in for the window procedure. With no Dropped
// set, WM_DROPFILES gets the default handling like other messages.
LRESULT ReadDrop(HWND h, UINT msg, WPARAM w, LPARAM l)
{
  if (msg != WM_DROPFILES || !g_dropped) return DefWindowProc(h, msg, w, l);
  void* list = (void*)w;
  g_dropped->to = h;
  g_dropped->count++;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT n = DragQueryFile(list, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < n; i++)
  {
    char buf[512];
    DragQueryFile(list, i, buf, sizeof buf);
    g_dropped->paths.emplace_back(buf);
  }
  DragQueryPoint(list, &g_dropped->pt);
  return 0;
}

// Takes x and y from the window's top left and flips y for the platform's upward axis: y 40.6 in
// the 150 high window of Drops becomes 109.4. The screen location is derived from the same point,
// so the two agree.
platform::DragInfo Drag(const TopLevel& t, double x, double y, std::vector<std::string> paths)
{
  platform::DragInfo d;
  d.paths = std::move(paths);
  d.location = {x, t.window->Frame().h - y};
  d.screenLocation = t.window->ConvertBaseToScreen(d.location);
  return d;
}

// The content view does not get WS_EX_ACCEPTFILES here; a test sets it where drops are to be
// taken.
struct Drops : ::testing::Test
{
  Recorder rec;
  TopLevel top{100, 200, 200, 150};
  Dropped dropped;
  void SetUp() override
  {
    g_dropped = &dropped;
    rec.answer = ReadDrop;
    ShowWindow(top.Content(), SW_SHOW);
  }
  // The hooks and g_dropped are globals that outlive the fixture, so they are cleared before
  // another test can reach this one's locals through them.
  void TearDown() override
  {
    g_dropped = nullptr;
    SASH_DDrop_onDragEnter = nullptr;
    SASH_DDrop_onDragOver = nullptr;
    SASH_DDrop_onDragLeave = nullptr;
  }
};

TEST_F(Drops, DropArrivesAsDroppedFileList)
{
  // This style makes the view take drops; without it the same drag is refused, as
  // RefusedWhereNoViewTakesDrops shows.
  SetWindowLong(top.Content(), GWL_EXSTYLE, WS_EX_ACCEPTFILES);
  const auto d = Drag(top, 30.4, 40.6, {"/home/u/take 1.wav", "/home/u/beat.mid"});
  EXPECT_EQ(platform::DragUpdated(top.window.get(), d), platform::kDragOperationGeneric);
  EXPECT_TRUE(platform::DragPerformed(top.window.get(), d));
  EXPECT_EQ(dropped.count, 1);
  EXPECT_EQ(dropped.to, top.Content());
  EXPECT_EQ(dropped.paths, d.paths);
  EXPECT_EQ(dropped.pt.x, 30);  // in the view, rounded
  EXPECT_EQ(dropped.pt.y, 41);
}

TEST_F(Drops, ViewsWithoutDropsPassToTheirAcceptingParent)
{
  SetWindowLong(top.Content(), GWL_EXSTYLE, WS_EX_ACCEPTFILES);
  // The child covers x 50 to 90 and y 60 to 90, so the point (55, 65) below falls on it, at (5, 5)
  // in its own coordinates.
  auto child = sashtest::MakeView(top.Content(), 50, 60, 40, 30);
  ShowWindow(H(child), SW_SHOW);
  EXPECT_TRUE(platform::DragPerformed(top.window.get(), Drag(top, 55, 65, {"/a.wav"})));
  EXPECT_EQ(dropped.to, top.Content());
  EXPECT_EQ(dropped.pt.x, 55);
  // A child that takes drops gets them in its own coordinates.
  SetWindowLong(H(child), GWL_EXSTYLE, WS_EX_ACCEPTFILES);
  EXPECT_TRUE(platform::DragPerformed(top.window.get(), Drag(top, 55, 65, {"/a.wav"})));
  EXPECT_EQ(dropped.to, H(child));
  EXPECT_EQ(dropped.pt.x, 5);
  EXPECT_EQ(dropped.pt.y, 5);
}

TEST_F(Drops, RefusedWhereNoViewTakesDrops)
{
  int leaves = 0;
  // The hook lambda captures nothing, so it reaches the local counter through a static pointer.
  static int* s_leaves;
  s_leaves = &leaves;
  SASH_DDrop_onDragLeave = [] { ++*s_leaves; };
  const auto d = Drag(top, 10, 10, {"/a.wav"});
  EXPECT_EQ(platform::DragUpdated(top.window.get(), d), platform::kDragOperationNone);
  EXPECT_FALSE(platform::DragPerformed(top.window.get(), d));
  EXPECT_EQ(dropped.count, 0);
  EXPECT_EQ(leaves, 0);  // hooks are for views that take drops
  // Taking drops, but the drag carries no files.
  SetWindowLong(top.Content(), GWL_EXSTYLE, WS_EX_ACCEPTFILES);
  EXPECT_FALSE(platform::DragPerformed(top.window.get(), Drag(top, 10, 10, {})));
  EXPECT_EQ(dropped.count, 0);
}

struct HookLog
{
  std::vector<std::string> events;
  std::vector<std::string> enterPaths;
};
// The hook lambdas capture nothing and find the test's log through this pointer.
HookLog* g_hooks = nullptr;

// The first update over the view gives an enter and no over; later ones give an over. After an
// exit the next update is an enter again, and a drop closes with a leave, so hooks can pair each
// enter with a leave.
TEST_F(Drops, HooksSeeEnterMovesLeaveAndTheDrop)
{
  HookLog log;
  g_hooks = &log;
  SetWindowLong(top.Content(), GWL_EXSTYLE, WS_EX_ACCEPTFILES);
  SASH_DDrop_onDragEnter = [](void* list, POINT at) {
    char buf[256];
    for (UINT i = 0; i < DragQueryFile(list, 0xFFFFFFFF, nullptr, 0); i++)
    {
      DragQueryFile(list, i, buf, sizeof buf);
      g_hooks->enterPaths.emplace_back(buf);
    }
    g_hooks->events.push_back("enter " + std::to_string(at.x) + "," + std::to_string(at.y));
  };
  SASH_DDrop_onDragOver = [](POINT at) { g_hooks->events.push_back("over " + std::to_string(at.x)); };
  SASH_DDrop_onDragLeave = [] { g_hooks->events.push_back("leave"); };
  platform::Window* w = top.window.get();
  // Client (10, 20) is screen x 100 + 10 = 110 and y 200 + 150 - 20 = 330, the position the enter
  // hook reports.
  EXPECT_EQ(platform::DragUpdated(w, Drag(top, 10, 20, {"/x.wav"})), platform::kDragOperationGeneric);
  EXPECT_EQ(platform::DragUpdated(w, Drag(top, 12, 20, {"/x.wav"})), platform::kDragOperationGeneric);
  platform::DragExited(w);
  platform::DragUpdated(w, Drag(top, 14, 20, {"/x.wav"}));
  platform::DragPerformed(w, Drag(top, 14, 20, {"/x.wav"}));
  // Screen positions: window at (100, 200), 150 high; y upward.
  const std::vector<std::string> want = {"enter 110,330", "over 112", "leave", "enter 114,330", "leave"};
  EXPECT_EQ(log.events, want);
  EXPECT_EQ(log.enterPaths, (std::vector<std::string>{"/x.wav", "/x.wav"}));
  EXPECT_EQ(dropped.count, 1);
  // The log is a local of this test and TearDown does not reset this pointer.
  g_hooks = nullptr;
}

// --- promised files ------------------------------------------------------------------

struct Promised : ::testing::Test
{
  std::string dir = qmtest::MakeTempFolder("qm-promise-");
  // The question callback and the armed drag are held outside the fixture, so a drag left
  // unanswered would otherwise carry over into the next test.
  void TearDown() override
  {
    SASH_Internal_SetDragReplaceQuestion(nullptr);
    SASH_FinishDragDrop();
    qmtest::RemoveFolders({dir});
  }
  void Touch(const std::string& name) { qmtest::WriteAll(dir + "/" + name, "x"); }
  // Static, so that it passes as a plain function pointer. Its text differs from the "old" of
  // files already there, which shows whether a file was replaced.
  static void Writer(const char* path) { qmtest::WriteAll(path, "written"); }
  // Arms a promised-file drag of name through the real entry (no view: the state alone).
  void Arm(const char* name, void (*writer)(const char*) = Writer);
};

// The drag-source state as SASH_InitiateDragDrop leaves it, without starting a platform drag.
void Promised::Arm(const char* name, void (*writer)(const char*))
{
  // The window is gone when Arm returns, so the later SASH_DoDragDrop has to work from the stored
  // name and writer alone.
  TopLevel t(0, 0, 10, 10);
  RECT r = {0, 0, 1, 1};
  SASH_InitiateDragDrop(t.Content(), &r, name, writer);
}

// The next number is taken even when the given name itself is free: "take 7.wav" does not exist
// here and still gives 008. A trailing number of up to three digits is raised by one and padded to
// three; without one, 001 is added after a space, unless a separator such as "-" is already there.
// Taken names are skipped, so 12 goes past 013 to 014, and nothing follows 999.
TEST_F(Promised, FreeNames)
{
  struct
  {
    const char* file;
    std::vector<const char*> existing;
    const char* want;  // null: none free
  } cases[] = {
    {"take 7.wav", {}, "take 008.wav"},
    {"take.wav", {}, "take 001.wav"},
    {"take_12.wav", {"take_013.wav"}, "take_014.wav"},
    {"take-.wav", {}, "take-001.wav"},
    {"take 2024.wav", {}, "take 2024 001.wav"},  // four digits are part of the name
    {"notes", {}, "notes 001"},
    {"take 999.wav", {}, nullptr},
  };
  // The cases share one folder. The one file made, take_013.wav, has an underscore in its name and
  // so does not affect the others.
  for (auto& c : cases)
  {
    SCOPED_TRACE(c.file);
    for (const char* e : c.existing) Touch(e);
    char out[512];
    const bool found = SASH_FindFreeDropName((dir + "/" + c.file).c_str(), out, sizeof out);
    // Stops the test on a mismatch, since the buffer is read below just when a name is expected.
    ASSERT_EQ(found, c.want != nullptr);
    if (c.want)
    {
      EXPECT_EQ(std::string(out), dir + "/" + c.want);
    }
  }
}

TEST_F(Promised, WrittenWhereDroppedWithTheUsersAnswer)
{
  // No name taken: written as it is.
  Arm("/sessions/take 7.wav");
  // The result is a list ended by null, holding the file name without the source folder.
  const char** names = SASH_DoDragDrop(dir.c_str());
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(names[0], "take 7.wav");
  EXPECT_EQ(names[1], nullptr);
  EXPECT_EQ(qmtest::ReadAll(dir + "/take 7.wav"), "written");
  EXPECT_EQ(SASH_DoDragDrop(dir.c_str()), nullptr);  // the state went with the answer

  // Static because the question callback below captures nothing.
  static std::string s_asked;
  struct
  {
    int answer;
    const char* result;
  } answers[] = {{0, "take 008.wav"}, {1, nullptr}, {2, "take 7.wav"}};
  // Answer 0 writes under the next free name, 1 stops without a result and 2 replaces the file.
  for (auto& a : answers)
  {
    static int s_answer;
    s_answer = a.answer;
    SASH_Internal_SetDragReplaceQuestion([](const char* name) {
      s_asked = name;
      return s_answer;
    });
    // Puts the old content back each round, as an earlier write may have left "written" in the
    // file.
    qmtest::WriteAll(dir + "/take 7.wav", "old");
    // Each round needs a new drag, because the answer to a drop uses up the armed state.
    Arm("take 7.wav");
    names = SASH_DoDragDrop(dir.c_str());
    EXPECT_EQ(s_asked, "take 7.wav");
    if (!a.result)
      EXPECT_EQ(names, nullptr);
    else
    {
      ASSERT_NE(names, nullptr);
      EXPECT_STREQ(names[0], a.result);
      EXPECT_EQ(qmtest::ReadAll(dir + "/" + a.result), "written");
    }
    if (a.answer == 1)
    {
      EXPECT_EQ(qmtest::ReadAll(dir + "/take 7.wav"), "old");
    }  // Stop touches nothing
  }
}

TEST_F(Promised, NothingWithoutAWriterOrAFile)
{
  EXPECT_EQ(SASH_DoDragDrop(dir.c_str()), nullptr);  // no drag
  Arm("x.wav", nullptr);
  EXPECT_EQ(SASH_DoDragDrop(dir.c_str()), nullptr);
  // The writer is called but leaves no file, so no name may be reported.
  Arm("x.wav", [](const char*) {});  // writes nothing
  EXPECT_EQ(SASH_DoDragDrop(dir.c_str()), nullptr);
  Arm("x.wav");
  // A drag is armed here, so the null result comes from the missing folder.
  EXPECT_EQ(SASH_DoDragDrop(nullptr), nullptr);
  Arm("folder/");  // names no file
  EXPECT_EQ(SASH_DoDragDrop(dir.c_str()), nullptr);
}

}  // namespace
