// Files dragged onto a window view (the dropped-file list, WM_DROPFILES and the drop hooks)
// and out of one: a drag of existing files, or of a promised file that the application
// writes only when it is dropped, under a free name when one of that name exists.
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash-wnd.h"
#include "KIT/sash/sash.h"
#include "platform/Application.h"
#include "platform/Drag.h"
#include "platform/Files.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using platform::DragInfo;
using platform::Ref;
using platform::View;

namespace {

char* s_dragdropsrcfn = nullptr;
void (*s_dragdropsrccallback)(const char*) = nullptr;
SASH_DragReplaceQuestionProc g_replaceQuestion = nullptr;

constexpr int kKeepBoth = 0, kStop = 1, kReplace = 2;

// Without a question set, the message goes to standard error and the default answer,
// "Keep Both Files", is taken.
int AskReplace(const char* filename)
{
  if (g_replaceQuestion) return g_replaceQuestion(filename);
  char text[1200];
  snprintf(text, sizeof text,
           "An item named \"%s\" already exists in this location. Do you want to replace it with the one you're "
           "moving?",
           filename);
  platform::Application::PrintMessage(text, "Copy");
  return kKeepBoth;
}

POINT RoundedPoint(platform::Point p) { return {SASH_Round(p.x), SASH_Round(p.y)}; }

// The dropped-file list: a 16-byte header, then the paths, each ended by a NUL, and one
// more NUL.
void* MakeDropList(const std::vector<std::string>& paths, POINT at)
{
  size_t size = 16 + 1;
  for (const std::string& p : paths) size += p.size() + 1;
  char* block = static_cast<char*>(GlobalAlloc(0, (INT_PTR)size));
  if (!block) return nullptr;
  const int32_t head[3] = {16, at.x, at.y};
  memcpy(block, head, sizeof head);
  block[12] = 0;
  block[13] = 0;
  char* out = block + 16;
  for (const std::string& p : paths)
  {
    memcpy(out, p.c_str(), p.size() + 1);
    out += p.size() + 1;
  }
  *out = 0;
  return block;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Drop target

void* Sash_vQuavermill_hwnd::SashExtendedDragOp(const DragInfo& info, bool retGlob)
{
  if (!m_supports_ddrop || info.paths.empty()) return nullptr;
  void* block = MakeDropList(info.paths, RoundedPoint(ConvertPointFromView(info.location, nullptr)));
  if (!block || retGlob) return block;
  Ref<View> keep(this);
  OnSashMessage(WM_DROPFILES, (WPARAM)block, 0);
  GlobalFree(block);
  return this;
}

unsigned Sash_vQuavermill_hwnd::DraggingEntered(const DragInfo& info)
{
  if (!m_supports_ddrop) return platform::kDragOperationNone;
  if (!SASH_DDrop_onDragEnter) return platform::kDragOperationGeneric;
  if (void* list = SashExtendedDragOp(info, true))
  {
    const POINT at = RoundedPoint(info.screenLocation);
    SASH_DDrop_onDragEnter(list, at);
    GlobalFree(list);
  }
  return platform::kDragOperationGeneric;
}

unsigned Sash_vQuavermill_hwnd::DraggingUpdated(const DragInfo& info)
{
  if (!m_supports_ddrop) return platform::kDragOperationNone;
  if (SASH_DDrop_onDragOver) SASH_DDrop_onDragOver(RoundedPoint(info.screenLocation));
  return platform::kDragOperationGeneric;
}

void Sash_vQuavermill_hwnd::DraggingExited()
{
  if (m_supports_ddrop && SASH_DDrop_onDragLeave) SASH_DDrop_onDragLeave();
}

bool Sash_vQuavermill_hwnd::PerformDragOperation(const DragInfo& info)
{
  if (!m_supports_ddrop) return false;
  Ref<View> keep(this);
  if (SASH_DDrop_onDragLeave) SASH_DDrop_onDragLeave();
  platform::Window* w = GetWindow();
  HWND content = w && info.source && info.source->GetWindow() == w ? SASH_HandleOf(w->ContentView()) : nullptr;
  if (content) SetProp(content, "SASH_DisableWindowRepre", (void*)1);
  bool taken = false;
  View* under = w && w->ContentView() ? w->ContentView()->HitTest(info.location) : nullptr;
  for (View* v = under; v && v != this && !taken; v = v->Superview())
    if (auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v)) taken = lv->SashExtendedDragOp(info, false) != nullptr;
  if (!taken) taken = SashExtendedDragOp(info, false) != nullptr;
  if (content && IsWindow(content)) RemoveProp(content, "SASH_DisableWindowRepre");
  return taken;
}

// ---------------------------------------------------------------------------------------
// Drag source

namespace {

// A new folder for each drag's promised file, inside one of our own made on first use: the
// file keeps the name it was offered under, and a file dropped before (which its target
// may still be reading, or keep using where it lies) is never replaced.
std::string NewPromiseFolder()
{
  static std::string root;
  static unsigned drags = 0;
  if (root.empty())
  {
    char tmp[1024];
    GetTempPath(sizeof tmp, tmp);
    std::string pattern = std::string(tmp) + "qm-drag-XXXXXX";
    if (mkdtemp(pattern.data())) root = pattern;
  }
  if (root.empty()) return "";
  const std::string folder = root + "/" + std::to_string(++drags);
  return platform::CreateFolders(folder) ? folder : "";
}

bool StartDrag(HWND hwnd, const RECT* area, std::function<std::vector<std::string>()> files, platform::Image* icon)
{
  Sash_vQuavermill_hwnd* v = SASH_LayerViewOf(hwnd);
  platform::Window* w = v ? v->GetWindow() : nullptr;
  if (!w) return false;
  const platform::Point from =
    v->ConvertPointToView({area ? (double)area->left : 0, area ? (double)area->top : 0}, nullptr);
  return platform::StartFileDrag(w, from, icon, std::move(files));
}

}  // namespace

void SASH_FinishDragDrop()
{
  free(s_dragdropsrcfn);
  s_dragdropsrcfn = nullptr;
  s_dragdropsrccallback = nullptr;
}

void SASH_InitiateDragDrop(HWND hwnd, RECT* srcrect, const char* srcfn, void (*callback)(const char* dropfn))
{
  SASH_FinishDragDrop();
  if (!SASH_LayerViewOf(hwnd) || !srcfn) return;
  s_dragdropsrcfn = strdup(srcfn);
  s_dragdropsrccallback = callback;
  // The file is written once, when a target first asks for it.
  auto written = std::make_shared<std::vector<std::string>>();
  auto asked = std::make_shared<bool>(false);
  StartDrag(
    hwnd, srcrect,
    [written, asked] {
      if (!*asked)
      {
        *asked = true;
        const std::string folder = NewPromiseFolder();
        if (const char** names = folder.empty() ? nullptr : SASH_DoDragDrop(folder.c_str()))
          written->push_back(folder + "/" + names[0]);
      }
      return *written;
    },
    nullptr);
}

void SASH_InitiateDragDropOfFileList(HWND hwnd, RECT* srcrect, const char** srclist, int srccount, HICON icon)
{
  SASH_FinishDragDrop();
  if (!SASH_LayerViewOf(hwnd) || !srclist || srccount <= 0) return;
  std::vector<std::string> paths;
  for (int i = 0; i < srccount; i++)
    if (srclist[i]) paths.emplace_back(srclist[i]);
  StartDrag(
    hwnd, srcrect, [paths] { return paths; }, icon ? GetNSImageFromHICON(icon) : nullptr);
}

bool SASH_FindFreeDropName(const char* path, char* out, int outSize)
{
  if (!path || !out || outSize < 1) return false;
  const std::string p = path;
  const size_t slash = p.rfind('/');
  const size_t dot = p.rfind('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string ext = hasExt ? p.substr(dot) : "";
  std::string base = p.substr(0, p.size() - ext.size());
  // A base ending in a separator and up to three digits counts on from those digits.
  size_t digits = 0;
  while (digits < base.size() && digits < 4 && isdigit((unsigned char)base[base.size() - 1 - digits])) digits++;
  const size_t sepAt = base.size() - digits - 1;
  const bool numbered =
    digits <= 3 && base.size() > digits + 1 && (base[sepAt] == ' ' || base[sepAt] == '-' || base[sepAt] == '_');
  int k = 0;
  if (numbered)
  {
    if (digits) k = atoi(base.c_str() + base.size() - digits);
    base.resize(base.size() - digits);
  }
  else
    base += ' ';
  for (int n = k + 1; n <= 999; n++)
  {
    char candidate[4096];
    snprintf(candidate, sizeof candidate, "%s%03d%s", base.c_str(), n, ext.c_str());
    if (platform::PathExists(candidate)) continue;
    if ((int)strlen(candidate) >= outSize) return false;
    strcpy(out, candidate);
    return true;
  }
  return false;
}

const char** SASH_DoDragDrop(const char* destfolder)
{
  static const char* answer[2] = {nullptr, nullptr};
  static std::string name;
  if (!destfolder || !s_dragdropsrcfn || !s_dragdropsrccallback)
  {
    SASH_FinishDragDrop();
    return nullptr;
  }
  const char* slash = strrchr(s_dragdropsrcfn, '/');
  const std::string leaf = slash ? slash + 1 : s_dragdropsrcfn;
  std::string target = std::string(destfolder) + "/" + leaf;
  void (*writer)(const char*) = s_dragdropsrccallback;
  SASH_FinishDragDrop();
  if (leaf.empty() || leaf == "." || leaf == "..") return nullptr;  // names no file
  if (platform::PathExists(target))
  {
    const size_t cut = target.rfind('/');
    const int choice = AskReplace(target.c_str() + cut + 1);
    if (choice == kStop) return nullptr;
    if (choice == kKeepBoth)
    {
      char free[4096];
      if (!SASH_FindFreeDropName(target.c_str(), free, sizeof free)) return nullptr;
      target = free;
    }
  }
  writer(target.c_str());
  if (!platform::PathExists(target)) return nullptr;
  name = target.substr(target.rfind('/') + 1);
  answer[0] = name.c_str();
  return answer;
}

void SASH_Internal_SetDragReplaceQuestion(SASH_DragReplaceQuestionProc proc) { g_replaceQuestion = proc; }
