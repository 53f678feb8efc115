// The image files decoded ahead of their use (ICanvasImagePreload.h): one worker thread that
// decodes a list in order into slots that the decoder's callers take from.
#include "ICanvas/Image/ICanvasImagePreload.h"

#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Files.h"

namespace ideck::icanvas {

namespace {

// The file's real path, so that two names of one file (a link, a "..") meet; the path as
// given when it cannot be resolved.
std::string RealPath(const char* path)
{
  char buf[PATH_MAX];
  return realpath(path, buf) ? std::string(buf) : std::string(path);
}

struct Slot
{
  std::string path;  // real path
  bool done = false, decoded = false;
  bool taken = false;  // or never decoded: the worker stopped before it
  DecodedImage image;
};

class Preload
{
public:
  explicit Preload(const std::vector<std::string>& paths)
  {
    for (const std::string& p : paths) mSlots.push_back({RealPath(p.c_str()), false, false, false, {}});
    mThread = std::thread([this] { Run(); });
  }
  ~Preload()
  {
    {
      std::lock_guard lock(mMutex);
      mStop = true;
    }
    if (mThread.joinable()) mThread.join();
  }

  bool Take(const std::string& realPath, DecodedImage& out, bool& decoded)
  {
    std::unique_lock lock(mMutex);
    for (Slot& s : mSlots)
    {
      if (s.taken || s.path != realPath) continue;
      mChanged.wait(lock, [&] { return s.done || s.taken; });
      if (s.taken) return false;
      s.taken = true;
      decoded = s.decoded;
      out = std::move(s.image);
      s.image = DecodedImage();
      return true;
    }
    return false;
  }

  void WaitAllDone()
  {
    std::unique_lock lock(mMutex);
    mChanged.wait(lock, [&] {
      for (const Slot& s : mSlots)
        if (!s.done && !s.taken) return false;
      return true;
    });
  }

private:
  void Run()
  {
    for (size_t i = 0;; ++i)
    {
      std::string path;
      {
        std::lock_guard lock(mMutex);
        if (mStop || i == mSlots.size()) break;
        path = mSlots[i].path;
      }
      DecodedImage image;
      std::vector<uint8_t> bytes;
      const bool decoded =
        platform::ReadFile(path, bytes, (size_t)1 << 30) && DecodeImage(bytes.data(), (int)bytes.size(), image);
      std::lock_guard lock(mMutex);
      Slot& s = mSlots[i];
      s.decoded = decoded;
      s.image = std::move(image);
      s.done = true;
      mChanged.notify_all();
    }
    // A file never reached (stopped early) is left for its taker to decode.
    std::lock_guard lock(mMutex);
    for (Slot& s : mSlots)
      if (!s.done) s.taken = true;
    mChanged.notify_all();
  }

  std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<Slot> mSlots;
  bool mStop = false;
  std::thread mThread;
};

// The running preload, if any; replaced and ended on the main thread only, while takers on
// other threads see it through the mutex.
std::mutex gPreloadMutex;
std::unique_ptr<Preload> gPreload;

}  // namespace

void PreloadImageFiles(const std::vector<std::string>& paths)
{
  std::lock_guard lock(gPreloadMutex);
  if (gPreload || paths.empty()) return;
  gPreload = std::make_unique<Preload>(paths);
}

bool TakePreloadedImage(const char* path, DecodedImage& out, bool& decoded)
{
  if (!path) return false;
  std::lock_guard lock(gPreloadMutex);
  return gPreload && gPreload->Take(RealPath(path), out, decoded);
}

void EndImagePreload()
{
  std::unique_ptr<Preload> ending;
  {
    std::lock_guard lock(gPreloadMutex);
    ending.swap(gPreload);
  }
}

namespace testing {
void WaitForImagePreload()
{
  std::lock_guard lock(gPreloadMutex);
  if (gPreload) gPreload->WaitAllDone();
}
}  // namespace testing

}  // namespace ideck::icanvas
