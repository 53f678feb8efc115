// Makes the factory bank: all 64 programs named "Init", each holding the instrument's
// defaults, saved as an FXB bank file by the instrument itself.
//
//   make_factory_bank OUT.fxb
//
// The instrument reads and creates its settings file when it is built, so the tool points
// the settings folder at a scratch folder of its own: the user's settings neither reach the
// bank nor are touched. Built, the instrument also loads the factory bank, the very file this
// tool makes: on a first build it is not there yet, and the instrument's report of that (an
// "Error:" line in a build that went well) is kept out of the tool's output.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "IDeck/APP/IDeckAPP.h"
#include "sources/quavermill.h"

namespace {

// A fresh folder under the temporary folder, or "" when none could be made.
std::string MakeScratchFolder()
{
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/qm-factory-bank-XXXXXX";
  if (!mkdtemp(pattern.data())) return "";
  return pattern;
}

// Standard error sent to /dev/null while it lives, then back.
class QuietErrors
{
public:
  QuietErrors() : mSaved(dup(STDERR_FILENO))
  {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    fflush(stderr);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ~QuietErrors()
  {
    if (mSaved < 0) return;
    fflush(stderr);
    dup2(mSaved, STDERR_FILENO);
    close(mSaved);
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

private:
  int mSaved;
};

void RemoveScratchFolder(const std::string& folder)
{
  const std::string settings = folder + "/TinderholmRavir";
  unlink((settings + "/quavermill.ini").c_str());
  rmdir(settings.c_str());
  rmdir(folder.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2 || !argv[1][0])
  {
    fprintf(stderr, "usage: make_factory_bank OUT.fxb\n");
    return 2;
  }
  const std::string scratch = MakeScratchFolder();
  if (scratch.empty())
  {
    fprintf(stderr, "make_factory_bank: cannot make a scratch folder\n");
    return 1;
  }
  setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);

  bool ok = false;
  {
    ideck::InstanceInfo info;
    Quavermill* plug = nullptr;
    {
      QuietErrors quiet;
      plug = new Quavermill(info);
    }
    // Whatever the instrument loaded at construction (an older factory bank among them) is
    // replaced program by program.
    for (int i = 0; i < plug->NPresets(); ++i)
    {
      plug->RestorePreset(i);
      plug->setBankFollow(false);
      plug->initProgram();
    }
    plug->RestorePreset(0);
    ok = plug->SaveBankAsFXB(argv[1]);
    delete plug;
  }
  RemoveScratchFolder(scratch);
  if (!ok)
  {
    fprintf(stderr, "make_factory_bank: cannot save %s\n", argv[1]);
    return 1;
  }
  return 0;
}
