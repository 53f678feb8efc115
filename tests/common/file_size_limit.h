// Writes that fail midway, as on a full disk: a child process whose files cannot grow past a
// limit (a write past it fails with EFBIG). Used by the tests of safe saves.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>

namespace qmtest {

// Runs fn in a child process limited to files of at most limit bytes; returns fn's result
// as the child's exit code, or -1 when the child did not end by exiting.
inline int ExitCodeWithFileSizeLimit(size_t limit, const std::function<int()>& fn)
{
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0)
  {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {(rlim_t)limit, (rlim_t)limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    _exit(fn());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace qmtest
