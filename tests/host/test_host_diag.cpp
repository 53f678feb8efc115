// What a user sees in the terminal when no sound device answers: the host started on the
// ALSA driver with an ALSA configuration that names no device (so the ALSA library
// complains at every attempt, as it does on a machine without a sound card), or on the
// PulseAudio driver with a runtime folder it cannot make (its client library says so on
// standard error), and the stream tried again a few times. Quiet by default; the
// libraries' own messages with QUAVERMILL_AUDIO_DEBUG set.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP_diag.h"
#include "common/temp_folders.h"
#include "test_host_support.h"

namespace {

// Standard output and error go to files while it lives.
class CapturedOutput
{
public:
  explicit CapturedOutput(const std::string& folder) : mOut(folder + "/out"), mErr(folder + "/err")
  {
    fflush(stdout);
    fflush(stderr);
    mSavedOut = dup(1);
    mSavedErr = dup(2);
    Redirect(1, mOut);
    Redirect(2, mErr);
  }
  ~CapturedOutput() { Restore(); }

  void Restore()
  {
    if (mSavedOut < 0) return;
    fflush(stdout);
    fflush(stderr);
    dup2(mSavedOut, 1);
    dup2(mSavedErr, 2);
    close(mSavedOut);
    close(mSavedErr);
    mSavedOut = mSavedErr = -1;
  }

  std::vector<std::string> Lines(bool err) const
  {
    std::istringstream in(qmtest::ReadAll(err ? mErr : mOut));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }

private:
  static void Redirect(int fd, const std::string& path)
  {
    const int f = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(f, fd);
    close(f);
  }

  std::string mOut, mErr;
  int mSavedOut = -1, mSavedErr = -1;
};

TEST(AudioDiagnostics, OneLinePerStateUnlessTheDetailIsAskedFor)
{
  struct Case
  {
    const char* debug;  // the variable's value, null for unset
    bool detail;
    int driver;  // 3 ALSA, 2 PulseAudio
    const char* libraryLine;  // begins a line of the library's that the detail shows
  };
  const Case cases[] = {{nullptr, false, 3, ""}, {"0", false, 3, ""},
                        {"", false, 3, ""},      {"1", true, 3, "ALSA: "},
                        {nullptr, false, 2, ""}, {"1", true, 2, "Failed to create secure directory"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.debug ? c.debug : "(unset)") + ", driver " + std::to_string(c.driver));
    qmtest::SavedEnvironment env;
    env.Save({"XDG_CONFIG_HOME", "ALSA_CONFIG_PATH", "XDG_RUNTIME_DIR", ideck::kAudioDebugVariable}, true);
    const std::string dir = qmtest::MakeTempFolder("qm-diag-");
    ASSERT_FALSE(dir.empty());
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // An ALSA configuration without a single device.
    qmtest::WriteAll(dir + "/alsa.conf", "\n");
    setenv("ALSA_CONFIG_PATH", (dir + "/alsa.conf").c_str(), 1);
    // A runtime folder that cannot be made: the PulseAudio client complains.
    setenv("XDG_RUNTIME_DIR", "/proc/no-such-folder", 1);
    if (c.debug) setenv(ideck::kAudioDebugVariable, c.debug, 1);
    mkdir((dir + "/Quavermill").c_str(), 0755);
    qmtest::WriteAll(dir + "/Quavermill/settings.ini", "[audio]\ndriver=" + std::to_string(c.driver) + "\n");

    std::vector<std::string> out, err;
    {
      CapturedOutput captured(dir);
      ideck::InitAudioDiagnostics();
      hosttest::RecordingHost host(false);
      host.Init();
      EXPECT_FALSE(host.TryToChangeAudio());
      // The application tries again while no device answers.
      for (int attempt = 0; attempt < 3; ++attempt) EXPECT_FALSE(host.RestartAudio());
      captured.Restore();
      out = captured.Lines(false);
      err = captured.Lines(true);
    }
    EXPECT_TRUE(out.empty()) << out.front();
    int soundcard = 0, library = 0;
    for (const std::string& line : err)
    {
      if (line.find("Please check your soundcard settings in Preferences") != std::string::npos)
        ++soundcard;
      else
        ++library;
    }
    // The problem itself is said once, however often the stream is tried.
    EXPECT_EQ(soundcard, 1);
    if (c.detail)
    {
      EXPECT_GT(library, 0);
      bool shown = false;
      for (const std::string& line : err) shown = shown || line.rfind(c.libraryLine, 0) == 0;
      EXPECT_TRUE(shown) << "the library's messages are shown with the detail";
    }
    else
    {
      EXPECT_EQ(library, 0) << err.front();
    }
    env.Restore();
    ideck::InitAudioDiagnostics();
    qmtest::RemoveFolders({dir});
  }
}

}  // namespace
