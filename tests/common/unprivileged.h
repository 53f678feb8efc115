// For tests of folders that cannot be opened: root opens any folder whatever its mode, so
// while one of these lives, a test run as root acts as the unprivileged user "nobody"
// (the effective user only; the real one stays and takes the privileges back).
#pragma once

#include <unistd.h>

namespace qmtest {

class Unprivileged
{
public:
  Unprivileged() : mWasRoot(geteuid() == 0)
  {
    if (mWasRoot) mOk = seteuid(kNobody) == 0;
  }
  ~Unprivileged()
  {
    if (mWasRoot && mOk && seteuid(0) != 0) _exit(99);
  }
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;

  // False when the switch to the unprivileged user failed.
  bool Ok() const { return !mWasRoot || mOk; }

private:
  static constexpr uid_t kNobody = 65534;
  bool mWasRoot;
  bool mOk = false;
};

}  // namespace qmtest
