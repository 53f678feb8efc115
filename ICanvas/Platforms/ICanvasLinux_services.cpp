// The desktop as the editor sees it (ICanvasLinux.h): message boxes, the file, folder and
// colour choosers of the window layer's GTK dialogs, opening addresses and files, showing a
// file in the file manager, and the clipboard. Without a display the dialogs take the answers
// a test set through platform::testing; without a desktop session opening and showing answer
// false. Main thread only.
//
// Sections: message boxes; file and folder choosers; colour; desktop; clipboard.
#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ICanvas/Platforms/ICanvasLinux.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Shell.h"
#include "platform/TextClipboard.h"

namespace ideck::icanvas {

// ---- message boxes ----

namespace {
struct MsgBoxButtons
{
  std::vector<platform::AlertButton> buttons;  // left to right; the last is the default
  EMsgBoxResult cancel;  // Escape or closing the box
};

// The buttons of each box type, the default rightmost, and what dismissing it answers.
MsgBoxButtons ButtonsOf(EMsgBoxType type)
{
  switch (type)
  {
    case kMB_OK: return {{{"OK", kOK}}, kOK};
    case kMB_OKCANCEL: return {{{"Cancel", kCANCEL}, {"OK", kOK}}, kCANCEL};
    case kMB_YESNOCANCEL: return {{{"Cancel", kCANCEL}, {"No", kNO}, {"Yes", kYES}}, kCANCEL};
    case kMB_YESNO: return {{{"No", kNO}, {"Yes", kYES}}, kNO};
    case kMB_RETRYCANCEL: return {{{"Cancel", kCANCEL}, {"Retry", kRETRY}}, kCANCEL};
    default: return {{{"OK", kCANCEL}}, kCANCEL};  // the box's own single button
  }
}
}  // namespace

EMsgBoxResult ICanvasLinux::ShowMessageBox(const char* str, const char* caption, EMsgBoxType type)
{
  ReleaseMouseCapture();
  const MsgBoxButtons b = ButtonsOf(type);
  return (EMsgBoxResult)platform::RunAlert(caption ? caption : "", str ? str : "", b.buttons, b.cancel);
}

// ---- file and folder choosers ----

namespace {
// The extensions of a list joined by single blanks ("fxp fxb"); none for every file.
std::vector<std::string> SplitExtensions(const char* ext)
{
  std::vector<std::string> out;
  if (!ext) return out;
  const std::string s = ext;
  for (size_t start = 0; start <= s.size();)
  {
    const size_t end = std::min(s.find(' ', start), s.size());
    if (end > start) out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool HasOneOf(const std::string& path, const std::vector<std::string>& extensions)
{
  const size_t dot = path.rfind('.'), slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string e = path.substr(dot + 1);
  for (const std::string& x : extensions)
    if (strcasecmp(e.c_str(), x.c_str()) == 0) return true;
  return false;
}

// The folder of a chosen path, with its final slash.
std::string FolderWithSlash(const std::string& path)
{
  const std::string parent = platform::ParentFolder(path);
  return parent == "/" ? parent : parent + "/";
}
}  // namespace

void ICanvasLinux::PromptForFile(KIT_String& fileName, KIT_String& path, EFileAction action, const char* ext,
                                 const char* title)
{
  if (!WindowIsOpen())
  {
    fileName.Set("");
    return;
  }
  platform::FileRequest r;
  r.kind = action == kFileOpen ? platform::FileRequest::Kind::Open : platform::FileRequest::Kind::Save;
  r.title = title ? title : "";
  r.name = fileName.Get();
  r.folder = path.Get();
  fileName.Set("");
  const std::vector<std::string> extensions = SplitExtensions(ext);
  if (!extensions.empty()) r.filters.push_back({ext, extensions});
  // A saved file gets the first allowed type when the name carries none of them; the
  // chooser asks before it replaces the file so named.
  r.savedPath = [&extensions](const std::string& chosen, int) {
    return extensions.empty() || HasOneOf(chosen, extensions) ? chosen : chosen + "." + extensions[0];
  };
  r.asksReplace = action == kFileSave;
  const std::vector<std::string> chosen = platform::RunFileChooser(r, nullptr);
  if (chosen.empty() || chosen[0].empty()) return;
  const std::string& file = chosen[0];
  fileName.Set(file.c_str());
  path.Set(FolderWithSlash(file).c_str());
}

void ICanvasLinux::PromptForDirectory(KIT_String& dir)
{
  if (!*dir.Get()) dir.Set(platform::DesktopFolder().c_str());
  platform::FileRequest r;
  r.kind = platform::FileRequest::Kind::Folder;
  r.title = "Choose a Directory";
  r.folder = dir.Get();
  const std::vector<std::string> chosen = platform::RunFileChooser(r, nullptr);
  if (chosen.empty() || chosen[0].empty())
  {
    dir.Set("");
    return;
  }
  const std::string& folder = chosen[0];
  dir.Set(folder.back() == '/' ? folder.c_str() : (folder + "/").c_str());
}

// ---- colour ----

bool ICanvasLinux::PromptForColor(IColor& color, const char*)
{
  if (!WindowIsOpen()) return false;
  // The chooser's loop takes the release of the press that opened it.
  ReleaseMouseCapture();
  int rgb = color.R << 16 | color.G << 8 | color.B, alpha = color.A;
  if (!platform::RunColorChooser(&rgb, &alpha)) return false;
  color = IColor(alpha, rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255);
  return true;
}

// ---- desktop ----

bool ICanvasLinux::OpenURL(const char* url, const char*, const char*, const char*)
{
  // Nothing to open is a failure, not a success.
  if (!url || !*url) return false;
  const std::string s = url;
  if (s.find("http") != std::string::npos) return platform::Shell::OpenUri(s);
  return platform::Shell::OpenFile(s);
}

bool ICanvasLinux::RevealPathInExplorerOrFinder(KIT_String& path, bool select)
{
  const std::string p = path.Get();
  if (p.empty() || !(platform::FileExists(p) || platform::FolderExists(p))) return false;
  return select ? platform::Shell::RevealFile(p) : platform::Shell::OpenFile(p);
}

// ---- clipboard ----

bool ICanvasLinux::GetTextFromClipboard(KIT_String& str)
{
  std::string text;
  const bool ok = platform::GetClipboardText(&text);
  str.Set(ok ? text.c_str() : "");
  return ok;
}

bool ICanvasLinux::SetTextInClipboard(const char* str)
{
  platform::SetClipboardText(str ? str : "");
  return true;
}

bool ICanvasLinux::SetFilePathInClipboard(const char* path)
{
  if (!path || path[0] != '/') return false;
  platform::clipboard::Contents c;
  c.files.push_back(path);
  return platform::clipboard::Write(c);
}

}  // namespace ideck::icanvas
