// Programs that run beside a real-input test while the main loop keeps serving the display
// (so they can talk to our windows): another X client's window, drag source or target.
#pragma once

#include "common/x11_window.h"
#include "platform/Process.h"
#include "platform/RunLoop.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sashtest {

// Runs a program (no shell) while the main loop keeps serving the display, so it can talk
// to our windows; answers its exit status and what it wrote, or -1 after the time-out. A
// thread reads its output to the end and wakes the main loop when it has ended.
inline int RunAlongside(const std::string& exe, const std::vector<std::string>& args, std::string* out = nullptr)
{
  std::unique_ptr<platform::Process> p(platform::Process::Launch(exe, args, true));
  if (!p) return -1;
  std::string text;
  std::atomic<bool> ended{false};
  std::thread reader([&] {
    char buf[4096];
    for (long n; (n = p->Read(1, buf, sizeof buf)) > 0;) text.append(buf, (size_t)n);
    p->WaitUntilExit();
    ended = true;
    platform::RunLoop::Post([] {});
  });
  const bool done = qmtest::WaitFor([&] { return ended.load(); });
  if (!done) p->Terminate();
  reader.join();
  if (out) *out = text;
  return done ? p->TerminationStatus() : -1;
}

// A program running beside the test (no shell) while the main loop serves the display:
// its output is collected by a thread, which wakes the main loop at each piece and at the
// end.
class Alongside
{
public:
  Alongside(const std::string& exe, const std::vector<std::string>& args)
      : mProcess(platform::Process::Launch(exe, args, true))
  {
    if (mProcess) mReader = std::thread([this] { Read(); });
  }
  ~Alongside()
  {
    if (mProcess && !mEnded) mProcess->Terminate();
    if (mReader.joinable()) mReader.join();
  }
  bool Started() const { return mProcess != nullptr; }
  // Waits until the output holds the text; false after the time-out.
  bool WaitForOutput(const std::string& text)
  {
    return qmtest::WaitFor([&] { return Output().find(text) != std::string::npos; });
  }
  // Waits for the end; the exit status, or -1 after the time-out.
  int Finish()
  {
    if (!qmtest::WaitFor([&] { return mEnded.load(); })) return -1;
    return mProcess->TerminationStatus();
  }
  std::string Output()
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mText;
  }

private:
  void Read()
  {
    char buf[4096];
    for (long n; (n = mProcess->Read(1, buf, sizeof buf)) > 0;)
    {
      {
        std::lock_guard<std::mutex> lock(mMutex);
        mText.append(buf, (size_t)n);
      }
      platform::RunLoop::Post([] {});
    }
    mProcess->WaitUntilExit();
    mEnded = true;
    platform::RunLoop::Post([] {});
  }

  std::unique_ptr<platform::Process> mProcess;
  std::thread mReader;
  std::mutex mMutex;
  std::string mText;
  std::atomic<bool> mEnded{false};
};

}  // namespace sashtest
