// Private-profile settings files: a cache of parsed files, validated against the disk on
// every call and written through with a safe save. The text itself is parsed and written in
// sash-ini-parse.cpp; a file read only in part is kept beside itself before it is replaced
// (sash-ini-damaged.cpp).
//
// Sections: limits and the unit's state · files and the cache · values and names ·
// reading · writing · the written form and the load count.
#include "KIT/sash/sash-ini.h"

#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KIT/KIT_AssocArray.h"
#include "KIT/KIT_Mutex.h"
#include "KIT/sash/sash-ini-damaged.h"
#include "KIT/sash/sash-ini-parse.h"
#include "KIT/sash/sash.h"
#include "platform/Files.h"

namespace {

using sash_ini::IsBlank;
typedef sash_ini::Section IniSection;
typedef sash_ini::Sections IniSections;
using sash_ini::NewSection;
using sash_ini::NewSections;

const int kMaxContexts = 32;
// A settings file is a few kilobytes. A larger file is neither read nor written, so that
// no part of it is lost, and a write that would make a file this large is refused.
const size_t kMaxFileSize = 4 << 20;
const char* const kMaxFileSizeText = "4 MB";
const long long kRacyWindowNs = 2000000000LL;

// What a stat tells about the file; all zero when it is missing.
struct FileStamp
{
  bool exists = false;
  long long mtimeNs = 0;
  long long ctimeNs = 0;
  long long size = 0;
  dev_t dev = 0;
  ino_t ino = 0;

  bool operator==(const FileStamp& o) const
  {
    return exists == o.exists && mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs && size == o.size && dev == o.dev &&
           ino == o.ino;
  }
};

long long ToNs(const struct timespec& ts) { return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec; }

FileStamp StampOf(const struct stat& st)
{
  FileStamp s;
  s.exists = true;
  s.mtimeNs = ToNs(st.st_mtim);
  s.ctimeNs = ToNs(st.st_ctim);
  s.size = (long long)st.st_size;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  return s;
}

FileStamp StatPath(const char* path)
{
  struct stat st;
  if (stat(path, &st) != 0) return FileStamp();
  return StampOf(st);
}

// A file changed so recently that a further change within the same time-stamp tick would
// not show in its stat: it must be read again on the next call.
bool IsRacy(const FileStamp& s)
{
  if (!s.exists) return false;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  long long newest = s.ctimeNs > s.mtimeNs ? s.ctimeNs : s.mtimeNs;
  return ToNs(now) - newest < kRacyWindowNs;
}

size_t HashText(const std::string& text) { return std::hash<std::string>()(text); }

struct IniFileContext
{
  unsigned long long accessStamp = 0;
  FileStamp stamp;
  bool racy = false;
  bool stale = false;  // the cache may differ from the disk: read again on the next call
  int refused = 0;  // errno of a file that exists but was not read: it is never written
  int reportedError = 0;  // the refusal last reported, and the file as it was then
  FileStamp reported;
  // The file's bytes as last read or written, by length and hash: a file that may have changed
  // unseen is read again, and parsed only when its bytes differ.
  bool textKnown = false;
  size_t textSize = 0;
  size_t textHash = 0;
  int held = 0;  // batches holding the file (SASH_IniBatch): not checked, written at their end
  bool pending = false;  // a change the holding batch has yet to write
  // What the last parse could not read, the bytes it read while it could not read them all,
  // and where those bytes are kept once a save is to replace them.
  sash_ini::ReadDamage damage;
  std::string damagedText;
  std::string keptAs;
  // Why the last save was refused when no such copy could be kept (errno), else 0.
  int copyError = 0;
  char* path = nullptr;
  IniSections* sections = nullptr;
};

// The unit's state. Made on first use and never destroyed, so that calls made while the
// process exits still find it.
struct IniState
{
  IniFileContext ctxs[kMaxContexts];
  unsigned long long accCnt = 0;
  unsigned long long loadCount = 0;
  unsigned long long writeCount = 0;
  KIT_Mutex mutex;
};

IniState& State()
{
  static IniState* state = new IniState();
  return *state;
}

// ---------------------------------------------------------------------------------------
// Files and the cache

// The ".ini" test of a file name's own extension (after its last '.' behind the last
// '/' or '\').
bool HasIniExtension(const char* name)
{
  const char* dot = strrchr(name, '.');
  if (!dot) return false;
  for (const char* p = dot; *p; ++p)
    if (*p == '/' || *p == '\\') return false;
  return strcasecmp(dot, ".ini") == 0;
}

std::string ResolvePath(const char* fileName)
{
  if (fileName && strchr(fileName, '/')) return fileName;
  std::string base;
  if (g_sash_defini)
    base = g_sash_defini;
  else
    base = platform::HomeFolder() + "/.libSash.ini";
  if (!fileName || !fileName[0]) return base;
  // Drop the base's extension: the first '.' met scanning back before any '/' or '\'.
  for (size_t i = base.size(); i > 0; --i)
  {
    char c = base[i - 1];
    if (c == '/' || c == '\\') break;
    if (c == '.')
    {
      base.resize(i - 1);
      break;
    }
  }
  base += "_";
  base += fileName;
  if (!HasIniExtension(fileName)) base += ".ini";
  return base;
}

// Says once per state of the file why it is not read, and that it stays as it is.
void ReportRefusal(IniFileContext& ctx)
{
  const FileStamp now = StatPath(ctx.path);
  if (ctx.refused == ctx.reportedError && now == ctx.reported) return;
  ctx.reportedError = ctx.refused;
  ctx.reported = now;
  std::string why;
  if (ctx.refused == EFBIG)
    why = std::string("it is larger than ") + kMaxFileSizeText;
  else if (ctx.refused == EISDIR)
    why = "it is a folder";
  else if (ctx.refused == ENOTSUP)
    why = "it is not a regular file";
  else
    why = strerror(ctx.refused);
  fprintf(stderr, "sash: settings file %s not read: %s. It is left untouched; defaults are used.\n", ctx.path,
          why.c_str());
}

void ForgetDamage(IniFileContext& ctx)
{
  ctx.damage = sash_ini::ReadDamage();
  ctx.damagedText.clear();
  ctx.keptAs.clear();
}

// Before a save replaces a file that was read only in part, its bytes as read are kept
// beside it. False, with errno, when they cannot be: the save must not go on.
bool KeepDamagedFile(IniFileContext& ctx)
{
  if (!ctx.damage.Any() || !ctx.keptAs.empty()) return true;
  ctx.keptAs = sash_ini::KeepDamagedCopy(ctx.path, ctx.damagedText);
  if (!ctx.keptAs.empty()) return true;
  const int error = errno;
  ctx.copyError = error;
  fprintf(stderr, "%s\n", sash_ini::CopyFailedNotice(ctx.path, error).c_str());
  errno = error;
  return false;
}

// Reads the file and parses it again, unless its bytes are those the cache was made from.
void Reload(IniFileContext& ctx)
{
  std::string text;
  const bool read = platform::ReadFile(ctx.path, text, kMaxFileSize);
  const int error = errno;
  if (read && ctx.textKnown && !ctx.stale && text.size() == ctx.textSize && HashText(text) == ctx.textHash)
  {
    ctx.stamp = StatPath(ctx.path);
    ctx.racy = IsRacy(ctx.stamp);
    return;
  }
  ctx.sections->DeleteAll();
  ++State().loadCount;
  ctx.stale = false;
  ctx.refused = 0;
  ctx.textKnown = false;
  ForgetDamage(ctx);
  if (!read)
  {
    // A missing file is an empty one; anything else that is there must not be replaced.
    if (error != ENOENT && error != ENOTDIR)
    {
      ctx.refused = error;
      ReportRefusal(ctx);
    }
    ctx.stamp = StatPath(ctx.path);
    ctx.racy = IsRacy(ctx.stamp);
    return;
  }
  ctx.textKnown = true;
  ctx.textSize = text.size();
  ctx.textHash = HashText(text);
  std::string original = text;  // the parse cuts the text into lines
  ctx.damage = sash_ini::ParseText(ctx.sections, text);
  if (ctx.damage.Any())
  {
    ctx.damagedText = std::move(original);
    fprintf(stderr, "%s\n", sash_ini::ReadNotice(ctx.path, ctx.damage).c_str());
  }
  ctx.stamp = StatPath(ctx.path);
  ctx.racy = IsRacy(ctx.stamp);
}

// The validated context of a file (under the mutex); null only when memory runs out.
IniFileContext* GetFileContext(const char* fileName)
{
  IniState& st = State();
  std::string path = ResolvePath(fileName);
  IniFileContext* ctx = nullptr;
  IniFileContext* oldest = nullptr;
  for (int i = 0; i < kMaxContexts; ++i)
  {
    IniFileContext& c = st.ctxs[i];
    if (!c.path || strcmp(c.path, path.c_str()) == 0)
    {
      ctx = &c;
      break;
    }
    // A file that a batch holds keeps its place.
    if (!c.held && (!oldest || c.accessStamp < oldest->accessStamp)) oldest = &c;
  }
  if (!ctx) ctx = oldest;
  if (!ctx) return nullptr;
  ctx->accessStamp = ++st.accCnt;
  if (!ctx->sections)
  {
    ctx->sections = NewSections();
    if (!ctx->sections) return nullptr;
  }
  if (ctx->path && strcmp(ctx->path, path.c_str()) == 0)
  {
    if (ctx->held) return ctx;
    if (!ctx->stale && !ctx->racy && StatPath(ctx->path) == ctx->stamp) return ctx;
  }
  else
  {
    char* copy = strdup(path.c_str());
    if (!copy) return nullptr;
    free(ctx->path);
    ctx->path = copy;
    ctx->textKnown = false;
    ctx->copyError = 0;
    ForgetDamage(*ctx);
  }
  Reload(*ctx);
  return ctx;
}

// Writes the context's sections to its file. On failure the file stays as it was and the
// context is read again on the next call, so the cache never claims what the disk lacks.
bool WriteBackFile(IniFileContext& ctx)
{
  if (!ctx.path) return false;
  if (ctx.held)
  {
    ctx.pending = true;
    return true;
  }
  ++State().writeCount;
  ctx.copyError = 0;
  std::string text = sash_ini::FormatSections(ctx.sections);
  platform::SafeSave save(ctx.path);
  bool ok = false;
  if (ctx.refused)
    errno = ctx.refused;
  else if (text.size() > kMaxFileSize)
    errno = EFBIG;
  else
    ok = KeepDamagedFile(ctx) && save.Open();
  if (ok)
  {
    flock(fileno(save.Stream()), LOCK_EX);
    ok = save.Write(text.data(), text.size()) && save.Commit();
  }
  if (!ok)
  {
    ctx.stale = true;
    ctx.textKnown = false;
    return false;
  }
  ctx.textKnown = true;
  ctx.textSize = text.size();
  ctx.textHash = HashText(text);
  ctx.stamp = StatPath(ctx.path);
  ctx.racy = IsRacy(ctx.stamp);
  // The file now holds all that was read of it: what was dropped is told once.
  if (!ctx.keptAs.empty()) sash_ini::QueueNotice(sash_ini::SavedNotice(ctx.path, ctx.damage, ctx.keptAs));
  ForgetDamage(ctx);
  return true;
}

// Hands on what the writes told, once the writer's lock (declared after it) is let go.
struct NoticesAfterUnlock
{
  NoticesAfterUnlock() = default;
  ~NoticesAfterUnlock() { sash_ini::DeliverNotices(); }
  NoticesAfterUnlock(const NoticesAfterUnlock&) = delete;
  NoticesAfterUnlock& operator=(const NoticesAfterUnlock&) = delete;
};

IniSection* FindSection(IniFileContext* ctx, const char* section)
{
  return ctx ? ctx->sections->Get(section) : nullptr;
}

// The stored value as a read gives it: surrounding blanks removed, then one pair of
// matching quotes. Returns the start; *len receives the length.
const char* TrimValue(const char* value, size_t* len)
{
  while (IsBlank(*value)) ++value;
  size_t n = strlen(value);
  while (n > 0 && IsBlank(value[n - 1])) --n;
  if (n >= 2 && (value[0] == '\'' || value[0] == '"') && value[n - 1] == value[0])
  {
    ++value;
    n -= 2;
  }
  *len = n;
  return value;
}

size_t CopyOut(char* buffer, int size, const char* text, size_t len)
{
  size_t n = len < (size_t)(size - 1) ? len : (size_t)(size - 1);
  memcpy(buffer, text, n);
  buffer[n] = 0;
  return n;
}

// Line breaks and the other control bytes (but the tab): a file read back would split or
// refuse the line.
bool HasControlBytes(const char* s)
{
  for (; *s; ++s)
    if (((unsigned char)*s < 0x20 && *s != '\t') || *s == 0x7F) return true;
  return false;
}

// Names and values that the file format can hold and give back unchanged in meaning.
bool SectionNameOk(const char* s) { return s && s[0] && !HasControlBytes(s) && !strchr(s, ']'); }
bool KeyNameOk(const char* s)
{
  if (!s || !s[0] || HasControlBytes(s) || strchr(s, '=')) return false;
  const char* p = s;
  while (IsBlank(*p)) ++p;
  return *p != '[';
}
bool ValueOk(const char* s) { return !HasControlBytes(s); }

int HexDigit(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buffer, int size,
                              const char* fileName)
{
  if (!buffer || size < 1) return 0;
  IniState& st = State();
  KIT_MutexLock lock(&st.mutex);
  IniFileContext* ctx = GetFileContext(fileName);

  if (section && key)
  {
    IniSection* sec = FindSection(ctx, section);
    char** value = sec ? sec->GetPtr(key) : nullptr;
    if (value && *value)
    {
      size_t len = 0;
      const char* text = TrimValue(*value, &len);
      return (DWORD)CopyOut(buffer, size, text, len);
    }
    const char* d = def ? def : "";
    return (DWORD)CopyOut(buffer, size, d, strlen(d));
  }

  // A list of names.
  if (size < 2)
  {
    buffer[0] = 0;
    return 0;
  }
  std::string names;
  if (!section)
  {
    if (ctx)
    {
      for (int i = 0; i < ctx->sections->GetSize(); ++i)
      {
        const char* name = nullptr;
        ctx->sections->Enumerate(i, &name);
        if (name && name[0]) names.append(name).push_back(0);
      }
    }
  }
  else if (IniSection* sec = FindSection(ctx, section))
  {
    for (int i = 0; i < sec->GetSize(); ++i)
    {
      const char* name = nullptr;
      sec->Enumerate(i, &name);
      if (name && name[0]) names.append(name).push_back(0);
    }
  }
  if (names.empty())
  {
    buffer[0] = buffer[1] = 0;
    return 0;
  }
  size_t n = names.size() - 1;
  if (n > (size_t)(size - 2)) n = (size_t)(size - 2);
  memcpy(buffer, names.data(), n);
  buffer[n] = 0;
  buffer[n + 1] = 0;
  return (DWORD)n;
}

int GetPrivateProfileInt(const char* section, const char* key, int def, const char* fileName)
{
  char buf[512];
  GetPrivateProfileString(section, key, "", buf, sizeof(buf), fileName);
  if (!buf[0]) return def;
  // atoi without its undefined overflow: clamp to the int range.
  long v = strtol(buf, nullptr, 10);
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  if (v == 0 && buf[0] != '0') return def;
  return (int)v;
}

DWORD GetPrivateProfileSection(const char* section, char* buffer, DWORD size, const char* fileName)
{
  if (!buffer || size == 0) return 0;
  if (size == 1)
  {
    buffer[0] = 0;
    return 0;
  }
  IniState& st = State();
  KIT_MutexLock lock(&st.mutex);
  IniFileContext* ctx = GetFileContext(fileName);
  IniSection* sec = section ? FindSection(ctx, section) : nullptr;
  if (!sec || sec->GetSize() == 0)
  {
    buffer[0] = buffer[1] = 0;
    return 0;
  }
  const size_t limit = (size_t)size - 2;  // bytes that text may fill
  size_t pos = 0;
  for (int i = 0; i < sec->GetSize(); ++i)
  {
    const char* key = nullptr;
    char* value = sec->Enumerate(i, &key);
    for (const char* p = key ? key : ""; *p && pos < limit; ++p) buffer[pos++] = *p;
    if (pos < limit) buffer[pos++] = '=';
    size_t len = 0;
    const char* text = TrimValue(value ? value : "", &len);
    for (size_t k = 0; k < len && pos < limit; ++k) buffer[pos++] = text[k];
    buffer[pos++] = 0;
    if (pos >= (size_t)size - 1)
    {
      buffer[size - 1] = 0;
      return size - 2;
    }
  }
  buffer[pos] = 0;
  return (DWORD)pos;
}

BOOL GetPrivateProfileStruct(const char* section, const char* key, void* dest, int count, const char* fileName)
{
  if (count < 0 || !section || !key) return FALSE;
  if (count > (INT_MAX - 18) / 2) return FALSE;
  if (count > 0 && !dest) return FALSE;
  std::vector<char> buf((size_t)count * 2 + 18);
  GetPrivateProfileString(section, key, "", buf.data(), count * 2 + 17, fileName);
  if (strlen(buf.data()) != (size_t)count * 2 + 2) return FALSE;
  unsigned char* out = static_cast<unsigned char*>(dest);
  unsigned char sum = 0;
  for (int i = 0; i <= count; ++i)
  {
    int hi = HexDigit(buf[2 * i]);
    int lo = HexDigit(buf[2 * i + 1]);
    if (hi < 0 || lo < 0) return FALSE;
    unsigned char byte = (unsigned char)(hi * 16 + lo);
    if (i == count) return byte == sum ? TRUE : FALSE;
    out[i] = byte;
    sum = (unsigned char)(sum + byte);
  }
  return FALSE;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName)
{
  if (!SectionNameOk(section)) return FALSE;
  if (key && !KeyNameOk(key)) return FALSE;
  if (key && value && !ValueOk(value)) return FALSE;
  IniState& st = State();
  NoticesAfterUnlock notices;
  KIT_MutexLock lock(&st.mutex);
  IniFileContext* ctx = GetFileContext(fileName);
  if (!ctx) return FALSE;

  if (key && value)
  {
    IniSection* sec = ctx->sections->Get(section);
    if (!sec)
    {
      sec = NewSection();
      if (ctx->sections->Insert(section, sec) < 0)
      {
        delete sec;
        return FALSE;
      }
    }
    char** old = sec->GetPtr(key);
    if (old && *old && strcmp(*old, value) == 0) return TRUE;
    char* copy = strdup(value);
    if (!copy) return FALSE;
    if (sec->Insert(key, copy) < 0)
    {
      free(copy);
      return FALSE;
    }
    return WriteBackFile(*ctx) ? TRUE : FALSE;
  }
  if (key)
  {
    IniSection* sec = ctx->sections->Get(section);
    if (!sec || !sec->Exists(key)) return TRUE;
    sec->Delete(key);
    return WriteBackFile(*ctx) ? TRUE : FALSE;
  }
  if (!ctx->sections->Exists(section)) return TRUE;
  ctx->sections->Delete(section);
  return WriteBackFile(*ctx) ? TRUE : FALSE;
}

BOOL WritePrivateProfileSection(const char* section, const char* entries, const char* fileName)
{
  if (!SectionNameOk(section)) return FALSE;
  IniState& st = State();
  NoticesAfterUnlock notices;
  KIT_MutexLock lock(&st.mutex);
  IniFileContext* ctx = GetFileContext(fileName);
  if (!ctx) return FALSE;
  const bool emptyList = !entries || !entries[0];
  IniSection* sec = ctx->sections->Get(section);
  if (!sec)
  {
    if (emptyList) return TRUE;
    sec = NewSection();
    if (ctx->sections->Insert(section, sec) < 0)
    {
      delete sec;
      return FALSE;
    }
  }
  else
  {
    sec->DeleteAll();
  }
  for (const char* e = entries; e && *e; e += strlen(e) + 1)
  {
    const char* eq = static_cast<const char*>(memchr(e, '=', strnlen(e, 8191)));
    if (!eq) continue;
    std::string keyText(e, (size_t)(eq - e));
    const char* value = eq + 1;
    if (HasControlBytes(keyText.c_str()) || !ValueOk(value)) continue;
    if (!keyText.empty() && !KeyNameOk(keyText.c_str())) continue;
    char* copy = strdup(value);
    if (!copy) continue;
    if (sec->Insert(keyText.c_str(), copy) < 0) free(copy);
  }
  return WriteBackFile(*ctx) ? TRUE : FALSE;
}

BOOL WritePrivateProfileStruct(const char* section, const char* key, const void* source, int count,
                               const char* fileName)
{
  if (!key || !source) return WritePrivateProfileString(section, key, nullptr, fileName);
  if (count < 0 || count > (INT_MAX - 3) / 2) return FALSE;
  static const char digits[] = "0123456789ABCDEF";
  const unsigned char* in = static_cast<const unsigned char*>(source);
  std::string text;
  text.reserve((size_t)count * 2 + 2);
  unsigned char sum = 0;
  for (int i = 0; i < count; ++i)
  {
    text += digits[in[i] >> 4];
    text += digits[in[i] & 15];
    sum = (unsigned char)(sum + in[i]);
  }
  text += digits[sum >> 4];
  text += digits[sum & 15];
  return WritePrivateProfileString(section, key, text.c_str(), fileName);
}

std::string SASH_Ini_Normalize(const void* data, size_t size)
{
  IniSections* sections = NewSections();
  std::string input(static_cast<const char*>(data), size);
  sash_ini::ParseText(sections, input);
  std::string text = sash_ini::FormatSections(sections);
  delete sections;
  return text;
}

std::string SASH_Ini_FailureReason(const char* fileName)
{
  IniState& st = State();
  KIT_MutexLock lock(&st.mutex);
  const std::string path = ResolvePath(fileName);
  for (const IniFileContext& ctx : st.ctxs)
    if (ctx.path && path == ctx.path && ctx.copyError) return sash_ini::CopyFailedReason(path, ctx.copyError);
  return "";
}

unsigned long long SASH_Ini_LoadCount()
{
  IniState& st = State();
  KIT_MutexLock lock(&st.mutex);
  return st.loadCount;
}

unsigned long long SASH_Ini_WriteCount()
{
  IniState& st = State();
  KIT_MutexLock lock(&st.mutex);
  return st.writeCount;
}

SASH_IniBatch::SASH_IniBatch(const char* fileName)
{
  IniState& st = State();
  st.mutex.Enter();
  IniFileContext* ctx = GetFileContext(fileName);
  if (ctx) ++ctx->held;
  mContext = ctx;
}

SASH_IniBatch::~SASH_IniBatch() { Commit(); }

bool SASH_IniBatch::Commit()
{
  if (mDone) return mResult;
  mDone = true;
  IniState& st = State();
  if (IniFileContext* ctx = static_cast<IniFileContext*>(mContext))
  {
    --ctx->held;
    if (!ctx->held && ctx->pending)
    {
      ctx->pending = false;
      mResult = WriteBackFile(*ctx);
    }
  }
  else
  {
    mResult = false;
  }
  const int error = errno;
  st.mutex.Leave();
  sash_ini::DeliverNotices();
  errno = error;
  return mResult;
}

int SASH_Ini_AddNoticeHandler(std::function<void(const std::string& text)> handler)
{
  return sash_ini::AddNoticeHandler(std::move(handler));
}

void SASH_Ini_RemoveNoticeHandler(int id) { sash_ini::RemoveNoticeHandler(id); }
