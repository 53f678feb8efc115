// Message boxes and common dialogs: button placement and answers, filter lists and
// extensions, the file choosers' results, and the colour and font conversions.
//
// Sections: message boxes - filter lists - file choosers - colour and font.
#include "KIT/sash/sash-msgbox.h"

#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <utility>

// ---------------------------------------------------------------------------------------
// Message boxes

namespace {

const char* ButtonTitle(int id)
{
  static const char* titles[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
  return id > 0 && id < 8 ? titles[id] : "";
}

// A button text with '&' access keys in the desktop's form, where '_' marks the key.
std::string DesktopButtonText(const char* text)
{
  std::string out;
  for (const char* c = text; *c; ++c)
  {
    if (*c == '_')
      out += "__";
    else if (*c != '&')
      out += *c;
    else if (c[1] == '&')
      out += *++c;
    else if (c[1])
      out += '_';
  }
  return out;
}

// The text a button of the box shows: the caller's label for it, else its stock title.
std::string ButtonText(int id, const SASH_MessageBoxLabel* labels, int count)
{
  for (int i = 0; labels && i < count; ++i)
    if (labels[i].id == id && labels[i].text) return DesktopButtonText(labels[i].text);
  return ButtonTitle(id);
}

}  // namespace

void SASH_MessageBoxSlots(int type, int slots[3])
{
  int b[3] = {IDOK, 0, 0};
  switch (type & 0xF)
  {
    case MB_OKCANCEL: b[0] = IDOK, b[1] = IDCANCEL; break;
    case MB_ABORTRETRYIGNORE: b[0] = IDABORT, b[1] = IDRETRY, b[2] = IDIGNORE; break;
    case MB_YESNOCANCEL: b[0] = IDYES, b[1] = IDNO, b[2] = IDCANCEL; break;
    case MB_YESNO: b[0] = IDYES, b[1] = IDNO; break;
    case MB_RETRYCANCEL: b[0] = IDRETRY, b[1] = IDCANCEL; break;
    default: break;
  }
  const bool three = b[2] != 0;
  if ((type & MB_DEFBUTTON3) && three)
    slots[0] = b[2], slots[1] = b[1], slots[2] = b[0];
  else if ((type & MB_DEFBUTTON2) && b[1])  // a one-button box keeps its only button
    slots[0] = b[1], slots[1] = b[0], slots[2] = b[2];
  else
    slots[0] = b[0], slots[1] = three ? b[2] : b[1], slots[2] = three ? b[1] : 0;
}

namespace {

int RunMessageBox(HWND owner, const char* text, const char* caption, int type, const SASH_MessageBoxLabel* labels,
                  int count, platform::AlertCloser* closer)
{
  int slots[3];
  SASH_MessageBoxSlots(type, slots);
  // Left to right: other, alternate, default.
  std::vector<platform::AlertButton> buttons;
  for (int slot : {slots[2], slots[1], slots[0]})
    if (slot) buttons.push_back({ButtonText(slot, labels, count), slot});
  int cancel = 0;
  for (int slot : slots)
    if (slot == IDCANCEL) cancel = IDCANCEL;
  if (buttons.size() == 1) cancel = buttons[0].answer;
  // Over the owner's window, where the owner has one.
  platform::View* v = SASH_ViewOrContentOf(owner);
  return platform::RunAlert(caption ? caption : "", text ? text : "", buttons, cancel, v ? v->GetWindow() : nullptr,
                            closer);
}

}  // namespace

int MessageBox(HWND owner, const char* text, const char* caption, int type)
{
  return RunMessageBox(owner, text, caption, type, nullptr, 0, nullptr);
}

int SASH_MessageBoxWithLabels(HWND owner, const char* text, const char* caption, int type,
                              const SASH_MessageBoxLabel* labels, int count)
{
  return RunMessageBox(owner, text, caption, type, labels, count, nullptr);
}

int SASH_MessageBoxClosable(HWND owner, const char* text, const char* caption, int type, platform::AlertCloser* closer)
{
  return RunMessageBox(owner, text, caption, type, nullptr, 0, closer);
}

// ---------------------------------------------------------------------------------------
// Filter lists

namespace {

struct FilterPair
{
  std::string description;
  std::string patterns;
};

std::vector<FilterPair> Pairs(const char* list)
{
  std::vector<FilterPair> out;
  if (!list) return out;
  while (*list)
  {
    FilterPair p;
    p.description = list;
    list += strlen(list) + 1;
    p.patterns = list;
    out.push_back(p);
    if (!*list) break;
    list += strlen(list) + 1;
  }
  return out;
}

// The extensions of one pattern list ("*.wav;*.aif"): the text after each '.', at most 31
// characters; "*" and empty ones are left out.
std::vector<std::string> PatternExtensions(const std::string& patterns)
{
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= patterns.size())
  {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    const std::string pat = patterns.substr(start, end - start);
    const size_t dot = pat.find('.');
    if (dot != std::string::npos)
    {
      const std::string ext = pat.substr(dot + 1, 31);
      if (!ext.empty() && ext != "*") out.push_back(ext);
    }
    start = end + 1;
  }
  return out;
}

bool SameNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The extension of a path's last component, without the dot ("" for none).
std::string ExtensionOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot + 1);
}

}  // namespace

std::vector<std::string> SASH_ExtensionsFromList(const char* filters, const char* preferred)
{
  std::vector<std::string> out;
  for (const FilterPair& p : Pairs(filters))
    for (const std::string& ext : PatternExtensions(p.patterns))
    {
      const bool first = preferred && strncasecmp(ext.c_str(), preferred, ext.size()) == 0 &&
                         (preferred[ext.size()] == 0 || preferred[ext.size()] == ';');
      if (first)
        out.insert(out.begin(), ext);
      else
        out.push_back(ext);
    }
  return out;
}

// ---------------------------------------------------------------------------------------
// File choosers

namespace {

// The application's child dialog that the next chooser shows under its own controls, set
// by BrowseFile_SetTemplate and used once.
struct Template
{
  const char* dialogId = nullptr;
  SASH_DlgProc proc = nullptr;
  SASH_DialogResourceIndex* head = nullptr;
};
Template g_template;

// The template's dialog for one chooser. It is made (WM_INITDIALOG) in a hidden window of
// its own before the chooser runs, and the chooser shows that window's content; it is
// destroyed (WM_DESTROY) once the chooser has been answered, so that its procedure can
// read its controls. The template is used up either way.
class TemplateAccessory
{
public:
  TemplateAccessory()
  {
    const Template t = std::exchange(g_template, {});
    if (!t.proc && !t.dialogId) return;
    if (HWND dlg =
          SASH_CreateDialog(t.head ? t.head : SASH_curmodule_dialogresource_head, t.dialogId, nullptr, t.proc, 0))
      if (platform::View* v = SASH_ViewOf(dlg))
      {
        // Shown by the chooser, as a child dialog is shown in its parent.
        v->SetHidden(false);
        m_window = v->GetWindow();
      }
  }
  ~TemplateAccessory()
  {
    if (m_window && !m_window->IsClosed()) DestroyWindow(SASH_HandleOf(m_window.get()));
  }
  TemplateAccessory(const TemplateAccessory&) = delete;
  TemplateAccessory& operator=(const TemplateAccessory&) = delete;
  platform::Window* Window() const { return m_window.get(); }

private:
  platform::Ref<platform::Window> m_window;
};

// The chooser's filters: one per pair except "*.*".
std::vector<platform::FileFilter> ChooserFilters(const std::vector<FilterPair>& pairs, std::vector<int>* pairOf)
{
  std::vector<platform::FileFilter> out;
  for (size_t i = 0; i < pairs.size(); i++)
  {
    if (pairs[i].patterns == "*.*") continue;
    out.push_back({pairs[i].description, PatternExtensions(pairs[i].patterns)});
    pairOf->push_back((int)i);
  }
  return out;
}

// The initial folder and name: the file split at its last '/', its extension hidden when
// a filter pattern names it; the given folder when the file names none.
void InitialPlace(const char* folder, const char* file, const std::vector<FilterPair>& pairs, platform::FileRequest* r)
{
  std::string f = file ? std::string(file).substr(0, 2047) : "";
  const size_t slash = f.rfind('/');
  if (slash != std::string::npos)
  {
    r->folder = slash == 0 ? "/" : f.substr(0, slash);
    f = f.substr(slash + 1);
  }
  const std::string ext = ExtensionOf(f);
  bool named = false;
  for (const FilterPair& p : pairs)
    for (const std::string& e : PatternExtensions(p.patterns)) named = named || (!ext.empty() && SameNoCase(e, ext));
  if (named) f.resize(f.size() - ext.size() - 1);
  r->name = f;
  if (r->folder.empty() && folder && *folder) r->folder = folder;
}

}  // namespace

void BrowseFile_SetTemplate(const char* dialogId, SASH_DlgProc proc, SASH_DialogResourceIndex* head)
{
  g_template = {dialogId, proc, head};
}

BOOL BrowseForSaveFile(const char* title, const char* folder, const char* file, const char* filters, char* out,
                       int size)
{
  const std::vector<FilterPair> pairs = Pairs(filters);
  const std::vector<std::string> exts = SASH_ExtensionsFromList(filters, nullptr);
  platform::FileRequest r;
  r.kind = platform::FileRequest::Kind::Save;
  r.title = title ? title : "";
  std::vector<int> pairOf;
  r.filters = ChooserFilters(pairs, &pairOf);
  InitialPlace(folder, file, pairs, &r);
  // The filter whose extensions hold the initial file's extension, else the first.
  const std::string initialExt = ExtensionOf(file ? file : "");
  for (size_t i = 0; i < r.filters.size() && !initialExt.empty(); i++)
    for (const std::string& e : r.filters[i].extensions)
      if (SameNoCase(e, initialExt) && r.selectedFilter == 0) r.selectedFilter = (int)i;
  // A name with none of the filters' extensions gets the selected filter's first one, else
  // the initial file's when that is only an extension, else the first one listed. The
  // chooser asks before it replaces the file so named.
  const std::vector<platform::FileFilter>& shown = r.filters;
  r.savedPath = [&shown, &exts, file](const std::string& chosen, int filter) {
    const std::string ext = ExtensionOf(chosen);
    if (std::any_of(exts.begin(), exts.end(), [&](const std::string& e) { return SameNoCase(e, ext); })) return chosen;
    if (filter >= 0 && filter < (int)shown.size() && !shown[(size_t)filter].extensions.empty())
      return chosen + "." + shown[(size_t)filter].extensions[0];
    if (file && file[0] == '.') return chosen + file;
    return exts.empty() ? chosen : chosen + "." + exts[0];
  };
  std::vector<std::string> paths;
  {
    TemplateAccessory accessory;
    r.accessory = accessory.Window();
    paths = platform::RunFileChooser(r, nullptr);
  }
  if (paths.empty() || paths[0].empty() || !out || size <= 0) return FALSE;
  lstrcpyn(out, paths[0].c_str(), size);
  return TRUE;
}

char* BrowseForFiles(const char* title, const char* folder, const char* file, bool multiple, const char* filters)
{
  const std::vector<FilterPair> pairs = Pairs(filters);
  platform::FileRequest r;
  r.kind = platform::FileRequest::Kind::Open;
  r.title = title ? title : "";
  r.multiple = multiple;
  std::vector<int> pairOf;
  r.filters = ChooserFilters(pairs, &pairOf);
  InitialPlace(folder, file, pairs, &r);
  std::vector<std::string> paths;
  {
    TemplateAccessory accessory;
    r.accessory = accessory.Window();
    paths = platform::RunFileChooser(r, nullptr);
  }
  if (paths.empty()) return nullptr;
  if (!multiple) paths.resize(1);
  std::string block;
  if (paths.size() > 1) block += '\0';
  for (const std::string& p : paths)
  {
    block += p.substr(0, 2047);
    block += '\0';
  }
  block += '\0';
  char* mem = static_cast<char*>(malloc(block.size()));
  if (mem) memcpy(mem, block.data(), block.size());
  return mem;
}

BOOL BrowseForDirectory(const char* title, const char* folder, char* out, int size)
{
  platform::FileRequest r;
  r.kind = platform::FileRequest::Kind::Folder;
  r.title = title ? title : "";
  if (folder) r.folder = folder;
  std::vector<std::string> paths;
  {
    TemplateAccessory accessory;
    r.accessory = accessory.Window();
    paths = platform::RunFileChooser(r, nullptr);
  }
  if (paths.empty() || !out || size <= 0) return FALSE;
  lstrcpyn(out, paths[0].c_str(), size);
  return TRUE;
}

// ---------------------------------------------------------------------------------------
// Colour and font

BOOL SASH_ChooseColor(HWND, int* color, int, int*)
{
  if (!color) return FALSE;
  int rgb = *color & 0xFFFFFF;
  if (!platform::RunColorChooser(&rgb)) return FALSE;
  *color = rgb;
  return TRUE;
}

BOOL SASH_ChooseFont(HWND, LOGFONT* lf)
{
  if (!lf) return FALSE;
  const int size = lf->lfHeight > 0 ? lf->lfHeight : lf->lfHeight < 0 ? -lf->lfHeight : lf->lfWidth;
  platform::FontChoice font;
  font.family = std::string(lf->lfFaceName, strnlen(lf->lfFaceName, sizeof lf->lfFaceName));
  font.size = size;
  font.bold = lf->lfWeight >= 700;
  font.italic = lf->lfItalic != 0;
  if (!platform::RunFontChooser(&font)) return FALSE;
  const LOGFONT before = *lf;
  const int chosen = (int)(font.size + 0.5);
  if (chosen != size)
  {
    lf->lfHeight = chosen;
    lf->lfWidth = 0;
  }
  memset(lf->lfFaceName, 0, sizeof lf->lfFaceName);
  lstrcpyn(lf->lfFaceName, font.family.c_str(), (int)sizeof lf->lfFaceName);
  lf->lfItalic = font.italic ? 1 : 0;
  lf->lfWeight = font.bold ? 700 : 400;
  return memcmp(&before, lf, sizeof before) != 0 ? TRUE : FALSE;
}
