// The clipboard calls over platform::clipboard, and the dropped-file list readers. One
// clipboard for the process: the registered formats, the formats found at the last open,
// the writes queued since then, and the blocks handed out since the last close.
#include "KIT/sash/sash-clip.h"
#include "KIT/sash/sash.h"
#include "platform/Clipboard.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace clip = platform::clipboard;

namespace {

// Format id = index + 1; format 2 (file lists) has no single type name.
std::vector<std::string> m_clip_fmts;
// Ids found by the last OpenClipboard, without duplicates, in the order EnumClipboardFormats walks
// them.
std::vector<UINT> m_clip_curfmts;

struct PendingEntry
{
  UINT format;
  void* block;  // owned
};
std::vector<PendingEntry> m_clipsPending;
// Blocks given out by GetClipboardData; they belong to this list, and CloseClipboard frees them.
std::vector<void*> m_clip_recs;

void MakeFormats()
{
  if (!m_clip_fmts.empty()) return;
  m_clip_fmts.emplace_back(clip::kTextType);
  // Holds the place of id 2, so the first name registered gets id 3. NameOf and the name searches
  // skip the empty name.
  m_clip_fmts.emplace_back();
}

void DiscardPending()
{
  for (PendingEntry& e : m_clipsPending) GlobalFree(e.block);
  m_clipsPending.clear();
}

// The type name of a registered, named format; null otherwise.
const std::string* NameOf(UINT format)
{
  if (format == 0 || format > m_clip_fmts.size() || m_clip_fmts[format - 1].empty()) return nullptr;
  return &m_clip_fmts[format - 1];
}

// The paths of a dropped-file list block, bounded by the block: none when it is too
// short, its list starts outside it or it holds wide characters.
std::vector<std::string> PathsOf(const char* p, size_t size)
{
  std::vector<std::string> out;
  if (!p || size <= sizeof(DROPFILES)) return out;
  DROPFILES head;
  memcpy(&head, p, sizeof head);
  if (head.fWide || head.pFiles < sizeof head || head.pFiles >= size) return out;
  // An empty string or the block's end stops the walk. "/a", NUL, "/bc", NUL, NUL gives two paths:
  // at moves on by 3, then by 4, and lands on the closing NUL.
  for (size_t at = head.pFiles; at < size && p[at];)
  {
    // A last path without a NUL is cut at the block's end.
    const size_t len = strnlen(p + at, size - at);
    out.emplace_back(p + at, len);
    at += len + 1;
  }
  return out;
}

void* NewBlock(const void* data, size_t size)
{
  void* b = GlobalAlloc(0, (INT_PTR)size);
  if (b && size) memcpy(b, data, size);
  return b;
}

void* Recorded(void* block)
{
  if (block) m_clip_recs.push_back(block);
  return block;
}

void* FileListBlock()
{
  const std::vector<std::string> paths = clip::FilePaths();
  if (paths.empty()) return nullptr;
  std::vector<char> bytes(sizeof(DROPFILES), 0);
  const DROPFILES head = {(DWORD)sizeof(DROPFILES), {0, 0}, 0, 0, 0};
  memcpy(bytes.data(), &head, sizeof head);
  for (const std::string& p : paths) bytes.insert(bytes.end(), p.c_str(), p.c_str() + p.size() + 1);
  // Each path brought its own NUL; this extra one is the empty string that ends the list.
  bytes.push_back(0);
  return NewBlock(bytes.data(), bytes.size());
}

// Adds one queued entry to what CloseClipboard publishes.
void Publish(const PendingEntry& e, clip::Contents& c)
{
  const char* p = static_cast<const char*>(GlobalLock(e.block));
  if (!p) return;
  const size_t size = GlobalSize(e.block);
  if (e.format == CF_TEXT)
  {
    c.hasText = true;
    c.text.assign(p, strnlen(p, size));
  }
  else if (e.format == CF_HDROP)
  {
    for (std::string& path : PathsOf(p, size))
      if (!path.empty() && path[0] == '/') c.files.push_back(std::move(path));  // only paths that make a file URL
  }
  else if (const std::string* name = NameOf(e.format))
  {
    // One entry per type name: a later block of the same format replaces the earlier one.
    auto same = std::find_if(c.data.begin(), c.data.end(), [&](auto& d) { return d.first == *name; });
    std::vector<uint8_t> bytes(p, p + size);
    if (same != c.data.end())
      same->second = std::move(bytes);
    else
      c.data.emplace_back(*name, std::move(bytes));
  }
  GlobalUnlock(e.block);
}

}  // namespace

bool OpenClipboard(HWND)
{
  // Writes queued but not yet published by CloseClipboard are dropped here.
  DiscardPending();
  MakeFormats();
  m_clip_curfmts.clear();
  // File lists are detected by URLs, since format 2 has no name that the search below could match.
  if (!clip::Urls().empty()) m_clip_curfmts.push_back(CF_HDROP);
  for (const std::string& type : clip::Types())
    for (UINT i = 0; i < m_clip_fmts.size(); i++)
      if (!m_clip_fmts[i].empty() && m_clip_fmts[i] == type)
      {
        // EnumClipboardFormats finds its place by value, so a repeated id would trap a caller in a
        // loop: with 3, 4, 3 the format after 3 is 4 each time.
        if (std::find(m_clip_curfmts.begin(), m_clip_curfmts.end(), i + 1) == m_clip_curfmts.end())
          m_clip_curfmts.push_back(i + 1);
        break;
      }
  return true;
}

// Drops the queued writes only; the platform's clipboard keeps its content until CloseClipboard
// writes.
void EmptyClipboard() { DiscardPending(); }

// Takes ownership of block, which DiscardPending frees later, so the caller must not free it.
// Nothing is published before CloseClipboard.
void SetClipboardData(UINT format, void* block) { m_clipsPending.push_back({format, block}); }

void CloseClipboard()
{
  // Done before the early return, so that a session that only read also frees its blocks. Pointers
  // from GetClipboardData end here.
  while (!m_clip_recs.empty())
  {
    GlobalFree(m_clip_recs.back());
    m_clip_recs.pop_back();
  }
  if (m_clipsPending.empty()) return;
  bool anyFiles = false, anyName = false;
  for (const PendingEntry& e : m_clipsPending)
  {
    if (e.format == CF_HDROP)
      anyFiles = true;
    else if (NameOf(e.format))
      anyName = true;
  }
  // Text counts as named, being format 1. When no queued format is known, nothing is written and
  // the clipboard keeps its content. Otherwise all entries go out in a single write.
  if (anyFiles || anyName)
  {
    clip::Contents c;
    for (const PendingEntry& e : m_clipsPending) Publish(e, c);
    clip::Write(c);
  }
  DiscardPending();
}

// Reads the platform's clipboard, not the queue, so a block just passed to SetClipboardData is not
// seen here. The result is valid until CloseClipboard; the caller must not free it.
void* GetClipboardData(UINT format)
{
  MakeFormats();
  if (format == CF_HDROP) return Recorded(FileListBlock());
  if (format == CF_TEXT)
  {
    std::string text;
    if (!clip::GetText(text)) return nullptr;
    // Cuts the text at its first NUL and counts the terminator, so empty text gives a block of one
    // byte.
    return Recorded(NewBlock(text.c_str(), strlen(text.c_str()) + 1));
  }
  const std::string* name = format >= 3 ? NameOf(format) : nullptr;
  std::vector<uint8_t> data;
  if (!name || !clip::GetData(*name, data)) return nullptr;
  return Recorded(NewBlock(data.data(), data.size()));
}

// Start with 0, then pass the last result; 0 marks the end. With 2, 1 listed the answers are 2, 1,
// 0. An id not in the list also gives 0.
UINT EnumClipboardFormats(UINT format)
{
  if (format == 0) return m_clip_curfmts.empty() ? 0 : m_clip_curfmts[0];
  auto it = std::find(m_clip_curfmts.begin(), m_clip_curfmts.end(), format);
  return it == m_clip_curfmts.end() || it + 1 == m_clip_curfmts.end() ? 0 : *(it + 1);
}

UINT RegisterClipboardFormat(const char* name)
{
  MakeFormats();
  if (!name || !*name) return 0;
  if (strcmp(name, "SASH__CF_TEXT") == 0) return CF_TEXT;
  for (UINT i = 0; i < m_clip_fmts.size(); i++)
    if (!m_clip_fmts[i].empty() && m_clip_fmts[i] == name) return i + 1;
  // Names are never removed, so an id stays valid for the life of the process.
  m_clip_fmts.emplace_back(name);
  return (UINT)m_clip_fmts.size();
}

// ---------------------------------------------------------------------------------------
// Dropped-file lists

UINT DragQueryFile(void* drop, UINT index, char* buffer, UINT size)
{
  if (!drop) return 0;
  const char* p = static_cast<const char*>(GlobalLock(drop));
  const std::vector<std::string> paths = PathsOf(p, p ? GlobalSize(drop) : 0);
  // The paths are copies, so the block can be unlocked before they are used.
  GlobalUnlock(drop);
  if (index == 0xFFFFFFFFu) return (UINT)paths.size();
  if (index >= paths.size()) return 0;
  const std::string& path = paths[index];
  // The length leaves out the NUL, so a caller needs a buffer one byte larger.
  if (!buffer) return (UINT)path.size();
  if (size == 0) return 0;
  // Leaves room for the NUL: "/a/bcd" with size 5 copies "/a/b" and returns 4.
  const UINT n = std::min<UINT>((UINT)path.size(), size - 1);
  memcpy(buffer, path.data(), n);
  buffer[n] = 0;
  return n;
}

BOOL DragQueryPoint(void* drop, POINT* pt)
{
  const char* p = drop ? static_cast<const char*>(GlobalLock(drop)) : nullptr;
  if (!p) return FALSE;
  DROPFILES head = {};
  // A block too short for the header leaves head zeroed, which gives the point 0, 0 and a true
  // result.
  if (GlobalSize(drop) >= sizeof head) memcpy(&head, p, sizeof head);
  GlobalUnlock(drop);
  if (pt) *pt = head.pt;
  return head.fNC == 0;
}

void DragFinish(void*) {}
