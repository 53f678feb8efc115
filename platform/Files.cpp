// Linux folders, safe saving and whole-file reading. Plain POSIX: GLib's folder helpers
// cache the environment on first use, and the folders here must follow HOME and XDG_* as
// they are now.
//
// Sections: helpers (environment, names, the checks before a save and a read), the user's
// and the application's folders, file and folder tests, SafeSave, ReadFile.
#include "platform/Files.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sstream>
#include <vector>

namespace platform {
namespace {

std::string Env(const char* name)
{
  const char* v = getenv(name);
  return v ? std::string(v) : std::string();
}

// The first absolute entry of a ':'-separated list, or "".
std::string FirstAbsolute(const std::string& list)
{
  size_t start = 0;
  while (start <= list.size())
  {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(start, end - start);
    if (!item.empty() && item[0] == '/') return item;
    start = end + 1;
  }
  return std::string();
}

std::string StripTrailingSlashes(std::string path)
{
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string BaseName(const std::string& path)
{
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A user-dirs.dirs file holds a dozen short lines.
constexpr size_t kMaxUserDirsSize = 1 << 16;

// The value of XDG_DESKTOP_DIR in user-dirs.dirs: "$HOME/..." or an absolute path in
// double quotes. "" when absent or malformed.
std::string DesktopFromUserDirs(const std::string& home)
{
  std::string text;
  if (!ReadFile(ConfigFolder() + "/user-dirs.dirs", text, kMaxUserDirsSize)) return std::string();
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
  {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, 16, "XDG_DESKTOP_DIR=") != 0) continue;
    i += 16;
    if (i >= line.size() || line[i] != '"') continue;
    std::string raw;
    bool closed = false;
    for (size_t j = i + 1; j < line.size(); ++j)
    {
      char c = line[j];
      if (c == '\\' && j + 1 < line.size())
      {
        raw += line[++j];
      }
      else if (c == '"')
      {
        closed = true;
        break;
      }
      else
      {
        raw += c;
      }
    }
    if (!closed) continue;
    std::string path;
    if (raw.compare(0, 5, "$HOME") == 0 && (raw.size() == 5 || raw[5] == '/'))
      path = home + raw.substr(5);
    else if (!raw.empty() && raw[0] == '/')
      path = raw;
    else
      continue;
    path = StripTrailingSlashes(path);
    // "$HOME/" means the user has no separate Desktop.
    return path;
  }
  return std::string();
}

std::atomic<unsigned> g_tempCounter{0};

std::string RandomSuffix()
{
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  unsigned long long x = (static_cast<unsigned long long>(ts.tv_nsec) << 20) ^
                         static_cast<unsigned long long>(ts.tv_sec) ^
                         (static_cast<unsigned long long>(getpid()) << 40) ^
                         (static_cast<unsigned long long>(g_tempCounter.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
  std::string s;
  for (int i = 0; i < 6; ++i)
  {
    s += digits[x % 36];
    x /= 36;
  }
  return s;
}

// A temporary file is named "." + the target's name + "." + six characters + ".new".
constexpr const char* kTempEnd = ".new";
constexpr size_t kTempExtra = 1 + 1 + 6 + 4;

// The part of the target's name that goes into the temporary name: cut so that the
// temporary name is still a legal file name when the target's name is as long as one.
std::string TempBase(const std::string& target)
{
  std::string base = BaseName(StripTrailingSlashes(target));
  if (base.size() > NAME_MAX - kTempExtra) base.resize(NAME_MAX - kTempExtra);
  return base;
}

// Whether a safe save may put a new file in place of the existing one: only a regular file
// that is not read-only. The mode is checked as well as access(), which grants root
// everything. Sets errno when not.
bool MayReplace(const std::string& path, const struct stat& st)
{
  if (S_ISDIR(st.st_mode))
  {
    errno = EISDIR;
    return false;
  }
  if (!S_ISREG(st.st_mode))
  {
    errno = ENOTSUP;
    return false;
  }
  if (!(st.st_mode & S_IWUSR) || (access(path.c_str(), W_OK) != 0 && errno == EACCES))
  {
    errno = EACCES;
    return false;
  }
  return true;
}

// Takes a shared advisory lock when one is free now, and releases it when done.
class SharedLock
{
public:
  explicit SharedLock(int fd) : mFd(flock(fd, LOCK_SH | LOCK_NB) == 0 ? fd : -1) {}
  ~SharedLock()
  {
    if (mFd >= 0) flock(mFd, LOCK_UN);
  }
  SharedLock(const SharedLock&) = delete;
  SharedLock& operator=(const SharedLock&) = delete;

private:
  int mFd;
};

// Opens a regular file of at most maxSize bytes for reading, refusing anything else before
// it is opened. -1 with errno set when refused; *size receives the size.
int OpenRegular(const std::string& path, size_t maxSize, size_t* size)
{
  struct stat st;
  if (path.empty())
  {
    errno = ENOENT;
    return -1;
  }
  if (stat(path.c_str(), &st) != 0) return -1;
  // Opened without blocking, in case the path changed kind since the stat.
  int fd = S_ISREG(st.st_mode) ? open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
  if (fd >= 0 && fstat(fd, &st) != 0)
  {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  if (!S_ISREG(st.st_mode))
  {
    if (fd >= 0) close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
    return -1;
  }
  if (fd < 0) return -1;
  if ((unsigned long long)st.st_size > maxSize)
  {
    close(fd);
    errno = EFBIG;
    return -1;
  }
  *size = (size_t)st.st_size;
  return fd;
}

// Reads fd to its end into resize's storage, starting with room for expected bytes; a file
// that grows past maxSize meanwhile is refused.
bool ReadToEnd(int fd, size_t expected, size_t maxSize, const std::function<void*(size_t)>& resize)
{
  size_t room = expected;
  size_t got = 0;
  char* data = static_cast<char*>(resize(room));
  if (!data && room > 0)
  {
    errno = ENOMEM;
    return false;
  }
  for (;;)
  {
    if (got == room)
    {
      // Look for bytes beyond the expected end (the file grew since the stat).
      char probe;
      ssize_t n = read(fd, &probe, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      if (room >= maxSize)
      {
        errno = EFBIG;
        return false;
      }
      room = std::min(maxSize, std::max<size_t>(room * 2, room + 65536));
      data = static_cast<char*>(resize(room));
      if (!data)
      {
        errno = ENOMEM;
        return false;
      }
      data[got++] = probe;
      continue;
    }
    ssize_t n = read(fd, data + got, room - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += (size_t)n;
  }
  if (got != room && !resize(got) && got > 0)
  {
    errno = ENOMEM;
    return false;
  }
  return true;
}

}  // namespace

std::string HomeFolder()
{
  std::string home = Env("HOME");
  if (!home.empty()) return StripTrailingSlashes(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw;
  struct passwd* result = nullptr;
  while (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == ERANGE && buf.size() < (1u << 20))
    buf.resize(buf.size() * 2);
  if (result && result->pw_dir && result->pw_dir[0]) return StripTrailingSlashes(result->pw_dir);
  return "/";
}

std::string ConfigFolder()
{
  std::string dir = Env("XDG_CONFIG_HOME");
  if (!dir.empty() && dir[0] == '/') return StripTrailingSlashes(dir);
  return HomeFolder() + "/.config";
}

std::string SystemConfigFolder()
{
  std::string dir = FirstAbsolute(Env("XDG_CONFIG_DIRS"));
  return dir.empty() ? std::string("/etc/xdg") : StripTrailingSlashes(dir);
}

std::string DataFolder()
{
  std::string dir = Env("XDG_DATA_HOME");
  if (!dir.empty() && dir[0] == '/') return StripTrailingSlashes(dir);
  return HomeFolder() + "/.local/share";
}

std::string SystemDataFolder()
{
  std::string dir = FirstAbsolute(Env("XDG_DATA_DIRS"));
  return dir.empty() ? std::string("/usr/local/share") : StripTrailingSlashes(dir);
}

std::string SharedMakerFolder() { return DataFolder() + "/Ravir"; }

std::string DesktopFolder()
{
  std::string home = HomeFolder();
  std::string desktop = DesktopFromUserDirs(home);
  if (!desktop.empty() && FolderExists(desktop)) return desktop;
  std::string fallback = (home == "/" ? std::string() : home) + "/Desktop";
  if (FolderExists(fallback)) return fallback;
  return home;
}

std::string ExecutablePath()
{
  std::vector<char> buf(PATH_MAX);
  for (;;)
  {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    if (buf.size() >= (1u << 20)) return std::string();
    buf.resize(buf.size() * 2);
  }
}

std::string ProcessName()
{
  std::string exe = ExecutablePath();
  if (!exe.empty()) return BaseName(exe);
  return program_invocation_short_name ? std::string(program_invocation_short_name) : std::string();
}

std::string ResourceFolder()
{
  std::string exe = ExecutablePath();
  std::string installed;
  if (!exe.empty())
  {
    std::string bin = ParentFolder(exe);
    std::string prefix = ParentFolder(bin);
    installed = (prefix == "/" ? std::string() : prefix) + "/share/quavermill";
    if (FolderExists(installed)) return installed;
  }
#ifdef QM_BUILD_RESOURCE_DIR
  if (FolderExists(QM_BUILD_RESOURCE_DIR)) return StripTrailingSlashes(QM_BUILD_RESOURCE_DIR);
#endif
  return installed.empty() ? std::string("/usr/share/quavermill") : installed;
}

bool FileExists(const std::string& path)
{
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path)
{
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path)
{
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool ExecutableFileExists(const std::string& path) { return FileExists(path) && access(path.c_str(), X_OK) == 0; }

bool CreateFolders(const std::string& path)
{
  if (path.empty()) return false;
  if (FolderExists(path)) return true;
  std::string partial;
  size_t pos = 0;
  while (pos <= path.size())
  {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    partial = path.substr(0, next);
    if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
    {
      // The error is mkdir's (a read-only disk, no permission), not the look that follows.
      const int error = errno;
      if (!FolderExists(partial))
      {
        errno = error;
        return false;
      }
    }
    pos = next + 1;
  }
  return FolderExists(path);
}

std::string ParentFolder(const std::string& path)
{
  std::string p = StripTrailingSlashes(path);
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return StripTrailingSlashes(p.substr(0, slash));
}

std::string SaveTarget(const std::string& path, int* error)
{
  constexpr int kMaxLinks = 40;  // as many as the kernel follows
  *error = 0;
  std::string current = path;
  for (int i = 0; i <= kMaxLinks; ++i)
  {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = readlink(current.c_str(), buf.data(), buf.size() - 1);
    if (n <= 0)
    {
      *error = n < 0 ? errno : ENOENT;
      return std::string();
    }
    std::string dest(buf.data(), static_cast<size_t>(n));
    current = dest[0] == '/' ? dest : ParentFolder(current) + "/" + dest;
  }
  *error = ELOOP;
  return std::string();
}

SafeSave::SafeSave(const std::string& target) : mTarget(target), mFinal(SaveTarget(target, &mResolveError)) {}

SafeSave::~SafeSave() { Abandon(); }

bool SafeSave::Open()
{
  Abandon();
  mFailed = false;
  if (mFinal.empty())
  {
    errno = mResolveError ? mResolveError : ENOENT;
    return false;
  }
  struct stat old;
  const bool hasOld = stat(mFinal.c_str(), &old) == 0;
  if (hasOld && !MayReplace(mFinal, old)) return false;
  const std::string folder = ParentFolder(mFinal);
  const std::string base = TempBase(mFinal);
  for (int attempt = 0; attempt < 64; ++attempt)
  {
    std::string temp = folder + "/." + base + "." + RandomSuffix() + kTempEnd;
    // 0644 under the umask for a new file.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
    {
      if (errno == EEXIST) continue;
      return false;
    }
    if (hasOld)
    {
      // Keep the old file's permissions, never world-writable; keep its owner when we may.
      if (fchmod(fd, old.st_mode & 0775) != 0)
      { /* the new file keeps 0644 under umask */
      }
      struct stat now;
      if (fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid))
      {
        if (fchown(fd, old.st_uid, old.st_gid) != 0)
        { /* not ours to change; keep as is */
        }
      }
    }
    mFile = fdopen(fd, "wb");
    if (!mFile)
    {
      int err = errno;
      close(fd);
      unlink(temp.c_str());
      errno = err;
      return false;
    }
    mTemp = temp;
    return true;
  }
  errno = EEXIST;
  return false;
}

bool SafeSave::Write(const void* data, size_t size)
{
  if (!mFile) return false;
  if (size == 0) return true;
  if (fwrite(data, 1, size, mFile) != size)
  {
    mFailed = true;
    return false;
  }
  return true;
}

bool SafeSave::Commit() { return Finish(false); }

bool SafeSave::CommitNew() { return Finish(true); }

bool SafeSave::Finish(bool asNew)
{
  if (!mFile)
  {
    if (errno == 0) errno = EBADF;
    return false;
  }
  int err = 0;
  if (fflush(mFile) != 0 || ferror(mFile)) err = errno ? errno : EIO;
  if (!err && mFailed) err = EIO;
  if (!err && fsync(fileno(mFile)) != 0) err = errno;
  int closeResult = fclose(mFile);
  mFile = nullptr;
  if (!err && closeResult != 0) err = errno ? errno : EIO;
  if (!err) err = asNew ? LinkAsNew() : (rename(mTemp.c_str(), mFinal.c_str()) != 0 ? errno : 0);
  if (err)
  {
    unlink(mTemp.c_str());
    mTemp.clear();
    errno = err;
    return false;
  }
  mTemp.clear();
  // Make the new name itself durable; a folder that cannot be synced is no failure.
  int dfd = open(ParentFolder(mFinal).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0)
  {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

int SafeSave::LinkAsNew()
{
  // A link fails on a name that is taken, whatever is there, so nothing is ever replaced.
  if (link(mTemp.c_str(), mTarget.c_str()) == 0)
  {
    unlink(mTemp.c_str());
    return 0;
  }
  const int err = errno;
  if (err != EPERM && err != ENOTSUP && err != EXDEV) return err;
  // A file system without hard links: the name is checked first instead.
  struct stat st;
  if (lstat(mTarget.c_str(), &st) == 0) return EEXIST;
  return rename(mTemp.c_str(), mTarget.c_str()) == 0 ? 0 : errno;
}

void SafeSave::Abandon()
{
  int saved = errno;
  if (mFile)
  {
    fclose(mFile);
    mFile = nullptr;
  }
  if (!mTemp.empty())
  {
    unlink(mTemp.c_str());
    mTemp.clear();
  }
  errno = saved;
}

namespace {

// Writes all of data to an opened save; a failed write abandons it, keeping its errno.
bool WriteOrAbandon(SafeSave& save, const void* data, size_t size)
{
  if (save.Write(data, size)) return true;
  int err = errno;
  save.Abandon();
  errno = err;
  return false;
}

}  // namespace

bool SaveFile(const std::string& path, const void* data, size_t size)
{
  SafeSave save(path);
  return save.Open() && WriteOrAbandon(save, data, size) && save.Commit();
}

bool SaveNewFile(const std::string& path, const void* data, size_t size, const std::string& modeOf)
{
  struct stat st;
  if (lstat(path.c_str(), &st) == 0)
  {
    errno = EEXIST;
    return false;
  }
  SafeSave save(path);
  if (!save.Open()) return false;
  if (!modeOf.empty() && stat(modeOf.c_str(), &st) == 0 && fchmod(fileno(save.Stream()), st.st_mode & 0664) != 0)
  { /* the new file keeps 0644 under the umask */
  }
  return WriteOrAbandon(save, data, size) && save.CommitNew();
}

bool ReadFile(const std::string& path, size_t maxSize, const std::function<void*(size_t)>& resize)
{
  size_t size = 0;
  int fd = OpenRegular(path, maxSize, &size);
  if (fd < 0) return false;
  bool ok;
  {
    SharedLock lock(fd);
    ok = ReadToEnd(fd, size, maxSize, resize);
  }
  int err = errno;
  close(fd);
  errno = err;
  return ok;
}

namespace {

// A whole file into a string or a byte vector, empty on failure.
template <class Bytes>
bool ReadFileInto(const std::string& path, Bytes& data, size_t maxSize)
{
  data.clear();
  bool ok = ReadFile(path, maxSize, [&data](size_t n) -> void* {
    try
    {
      data.resize(n);
    }
    catch (...)
    {
      return nullptr;
    }
    return data.data();
  });
  if (!ok)
  {
    int err = errno;
    data.clear();
    errno = err;
  }
  return ok;
}

}  // namespace

bool ReadFile(const std::string& path, std::string& data, size_t maxSize) { return ReadFileInto(path, data, maxSize); }

bool ReadFile(const std::string& path, std::vector<unsigned char>& data, size_t maxSize)
{
  return ReadFileInto(path, data, maxSize);
}

}  // namespace platform
