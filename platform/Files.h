// The user's and the application's folders on Linux, and safe saving of files.
//
// Folders are texts without a trailing '/'. They are worked out anew on every call from
// the environment, so a change of HOME or XDG_* takes effect at once.
//
// Modes: folders are created 0755 and files 0644, both under the process's umask, which
// is never changed here. Nothing is ever created world-writable.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The user's home folder: $HOME when set and not empty, else the passwd entry of the
// user, else "/".
std::string HomeFolder();

// The user's settings folder: $XDG_CONFIG_HOME when it is an absolute path, else
// <home>/.config.
std::string ConfigFolder();

// The machine's settings folder: the first absolute entry of $XDG_CONFIG_DIRS, else
// /etc/xdg.
std::string SystemConfigFolder();

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// <home>/.local/share.
std::string DataFolder();

// The machine's data folder: the first absolute entry of $XDG_DATA_DIRS, else
// /usr/local/share.
std::string SystemDataFolder();

// The maker's folder shared by its programs: <data folder>/Ravir.
std::string SharedMakerFolder();

// The user's Desktop: the XDG desktop folder named in <config>/user-dirs.dirs, else
// <home>/Desktop when that folder exists, else the home folder.
std::string DesktopFolder();

// The running executable's path (from /proc/self/exe); "" when it cannot be read.
std::string ExecutablePath();

// The process's name (the executable's file name); "" when unknown.
std::string ProcessName();

// The application's resources: <prefix>/share/quavermill, where prefix is the folder
// above the executable's folder. When that folder does not exist, the build's own
// resources folder is used when it exists; otherwise the prefix-based path is returned.
std::string ResourceFolder();

// True when path names an existing regular file (symbolic links followed).
bool FileExists(const std::string& path);
// True when path names an existing folder (symbolic links followed).
bool FolderExists(const std::string& path);
// True when anything is at path: a file, a folder, a device... (symbolic links followed,
// so a dangling link is nothing).
bool PathExists(const std::string& path);
// True when path names an existing regular file that this user may run.
bool ExecutableFileExists(const std::string& path);

// Creates the folder and any missing folders above it (mode 0755 under the umask).
// True when the folder exists afterwards; false with mkdir's errno when it could not be made.
bool CreateFolders(const std::string& path);

// The folder part of a path ("." for a bare name, "/" for a file in the root).
std::string ParentFolder(const std::string& path);

// The file that a save through path writes: the path with its chain of symbolic links
// followed one by one, each read relative to the folder of its link, up to a name that is
// no link (which may not exist yet: the save creates it). "" with *error set for links that
// lead to no file: ELOOP for a loop or a chain longer than the kernel follows.
std::string SaveTarget(const std::string& path, int* error);

// Saving a file so that the old contents stay whole until the new ones are complete:
// the data go to a new temporary file in the target's folder; after the write, flush,
// fsync and close have all succeeded, the temporary file is renamed over the target.
// When the target is a symbolic link, the file at the end of its chain of links is
// replaced (or created, when it does not exist yet) and every link stays; a chain that
// loops or is longer than the kernel follows is refused (ELOOP). An existing target's permission bits are kept (never world-writable); a new file
// gets 0644 under the umask. On any failure the temporary file is removed, the target is
// left as it was, and false is returned (with errno describing the failure).
//
// Only a regular file is ever replaced: a target that is a folder (EISDIR) or another kind
// of file such as a FIFO or a device (ENOTSUP), after following links, is refused by Open,
// and so is a read-only one, whose mode has no write bit for its owner or which the process
// may not write (EACCES). Names of up to the longest legal file name can be saved.
class SafeSave
{
public:
  explicit SafeSave(const std::string& target);
  ~SafeSave();  // abandons an uncommitted save
  SafeSave(const SafeSave&) = delete;
  SafeSave& operator=(const SafeSave&) = delete;

  // Creates the temporary file. False when it cannot be created.
  bool Open();
  // The stream to write to after a successful Open (null otherwise). Errors on it are
  // caught by Commit.
  FILE* Stream() const { return mFile; }
  // Writes bytes to the stream; false on a failed write.
  bool Write(const void* data, size_t size);
  // Finishes the save: flush, fsync, close and rename, each checked. False on any failure.
  bool Commit();
  // Finishes the save as Commit does, but gives the file the target's name only when
  // nothing has that name yet (a file, a folder, a link): false with EEXIST otherwise.
  bool CommitNew();
  // Drops the temporary file; the target is untouched.
  void Abandon();

  // The file that is replaced (the target with its chain of symbolic links followed; ""
  // when they lead nowhere).
  const std::string& FinalPath() const { return mFinal; }
  const std::string& TempPath() const { return mTemp; }

private:
  bool Finish(bool asNew);
  // Links the finished temporary file to the target's own name; 0 or an errno.
  int LinkAsNew();

  std::string mTarget;
  int mResolveError = 0;  // why the target's links lead to no file (mFinal is then "")
  std::string mFinal;
  std::string mTemp;
  FILE* mFile = nullptr;
  bool mFailed = false;
};

// Saves data to path with SafeSave in one call.
bool SaveFile(const std::string& path, const void* data, size_t size);
// Saves data as a new file at path, complete before it takes the name, never in place of
// anything there: false with EEXIST when the name is taken. With modeOf, the new file has
// the read and write permissions of the file there (none world-writable).
bool SaveNewFile(const std::string& path, const void* data, size_t size, const std::string& modeOf = "");

// Reading a file whole, the one way every file is read. Only a regular file is read
// (symbolic links followed): a folder, a FIFO, a device or a socket is refused without
// being opened, so a read never blocks and never touches a device. A file larger than
// maxSize is refused before anything is read. A shared advisory lock is held while reading
// when one can be had at once (a writer holding the lock never makes a read wait). False on
// refusal or failure, with errno: ENOENT (missing), EISDIR (a folder), ENOTSUP (another
// kind of file), EFBIG (larger than maxSize), ENOMEM, or the error of open or read.
//
// resize(n) must make room for exactly n bytes (keeping the first ones) and return where
// they start, or null when it cannot; the bytes read are written there.
bool ReadFile(const std::string& path, size_t maxSize, const std::function<void*(size_t)>& resize);
// The same into a string or a byte vector, which is empty on failure.
bool ReadFile(const std::string& path, std::string& data, size_t maxSize);
bool ReadFile(const std::string& path, std::vector<unsigned char>& data, size_t maxSize);

}  // namespace platform
