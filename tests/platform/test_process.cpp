// Child processes: start, pipes in both directions, exit codes, signals, collection.
#include "platform/Display.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

using platform::Process;

namespace {

// Collects one stream until Read returns 0 or less, so an error ends the text just as the end of
// the stream does. It suits children that close the stream themselves, usually by exiting.
std::string ReadAll(Process& p, int stream)
{
  std::string out;
  char buf[256];
  for (;;)
  {
    const long n = p.Read(stream, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

TEST(Process, EchoWritesItsArgumentsToTheOutputPipe)
{
  std::unique_ptr<Process> p(Process::Launch("/bin/echo", {"hello", "world"}, true));
  ASSERT_TRUE(p);
  EXPECT_GT(p->ProcessId(), 0);
  EXPECT_EQ(ReadAll(*p, 1), "hello world\n");
  // The output pipe is drained to its end before the error pipe is touched. That works for a child
  // that writes little; one that filled the error pipe meanwhile would block, and so would this
  // read.
  EXPECT_EQ(ReadAll(*p, 2), "");
  EXPECT_EQ(p->WaitUntilExit(), 0);
  EXPECT_FALSE(p->IsRunning());
  EXPECT_EQ(p->TerminationStatus(), 0);
}

// GTK's start settings, put in the environment before the display opens, stay ours: a child
// gets the rest of the environment without them. Without a session bus GTK keeps its settings
// in memory (GLib would otherwise try to start a bus and warn at every write).
TEST(Process, AChildStartsWithoutTheDisplaysStartSettings)
{
  // Both settings must be absent beforehand, so that the values checked below are the ones
  // PrepareDisplayEnvironment puts in.
  unsetenv("GDK_GL");
  unsetenv("GSETTINGS_BACKEND");
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // GLib also looks for a session bus socket in this directory, so clearing the bus address alone
  // would not rule a bus out.
  setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
  platform::PrepareDisplayEnvironment();
  ASSERT_STREQ(getenv("GDK_GL"), "disable");
  ASSERT_STREQ(getenv("GSETTINGS_BACKEND"), "memory");
  ASSERT_TRUE(platform::DisplayEnvironmentAdded("GDK_GL"));
  // The control: an ordinary variable must still reach the child, or an emptied environment would
  // pass too.
  setenv("QM_CHILD_SEES", "this", 1);
  // In the shell, ${NAME-unset} gives "unset" only when the variable is missing; one passed on as
  // an empty string would print as nothing and fail the comparison.
  std::unique_ptr<Process> p(Process::Launch(
    "/bin/sh", {"-c", "echo \"${GDK_GL-unset} ${GSETTINGS_BACKEND-unset} ${QM_CHILD_SEES-unset}\""}, true));
  ASSERT_TRUE(p);
  EXPECT_EQ(ReadAll(*p, 1), "unset unset this\n");
  EXPECT_EQ(p->WaitUntilExit(), 0);
}

TEST(Process, ExitCodeAndErrorStream)
{
  std::unique_ptr<Process> p(Process::Launch("/bin/sh", {"-c", "echo oops >&2; exit 7"}, true));
  ASSERT_TRUE(p);
  EXPECT_EQ(ReadAll(*p, 2), "oops\n");
  EXPECT_EQ(p->WaitUntilExit(), 7);
}

TEST(Process, InputPipeReachesTheChild)
{
  std::unique_ptr<Process> p(Process::Launch("/bin/cat", {}, true));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Write("abc\n", 4), 4);
  char buf[16] = {};
  std::string got;
  // The loop counts bytes instead of using ReadAll: cat keeps its output open while its input is
  // open, so waiting for the end would hang. The four bytes may also come in several pieces.
  while (got.size() < 4)
  {
    const long n = p->Read(1, buf, sizeof buf);
    ASSERT_GT(n, 0);
    got.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, "abc\n");
  EXPECT_TRUE(p->Terminate());
  // A child ended by a signal reports the signal's number in the same return value that carries an
  // exit code, such as the 7 above.
  EXPECT_EQ(p->WaitUntilExit(), SIGTERM);
}

TEST(Process, TerminatedChildReportsTheSignal)
{
  std::unique_ptr<Process> p(Process::Launch("/bin/sleep", {"30"}, false));
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->IsRunning());
  // While the child runs there is no status yet, which reads as -1.
  EXPECT_EQ(p->TerminationStatus(), -1);
  EXPECT_TRUE(p->Terminate());
  EXPECT_EQ(p->WaitUntilExit(), SIGTERM);
  EXPECT_FALSE(p->Terminate());  // already collected
}

TEST(Process, NothingPendingReadsZeroWithoutWaiting)
{
  std::unique_ptr<Process> p(Process::Launch("/bin/sleep", {"30"}, true));
  ASSERT_TRUE(p);
  char buf[8];
  // The sleeping child writes nothing but holds its pipes open, so 0 here means no data yet, not
  // the end of the stream.
  EXPECT_EQ(p->ReadAvailable(1, buf, sizeof buf), 0);
  EXPECT_EQ(p->ReadAvailable(2, buf, sizeof buf), 0);
  p->Terminate();
  p->WaitUntilExit();
}

TEST(Process, WritingToAChildThatClosedItsInputFailsWithoutSigpipe)
{
  std::unique_ptr<Process> p(Process::Launch("/bin/true", {}, true));
  ASSERT_TRUE(p);
  // Once the child has exited, the reading end of its input is closed, so the write below is
  // certain to fail and does not race with the exit.
  p->WaitUntilExit();
  // Without the guard this would kill the test program.
  EXPECT_EQ(p->Write("x", 1), -1);
  // A SIGPIPE that was blocked during the write and left pending would strike as soon as it was
  // unblocked, so none may remain.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(Process, WithoutRedirectionThereAreNoPipes)
{
  std::unique_ptr<Process> p(Process::Launch("/bin/true", {}, false));
  ASSERT_TRUE(p);
  for (int s = 0; s < 3; ++s) EXPECT_FALSE(p->HasPipe(s));
  char c;
  EXPECT_EQ(p->Read(1, &c, 1), -1);
  EXPECT_EQ(p->Write("x", 1), -1);
  EXPECT_EQ(p->WaitUntilExit(), 0);
}

TEST(Process, WhatCannotBeStartedGivesNull)
{
  const std::string notExecutable = std::string(QM_SOURCE_DIR) + "/CMakeLists.txt";
  const std::string paths[] = {"", "/nonexistent/program", "/tmp", notExecutable};
  for (const std::string& path : paths) EXPECT_EQ(Process::Launch(path, {}, true), nullptr) << path;
}

TEST(Process, ARunningChildLeftBehindIsCollectedWhenItEnds)
{
  // A raw pointer, so that the object can be deleted at a chosen moment, while the child still has
  // most of its 0.2 seconds to run. The pid is copied first because it is needed afterwards.
  Process* p = Process::Launch("/bin/sleep", {"0.2"}, true);
  ASSERT_TRUE(p);
  const pid_t pid = p->ProcessId();
  delete p;
  // A zombie still answers kill(pid, 0); a collected child does not.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool gone = false;
  while (!gone && std::chrono::steady_clock::now() < deadline)
  {
    // Signal 0 sends nothing and only asks whether the pid exists; ESRCH is the one error that
    // means it is gone. The 60 second deadline is reached only when the child is never collected.
    gone = kill(pid, 0) != 0 && errno == ESRCH;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

}  // namespace
