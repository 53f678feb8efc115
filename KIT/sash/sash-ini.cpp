// Private-profile settings files: a cache of parsed files, validated against the disk on
// every call and written through with a safe save.
//
// Sections: limits and the unit's state · parsing · files and the cache · values and
// names · reading · writing · the written form and the load count.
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
#include <unordered_map>
#include <vector>

#include "KIT/KIT_AssocArray.h"
#include "KIT/KIT_Mutex.h"
#include "KIT/sash/sash.h"
#include "platform/Files.h"

namespace {

typedef KIT_StringKeyedArray<char*> IniSection;
typedef KIT_StringKeyedArray<IniSection*> IniSections;

void deleteStringKeyedArray(IniSection* section) { delete section; }

// A file may hold many sections with a key or two each: their storage starts small.
const int kSectionGranularity = 64;

IniSection* NewSection() { return new IniSection(false, IniSection::freecharptr, kSectionGranularity); }
IniSections* NewSections() { return new IniSections(false, deleteStringKeyedArray); }

const int kMaxContexts = 32;
const size_t kMaxBeforeHeader = 0x40000;  // bytes read before the first section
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
// Parsing

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsTrailing(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Case-insensitive names (as strcasecmp compares them) for the parser's section lookup.
std::string FoldCase(const char* s)
{
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return out;
}

// Parses text line by line into sections. New sections are appended unsorted and found
// again through a hash map, and the sections are sorted once at the end, so that parsing
// takes time in proportion to the text.
class IniParser
{
public:
  explicit IniParser(IniSections* sections) : m_sections(sections) {}

  // One line as read (with its '\n' when it had one). False once parsing has ended.
  bool Line(char* line, size_t len)
  {
    if (m_done) return false;
    ++m_lineNumber;
    if (m_sections->GetSize() == 0)
    {
      m_beforeHeader += len;
      if (m_beforeHeader > kMaxBeforeHeader)
      {
        m_done = true;
        MarkUnreadable();
        return false;
      }
    }
    // The line is text: it ends at its first NUL.
    size_t n = strnlen(line, len);
    if (n < len) MarkUnreadable();  // binary data
    while (n > 0 && IsTrailing(line[n - 1])) --n;
    line[n] = 0;
    char* p = line;
    while (IsBlank(*p)) ++p;
    if (*p == '[')
    {
      char* close = strchr(p + 1, ']');
      if (!close) return MarkUnreadable();  // not a header: ignored, the current section stays
      *close = 0;
      if (m_current) m_current->Resort();
      const char* name = p + 1;
      if (!name[0])
      {
        m_current = nullptr;
        return true;
      }
      m_current = OpenSection(name);
      return true;
    }
    // Blank lines and comments give no value and are no damage; other such lines are.
    const bool comment = !*p || *p == ';' || *p == '#';
    char* eq = strchr(p, '=');
    if (!m_current || !eq) return comment ? true : MarkUnreadable();
    char* keyEnd = eq;
    while (keyEnd > p && IsTrailing(keyEnd[-1])) --keyEnd;
    if (keyEnd == p) return MarkUnreadable();
    *keyEnd = 0;
    char* value = strdup(eq + 1);
    if (!value) return true;
    const int before = m_current->GetSize();
    m_current->AddUnsorted(p, value);
    if (m_current->GetSize() == before) free(value);
    return true;
  }

  // Lines that held something but gave nothing (text the format cannot read, or binary
  // data), and the number of the first.
  int UnreadableLines() const { return m_unreadable; }
  int FirstUnreadable() const { return m_firstUnreadable; }

  void Finish()
  {
    if (m_current) m_current->Resort();
    m_current = nullptr;
    m_sections->Resort();
  }

private:
  // The section a header names, emptied when it was met before; null when it cannot be made.
  IniSection* OpenSection(const char* name)
  {
    std::string folded = FoldCase(name);
    auto found = m_byName.find(folded);
    if (found != m_byName.end())
    {
      found->second->DeleteAll();
      return found->second;
    }
    IniSection* section = NewSection();
    const int before = m_sections->GetSize();
    m_sections->AddUnsorted(name, section);
    if (m_sections->GetSize() == before)
    {
      delete section;
      return nullptr;
    }
    m_byName.emplace(std::move(folded), section);
    return section;
  }

  // Counts the current line once as unreadable; true, to go on parsing.
  bool MarkUnreadable()
  {
    if (m_lastUnreadable == m_lineNumber) return true;
    m_lastUnreadable = m_lineNumber;
    if (m_unreadable++ == 0) m_firstUnreadable = m_lineNumber;
    return true;
  }

  IniSections* m_sections;
  std::unordered_map<std::string, IniSection*> m_byName;
  IniSection* m_current = nullptr;
  size_t m_beforeHeader = 0;
  bool m_done = false;
  int m_lineNumber = 0;
  int m_unreadable = 0;
  int m_firstUnreadable = 0;
  int m_lastUnreadable = 0;
};

// Lines of a file that held something but gave nothing, and the number of the first.
struct Damage
{
  int lines = 0;
  int first = 0;
};

// Parses text in place (the parser cuts each line where it ends); a line ends at '\n' or
// at the end of the text, so no line is ever cut short.
Damage ParseText(IniSections* sections, std::string& text)
{
  IniParser parser(sections);
  char* p = text.data();
  char* const end = p + text.size();
  while (p < end)
  {
    char* nl = static_cast<char*>(memchr(p, '\n', (size_t)(end - p)));
    const size_t len = nl ? (size_t)(nl - p) + 1 : (size_t)(end - p);
    if (!parser.Line(p, len)) break;
    p += len;
  }
  parser.Finish();
  return Damage{parser.UnreadableLines(), parser.FirstUnreadable()};
}

// The text a file with these sections holds.
std::string FormatSections(const IniSections* sections)
{
  std::string out;
  for (int i = 0; i < sections->GetSize(); ++i)
  {
    const char* name = nullptr;
    IniSection* section = sections->Enumerate(i, &name);
    out += '[';
    out += name;
    out += "]\n";
    if (section)
    {
      for (int k = 0; k < section->GetSize(); ++k)
      {
        const char* key = nullptr;
        char* value = section->Enumerate(k, &key);
        if (!key || !key[0]) continue;
        out += key;
        out += '=';
        if (value) out += value;
        out += '\n';
      }
    }
    out += '\n';
  }
  return out;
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
  const Damage damage = ParseText(ctx.sections, text);
  if (damage.lines > 0)
    fprintf(stderr,
            "sash: settings file %s is damaged: %d line%s cannot be read (the first is line %d). What can be "
            "read is used; the rest is dropped when the file is next saved.\n",
            ctx.path, damage.lines, damage.lines == 1 ? "" : "s", damage.first);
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
  std::string text = FormatSections(ctx.sections);
  platform::SafeSave save(ctx.path);
  bool ok = false;
  if (ctx.refused)
    errno = ctx.refused;
  else if (text.size() > kMaxFileSize)
    errno = EFBIG;
  else
    ok = save.Open();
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
  return true;
}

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

bool HasLineBreak(const char* s) { return strpbrk(s, "\r\n") != nullptr; }

// Names and values that the file format can hold and give back unchanged in meaning.
bool SectionNameOk(const char* s) { return s && s[0] && !HasLineBreak(s) && !strchr(s, ']'); }
bool KeyNameOk(const char* s)
{
  if (!s || !s[0] || HasLineBreak(s) || strchr(s, '=')) return false;
  const char* p = s;
  while (IsBlank(*p)) ++p;
  return *p != '[';
}
bool ValueOk(const char* s) { return !HasLineBreak(s); }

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
    if (HasLineBreak(keyText.c_str()) || !ValueOk(value)) continue;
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
  ParseText(sections, input);
  std::string text = FormatSections(sections);
  delete sections;
  return text;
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
  errno = error;
  return mResult;
}
