// The text of a settings file: the line parser, the written form, and the account of what
// a parse could not read. Called by the ini functions (sash-ini.cpp).
#include "KIT/sash/sash-ini-parse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace sash_ini {

namespace {

void DeleteSection(Section* section) { delete section; }

// A file may hold many sections with a key or two each: their storage starts small.
const int kSectionGranularity = 64;

// Case-insensitive names (as strcasecmp compares them) for the parser's lookups.
std::string FoldCase(const char* s)
{
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return out;
}

// Bytes no text line holds: control characters other than the tab (line ends are cut off
// before), and NUL.
bool HasControlBytes(const char* p, size_t len)
{
  for (size_t i = 0; i < len; ++i)
  {
    const unsigned char c = (unsigned char)p[i];
    if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
  }
  return false;
}

// Parses text line by line into sections. New sections and keys are appended unsorted and
// found again through hash maps, and everything is sorted once at the end, so that parsing
// takes time in proportion to the text. A section written twice is one section with the
// keys of both; a key written twice with one value is one key, with two values the later
// one counts and the line of the earlier is damage.
class Parser
{
public:
  explicit Parser(Sections* sections) : m_sections(sections) {}

  // One line as read: len bytes of text, then its line end (end bytes). False, with the
  // line not read, once too much text came before the first header.
  bool Line(char* line, size_t len, size_t end)
  {
    ++m_lineNumber;
    if (m_sections->GetSize() == 0)
    {
      m_beforeHeader += len + end;
      if (m_beforeHeader > kMaxBeforeHeader) return false;
    }
    const bool binary = HasControlBytes(line, len);
    while (len > 0 && IsBlank(line[len - 1])) --len;
    line[len] = 0;
    char* p = line;
    while (IsBlank(*p)) ++p;
    if (binary)
    {
      // Binary data gives nothing; keys under a header that cannot be read have no section.
      MarkUnreadable(m_lineNumber);
      if (*p == '[') m_current = nullptr;
      return true;
    }
    if (*p == '[')
    {
      Header(p);
      return true;
    }
    // Blank lines and comments give no value and are no damage; other such lines are.
    const bool comment = !*p || *p == ';' || *p == '#';
    char* eq = strchr(p, '=');
    if (!m_current || !eq)
    {
      if (!comment) MarkUnreadable(m_lineNumber);
      return true;
    }
    char* keyEnd = eq;
    while (keyEnd > p && IsBlank(keyEnd[-1])) --keyEnd;
    if (keyEnd == p)
    {
      MarkUnreadable(m_lineNumber);
      return true;
    }
    *keyEnd = 0;
    Key(p, eq + 1);
    return true;
  }

  void Finish()
  {
    for (int i = 0; i < m_sections->GetSize(); ++i)
      if (Section* section = m_sections->Enumerate(i)) section->Resort();
    m_current = nullptr;
    m_sections->Resort();
    std::sort(m_damaged.begin(), m_damaged.end());
  }

  int LineNumber() const { return m_lineNumber; }
  // The lines that held something but gave nothing (text the format cannot read, binary
  // data, a value that a later line of the same key replaced), in order.
  const std::vector<int>& Damaged() const { return m_damaged; }

private:
  // Where a key of a section sits in its unsorted storage, and the line it came from.
  struct KeyAt
  {
    int index;
    int line;
  };

  // A line that starts with '['.
  void Header(char* p)
  {
    char* close = strchr(p + 1, ']');
    if (!close)
    {
      MarkUnreadable(m_lineNumber);  // not a header: ignored, the current section stays
      return;
    }
    *close = 0;
    // Text after the header (other than a comment) is dropped: damage.
    const char* rest = close + 1;
    while (IsBlank(*rest)) ++rest;
    if (*rest && *rest != ';' && *rest != '#') MarkUnreadable(m_lineNumber);
    const char* name = p + 1;
    m_current = name[0] ? OpenSection(name) : nullptr;
  }

  // The section a header names, the one met before under that name when there is one;
  // null when it cannot be made.
  Section* OpenSection(const char* name)
  {
    m_currentName = FoldCase(name);
    m_currentName += '\n';  // no name holds a line end: the key maps' separator
    auto found = m_byName.find(m_currentName);
    if (found != m_byName.end()) return found->second;
    Section* section = NewSection();
    const int before = m_sections->GetSize();
    m_sections->AddUnsorted(name, section);
    if (m_sections->GetSize() == before)
    {
      delete section;
      return nullptr;
    }
    m_byName.emplace(m_currentName, section);
    return section;
  }

  // A key of the current section and its value.
  void Key(const char* key, const char* value)
  {
    const std::string id = m_currentName + FoldCase(key);
    auto found = m_keys.find(id);
    if (found != m_keys.end())
    {
      char** held = m_current->EnumeratePtr(found->second.index);
      if (!held || (*held && strcmp(*held, value) == 0)) return;
      char* copy = strdup(value);
      if (!copy) return;
      free(*held);
      *held = copy;
      MarkUnreadable(found->second.line);
      found->second.line = m_lineNumber;
      return;
    }
    char* copy = strdup(value);
    if (!copy) return;
    const int before = m_current->GetSize();
    m_current->AddUnsorted(key, copy);
    if (m_current->GetSize() == before)
    {
      free(copy);
      return;
    }
    m_keys.emplace(id, KeyAt{before, m_lineNumber});
  }

  // Counts a line once as unreadable.
  void MarkUnreadable(int line)
  {
    if (m_lastUnreadable == line) return;
    if (line == m_lineNumber) m_lastUnreadable = line;
    m_damaged.push_back(line);
  }

  Sections* m_sections;
  std::unordered_map<std::string, Section*> m_byName;
  std::unordered_map<std::string, KeyAt> m_keys;
  Section* m_current = nullptr;
  std::string m_currentName;  // folded, with its separator
  size_t m_beforeHeader = 0;
  int m_lineNumber = 0;
  std::vector<int> m_damaged;
  int m_lastUnreadable = 0;
};

// "line 3", "lines 3 and 7", "lines 1, 2, 3, 4, 5 and 9 more".
std::string LineList(const ReadDamage& d)
{
  if (d.lines == 1) return "line " + std::to_string(d.named[0]);
  std::string out = "lines ";
  const size_t shown = d.named.size();
  for (size_t i = 0; i < shown; ++i)
  {
    if (i > 0) out += (i + 1 == shown && (size_t)d.lines == shown) ? " and " : ", ";
    out += std::to_string(d.named[i]);
  }
  if ((size_t)d.lines > shown) out += " and " + std::to_string((size_t)d.lines - shown) + " more";
  return out;
}

const char kByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

Section* NewSection() { return new Section(false, Section::freecharptr, kSectionGranularity); }
Sections* NewSections() { return new Sections(false, DeleteSection); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string ReadDamage::Describe() const
{
  std::string out;
  if (lines > 0)
    out =
      std::to_string(lines) + (lines == 1 ? " line cannot" : " lines cannot") + " be read (" + LineList(*this) + ")";
  if (readTo < size)
  {
    if (!out.empty()) out += "; ";
    const size_t rest = size - readTo;
    out += "the rest of the file, " + std::to_string(rest) + (rest == 1 ? " byte" : " bytes") + " from line " +
           std::to_string(firstUnread) + " on, was not read: more than " + std::to_string(kMaxBeforeHeader >> 10) +
           " KiB come before its first section";
  }
  return out;
}

ReadDamage ParseText(Sections* sections, std::string& text)
{
  Parser parser(sections);
  ReadDamage damage;
  damage.size = text.size();
  char* const start = text.data();
  char* const end = start + text.size();
  char* p = start;
  if (text.compare(0, 3, kByteOrderMark) == 0) p += 3;
  while (p < end)
  {
    // A line ends at LF, CRLF or a CR alone (as older editors write), or at the text's end.
    char* stop = p;
    while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
    size_t ending = 0;
    if (stop < end) ending = (*stop == '\r' && stop + 1 < end && stop[1] == '\n') ? 2 : 1;
    const size_t len = (size_t)(stop - p);
    if (!parser.Line(p, len, ending))
    {
      damage.firstUnread = parser.LineNumber();
      break;
    }
    p = stop + ending;
  }
  parser.Finish();
  damage.readTo = (size_t)(p - start);
  const std::vector<int>& lines = parser.Damaged();
  damage.lines = (int)lines.size();
  damage.named.assign(lines.begin(), lines.begin() + (ptrdiff_t)std::min(lines.size(), ReadDamage::kLinesNamed));
  return damage;
}

std::string FormatSections(const Sections* sections)
{
  std::string out;
  for (int i = 0; i < sections->GetSize(); ++i)
  {
    const char* name = nullptr;
    Section* section = sections->Enumerate(i, &name);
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

}  // namespace sash_ini
