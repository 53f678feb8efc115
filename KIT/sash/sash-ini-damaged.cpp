// Settings files that were read only in part: the copy of their bytes kept beside them
// before a save replaces them, the texts that tell of it, and the handlers that hear them.
// Called by the ini functions (sash-ini.cpp); the handlers are the application's.
#include "KIT/sash/sash-ini-damaged.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Files.h"

namespace sash_ini {

namespace {

constexpr int kCopyNames = 9;  // "<path>.damaged", then "-2" to "-9"
// A copy larger than any settings file that is read is no copy of one.
constexpr size_t kMaxCopySize = 8 << 20;

std::string CopyName(const std::string& path, int n)
{
  return path + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
}

bool HoldsBytes(const std::string& copy, const std::string& bytes)
{
  std::string held;
  return platform::ReadFile(copy, held, kMaxCopySize) && held == bytes;
}

struct Notices
{
  std::mutex mutex;
  std::vector<std::string> queued;
  std::vector<std::pair<int, std::function<void(const std::string&)>>> handlers;
  int lastId = 0;
};

Notices& TheNotices()
{
  // Never destroyed: writes made while the process exits still queue here.
  static Notices* notices = new Notices();
  return *notices;
}

}  // namespace

std::string KeepDamagedCopy(const std::string& path, const std::string& bytes)
{
  for (int n = 1; n <= kCopyNames; ++n)
  {
    const std::string copy = CopyName(path, n);
    if (platform::SaveNewFile(copy, bytes.data(), bytes.size(), path)) return copy;
    if (errno != EEXIST) return "";
    if (HoldsBytes(copy, bytes)) return copy;
  }
  errno = EEXIST;
  return "";
}

std::string ReadNotice(const std::string& path, const ReadDamage& damage)
{
  return "sash: settings file " + path + " is damaged: " + damage.Describe() +
         ". What can be read is used; before the file is next saved, it is kept as it is now beside it.";
}

std::string CopyFailedReason(const std::string& path, int error)
{
  std::string why = "it was read only in part, and no copy of it as it is can be kept beside it";
  if (error != EEXIST) return why + " (" + strerror(error) + ")";
  return why + ": \"" + CopyName(path, 1) + "\" and \"" + CopyName(path, 2) + "\" to \"" + CopyName(path, kCopyNames) +
         "\" all hold earlier damaged files. Move them away (or delete those no longer needed), and the next change "
         "saves it";
}

std::string CopyFailedNotice(const std::string& path, int error)
{
  return "sash: settings file " + path + " is not saved: " + CopyFailedReason(path, error) + ". It is left as it is.";
}

std::string SavedNotice(const std::string& path, const ReadDamage& damage, const std::string& copy)
{
  return "The settings file \"" + path + "\" was damaged: " + damage.Describe() +
         ". It has been saved with what could be read; the file as it was is kept as \"" + copy + "\".";
}

void QueueNotice(std::string text)
{
  Notices& n = TheNotices();
  std::lock_guard<std::mutex> lock(n.mutex);
  n.queued.push_back(std::move(text));
}

void DeliverNotices()
{
  const int error = errno;
  Notices& n = TheNotices();
  std::vector<std::string> texts;
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard<std::mutex> lock(n.mutex);
    texts.swap(n.queued);
    if (!n.handlers.empty()) handler = n.handlers.back().second;
  }
  for (const std::string& text : texts)
  {
    if (handler)
      handler(text);
    else
      fprintf(stderr, "sash: %s\n", text.c_str());
  }
  errno = error;
}

int AddNoticeHandler(std::function<void(const std::string&)> handler)
{
  Notices& n = TheNotices();
  std::lock_guard<std::mutex> lock(n.mutex);
  n.handlers.emplace_back(++n.lastId, std::move(handler));
  return n.lastId;
}

void RemoveNoticeHandler(int id)
{
  Notices& n = TheNotices();
  std::lock_guard<std::mutex> lock(n.mutex);
  for (auto it = n.handlers.begin(); it != n.handlers.end(); ++it)
  {
    if (it->first != id) continue;
    n.handlers.erase(it);
    return;
  }
}

}  // namespace sash_ini
