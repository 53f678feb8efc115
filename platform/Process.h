// Child processes: started with posix_spawn, optionally with pipes on the child's standard
// input, output and error, and collected with waitpid.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

namespace platform {

class Process
{
public:
  // Starts the executable at path (no PATH search) with the given arguments; the child's
  // argv[0] is path. With redirect, the child's standard input, output and error are new
  // pipes owned by this object; otherwise the child shares ours. Null when the child cannot
  // be started (missing or non-executable file, no pipes).
  static Process* Launch(const std::string& path, const std::vector<std::string>& args, bool redirect);

  // Closes our pipe ends. A child that has ended is collected; one that still runs is left
  // running and collected in the background once it ends, so it never stays a zombie.
  ~Process();

  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t ProcessId() const { return mPid; }

  // Whether the child still runs (collects it once it has ended).
  bool IsRunning();
  // The exit code of a child that ended normally, the signal number of one that was killed
  // by a signal; -1 while it runs.
  int TerminationStatus();
  // Asks the child to end (SIGTERM). False when it has already been collected.
  bool Terminate();
  // Blocks until the child has ended; returns TerminationStatus().
  int WaitUntilExit();

  // Stream 0 is the child's standard input, 1 its output, 2 its error.
  bool HasPipe(int stream) const;
  // Writes all size bytes to the child's standard input. Returns the number of bytes
  // written (size on success), -1 when nothing could be written. A child that has closed
  // its input gives a failure, never a SIGPIPE.
  long Write(const void* data, size_t size);
  // Reads from stream 1 or 2. Blocks until data arrive or the child closes the stream;
  // returns the number of bytes read, 0 at the end of the stream, -1 on failure.
  long Read(int stream, void* buffer, size_t size);
  // As Read, but without waiting: 0 when nothing is pending, else read()'s result.
  long ReadAvailable(int stream, void* buffer, size_t size);

private:
  Process() = default;
  bool CollectLocked(bool block);

  pid_t mPid = -1;
  int mFds[3] = {-1, -1, -1};  // our ends: child's stdin (write), stdout, stderr (read)
  bool mCollected = false;
  int mStatus = -1;
  std::mutex mMutex;
};

}  // namespace platform
