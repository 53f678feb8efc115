// Child processes through process handles: pipes, exit codes, waits, bad handles.
#include "KIT/sash/sash.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

// The tests launch small system programs and check what their process handles report through
// reads, waits and exit codes. Stream 0 is the child's input and stream 1 its output; adding
// SASH_PROCESSIO_NONBLOCK to the number makes a read return at once. This helper drains a stream
// in pieces of up to 64 bytes until a read gives zero or less. An exit code is final only after
// the wait has succeeded, so the tests wait before asking for it.
std::string ReadUntilEnd(HANDLE p, int stream)
{
  std::string out;
  char buf[64];
  for (;;)
  {
    const int n = SASH_ReadWriteProcessIO(p, stream, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, (size_t)n);
  }
  return out;
}

TEST(SashProcess, EchoOutputExitCodeAndWait)
{
  const char* args[] = {"hello", "world"};
  HANDLE p = SASH_CreateProcessIO("/bin/echo", 2, args, true);
  ASSERT_NE(p, nullptr);
  // Drained before the wait, since a child whose output fills the pipe cannot exit until someone
  // reads it.
  EXPECT_EQ(ReadUntilEnd(p, 1), "hello world\n");
  EXPECT_EQ(WaitForSingleObject(p, 10000), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(SASH_GetProcessExitCode(p), 0);
  EXPECT_TRUE(CloseHandle(p));
}

TEST(SashProcess, ExitStatusOfAFailingChild)
{
  const char* args[] = {"-c", "exit 7"};
  HANDLE p = SASH_CreateProcess("/bin/sh", 2, args);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(WaitForSingleObject(p, 10000), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(SASH_GetProcessExitCode(p), 7);
  CloseHandle(p);
}

TEST(SashProcess, RunningChildTimesOutAndCanBeTerminated)
{
  const char* args[] = {"30"};
  HANDLE p = SASH_CreateProcessIO("/bin/sleep", 1, args, true);
  ASSERT_NE(p, nullptr);
  // While the child runs the answer is -3, distinct from the -1 that a handle of another kind
  // gives.
  EXPECT_EQ(SASH_GetProcessExitCode(p), -3);
  EXPECT_EQ(WaitForSingleObject(p, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(p, 20), (DWORD)WAIT_TIMEOUT);
  char buf[8];
  // The child prints nothing, so a blocking read would sit here until the sleep ended.
  EXPECT_EQ(SASH_ReadWriteProcessIO(p, 1 + SASH_PROCESSIO_NONBLOCK, buf, sizeof buf), 0);
  EXPECT_EQ(SASH_TerminateProcess(p), 0);
  EXPECT_EQ(WaitForSingleObject(p, 10000), (DWORD)WAIT_OBJECT_0);
  // A child ended by a signal reports the signal's number as its exit code.
  EXPECT_EQ(SASH_GetProcessExitCode(p), SIGTERM);
  CloseHandle(p);
}

TEST(SashProcess, InputWrittenIsReadBack)
{
  HANDLE p = SASH_CreateProcessIO("/bin/cat", 0, nullptr, true);
  ASSERT_NE(p, nullptr);
  char line[] = "one line\n";
  EXPECT_EQ(SASH_ReadWriteProcessIO(p, 0, line, 9), 9);
  std::string got;
  char buf[32];
  // A pipe may deliver the nine bytes in several pieces, so reads are joined until all have come.
  while (got.size() < 9)
  {
    const int n = SASH_ReadWriteProcessIO(p, 1, buf, sizeof buf);
    ASSERT_GT(n, 0);
    got.append(buf, (size_t)n);
  }
  EXPECT_EQ(got, "one line\n");
  // A read without a buffer reports only how much arrived.
  EXPECT_EQ(SASH_ReadWriteProcessIO(p, 0, line, 9), 9);
  EXPECT_EQ(SASH_ReadWriteProcessIO(p, 1, nullptr, 0), 9);
  // With its input still open, cat would not end by itself and the wait would time out.
  SASH_TerminateProcess(p);
  WaitForSingleObject(p, 10000);
  CloseHandle(p);
}

TEST(SashProcess, NonBlockingReadGetsWhatIsThere)
{
  // The exec puts sleep in the shell's own process, so terminating the handle's process stops the
  // sleep too.
  const char* args[] = {"-c", "printf abc; exec sleep 30"};
  HANDLE p = SASH_CreateProcessIO("/bin/sh", 2, args, true);
  ASSERT_NE(p, nullptr);
  std::string got;
  char buf[16];
  // Zero means nothing has arrived yet; with 1 ms pauses, the tries last at least about ten
  // seconds.
  for (int i = 0; i < 10000 && got.size() < 3; ++i)
  {
    const int n = SASH_ReadWriteProcessIO(p, 1 + SASH_PROCESSIO_NONBLOCK, buf, sizeof buf);
    if (n > 0)
      got.append(buf, (size_t)n);
    else
      Sleep(1);
  }
  EXPECT_EQ(got, "abc");
  EXPECT_EQ(SASH_ReadWriteProcessIO(p, 1 + SASH_PROCESSIO_NONBLOCK, buf, sizeof buf), 0);
  SASH_TerminateProcess(p);
  CloseHandle(p);  // still running: left to end and be collected on its own
}

TEST(SashProcess, WithoutRedirectionThereIsNothingToReadOrWrite)
{
  HANDLE p = SASH_CreateProcess("/bin/true", 0, nullptr);
  ASSERT_NE(p, nullptr);
  char buf[4] = "abc";
  EXPECT_EQ(SASH_ReadWriteProcessIO(p, 0, buf, 3), 0);
  EXPECT_EQ(SASH_ReadWriteProcessIO(p, 1, buf, 3), 0);
  EXPECT_EQ(WaitForSingleObject(p, 10000), (DWORD)WAIT_OBJECT_0);
  CloseHandle(p);
}

TEST(SashProcess, BadHandlesAndMissingPrograms)
{
  EXPECT_EQ(SASH_CreateProcess("/nonexistent/tool", 0, nullptr), nullptr);
  EXPECT_EQ(SASH_CreateProcessIO(nullptr, 0, nullptr, true), nullptr);
  // A valid handle that is no process must be refused just as null is.
  HANDLE e = CreateEvent(nullptr, false, false, nullptr);
  for (HANDLE h : {(HANDLE) nullptr, e})
  {
    EXPECT_EQ(SASH_GetProcessExitCode(h), -1);
    EXPECT_EQ(SASH_TerminateProcess(h), -1);
    char buf[4];
    EXPECT_EQ(SASH_ReadWriteProcessIO(h, 1, buf, 4), 0);
    SASH_MakeProcessFront(h);
  }
  CloseHandle(e);
  EXPECT_EQ(SASH_WaitForNSTask(nullptr, 100), 0);
}

}  // namespace
