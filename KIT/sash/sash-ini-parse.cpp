// The text of a settings file: the line parser, the written form, and the account of what
// a parse could not read. Called by the ini functions (sash-ini.cpp).
#include "KIT/sash/sash-ini-parse.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace sash_ini {

namespace {

void DeleteSection(Section* section) { delete section; }

// A file may hold many sections with a key or two each: their storage starts small.
const int kSectionGranularity = 64;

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
class Parser
{
public:
  explicit Parser(Sections* sections) : m_sections(sections) {}

  // One line as read (with its '\n' when it had one). False, with the line not read, once
  // too much text came before the first header.
  bool Line(char* line, size_t len)
  {
    ++m_lineNumber;
    if (m_sections->GetSize() == 0)
    {
      m_beforeHeader += len;
      if (m_beforeHeader > kMaxBeforeHeader) return false;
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
      Header(p);
      return true;
    }
    // Blank lines and comments give no value and are no damage; other such lines are.
    const bool comment = !*p || *p == ';' || *p == '#';
    char* eq = strchr(p, '=');
    if (!m_current || !eq)
    {
      if (!comment) MarkUnreadable();
      return true;
    }
    char* keyEnd = eq;
    while (keyEnd > p && IsTrailing(keyEnd[-1])) --keyEnd;
    if (keyEnd == p)
    {
      MarkUnreadable();
      return true;
    }
    *keyEnd = 0;
    char* value = strdup(eq + 1);
    if (!value) return true;
    const int before = m_current->GetSize();
    m_current->AddUnsorted(p, value);
    if (m_current->GetSize() == before) free(value);
    return true;
  }

  void Finish()
  {
    if (m_current) m_current->Resort();
    m_current = nullptr;
    m_sections->Resort();
  }

  int LineNumber() const { return m_lineNumber; }
  // Lines that held something but gave nothing (text the format cannot read, or binary
  // data).
  int Unreadable() const { return m_unreadable; }
  const std::vector<int>& Named() const { return m_named; }

private:
  // A line that starts with '['.
  void Header(char* p)
  {
    char* close = strchr(p + 1, ']');
    if (!close)
    {
      MarkUnreadable();  // not a header: ignored, the current section stays
      return;
    }
    *close = 0;
    if (m_current) m_current->Resort();
    const char* name = p + 1;
    m_current = name[0] ? OpenSection(name) : nullptr;
  }

  // The section a header names, emptied when it was met before; null when it cannot be made.
  Section* OpenSection(const char* name)
  {
    std::string folded = FoldCase(name);
    auto found = m_byName.find(folded);
    if (found != m_byName.end())
    {
      found->second->DeleteAll();
      return found->second;
    }
    Section* section = NewSection();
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

  // Counts the current line once as unreadable.
  void MarkUnreadable()
  {
    if (m_lastUnreadable == m_lineNumber) return;
    m_lastUnreadable = m_lineNumber;
    ++m_unreadable;
    if (m_named.size() < ReadDamage::kLinesNamed) m_named.push_back(m_lineNumber);
  }

  Sections* m_sections;
  std::unordered_map<std::string, Section*> m_byName;
  Section* m_current = nullptr;
  size_t m_beforeHeader = 0;
  int m_lineNumber = 0;
  int m_unreadable = 0;
  std::vector<int> m_named;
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
    char* nl = static_cast<char*>(memchr(p, '\n', (size_t)(end - p)));
    const size_t len = nl ? (size_t)(nl - p) + 1 : (size_t)(end - p);
    if (!parser.Line(p, len))
    {
      damage.firstUnread = parser.LineNumber();
      break;
    }
    p += len;
  }
  parser.Finish();
  damage.readTo = (size_t)(p - start);
  damage.lines = parser.Unreadable();
  damage.named = parser.Named();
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
