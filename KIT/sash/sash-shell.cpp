// Focus, top-level window options, application presentation, stepped modal runs, desktop
// services and mouse routing by hit test. Sections: focus - window options - application -
// modal runs - shell - input.
#include "KIT/sash/sash-shell.h"

#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-misc.h"
#include "platform/Application.h"
#include "platform/Event.h"
#include "platform/Shell.h"

#include <cstring>
#include <strings.h>

using platform::Application;
using platform::Event;
using platform::Ref;
using platform::View;
using platform::Window;

namespace {

// The window a handle stands for: a window, or a view's window.
Window* WindowFor(HWND h)
{
  // The handle is tried as a window first and as a view second. A view that sits in no window
  // gives nullptr, as does a handle that is neither.
  if (Window* w = SASH_WindowOf(h)) return w;
  View* v = SASH_ViewOf(h);
  return v ? v->GetWindow() : nullptr;
}

// The cast turns both a missing window and a plain platform window into nullptr, so callers need
// just one check.
Sash_vQuavermill_modelesswindow* LayerWindowFor(HWND h)
{
  return dynamic_cast<Sash_vQuavermill_modelesswindow*>(WindowFor(h));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Focus

HWND GetFocus()
{
  Window* key = Window::KeyWindow();
  // A key window without a first responder answers nullptr here, while GetForegroundWindow falls
  // back to the window itself.
  return key && key->FirstResponder() ? SASH_HandleOf(key->FirstResponder()) : nullptr;
}

void SetFocus(HWND h)
{
  if (Window* w = SASH_WindowOf(h))
  {
    // Holds the window across the calls below, so it still exists for the second if the first
    // drops another reference.
    Ref<Window> keep(w);
    if (w->ContentView()) w->MakeFirstResponder(w->ContentView());
    if (w->IsVisible()) w->MakeKeyAndOrderFront();
    return;
  }
  View* v = SASH_ViewOf(h);
  Window* w = v ? v->GetWindow() : nullptr;
  if (!w) return;
  Ref<Window> keep(w);
  // The window comes forward before the view takes the focus. A hidden window stays hidden but
  // still takes the view as its first responder.
  if (w->IsVisible()) w->MakeKeyAndOrderFront();
  if (v->AcceptsFirstResponder()) w->MakeFirstResponder(v);
}

void SetForegroundWindow(HWND h) { SetFocus(h); }

HWND GetForegroundWindow()
{
  Window* key = Window::KeyWindow();
  if (!key) return nullptr;
  return key->FirstResponder() ? SASH_HandleOf(key->FirstResponder()) : SASH_HandleOf(key);
}

// ---------------------------------------------------------------------------------------
// Window options

int SASH_SetWindowLevel(HWND h, int level)
{
  Window* w = WindowFor(h);
  if (!w) return 0;
  // The previous level is returned so a caller can restore it; 0 is also the answer when there is
  // no window.
  const int old = w->Level();
  w->SetLevel(level);
  return old;
}

void SASH_SetWindowShadow(HWND, bool) {}

void SetTransparent(HWND) {}

void SetOpaque(HWND h, bool opaque)
{
  if (Sash_vQuavermill_hwnd* v = SASH_LayerViewOf(h)) v->SetOpaque(opaque);
}

void SASH_SetWindowRepre(HWND h, const char* file, bool edited)
{
  Sash_vQuavermill_modelesswindow* w = LayerWindowFor(h);
  if (!w) return;
  // With this property on the content view, both the stored file and the edited mark stay as they
  // were.
  if (w->ContentView() && GetProp(SASH_HandleOf(w->ContentView()), "SASH_DisableWindowRepre")) return;
  w->m_documentEdited = edited;
  w->m_representedFile = file ? file : "";
}

const char* SASH_Internal_GetWindowRepre(HWND h, bool* edited)
{
  Sash_vQuavermill_modelesswindow* w = LayerWindowFor(h);
  if (!w) return nullptr;
  if (edited) *edited = w->m_documentEdited;
  // The text belongs to the window: the pointer holds until the next SASH_SetWindowRepre or the
  // window's end. With no file set it is an empty string, not nullptr.
  return w->m_representedFile.c_str();
}

void SASH_SetNoMultiMonitorAutoSize(HWND h, bool disable)
{
  if (Sash_vQuavermill_modelesswindow* w = LayerWindowFor(h)) w->m_disableMonitorAutosize = disable;
}

int SASH_GetWindowWantRaiseAmt(HWND h)
{
  Sash_vQuavermill_modelesswindow* w = LayerWindowFor(h);
  return w ? w->m_wantraiseamt : 0;
}

void SASH_SetWindowWantRaiseAmt(HWND h, int amount)
{
  Sash_vQuavermill_modelesswindow* w = LayerWindowFor(h);
  if (!w || w->m_wantraiseamt == amount) return;
  // Only the difference is added, which keeps whatever level was set by other means: going from 1
  // to 3 on a window at level 4 gives 6.
  const int change = amount - w->m_wantraiseamt;
  w->m_wantraiseamt = amount;
  // While the application is inactive the amount is stored and the level is left alone.
  if (Application::IsActive()) w->SetLevel(w->Level() + change);
}

int SASH_GetDefaultButtonID(HWND view, bool onlyIfEnabled)
{
  View* v = SASH_ViewOf(view);
  auto* w = v ? dynamic_cast<Sash_vQuavermill_modelesswindow*>(v->GetWindow()) : nullptr;
  if (!w || !w->m_defaultButton) return 0;
  View* b = SASH_ViewOf(w->m_defaultButton);
  // The stored handle may no longer name a view, or may name one that now sits in another window;
  // either way there is no default button.
  if (!b || b->GetWindow() != w) return 0;
  const int id = (int)b->Tag();
  if (id != 0 && onlyIfEnabled && !b->IsEnabled()) return 0;
  return id;
}

void SASH_GetDesiredControlSize(HWND control, RECT* out)
{
  auto* c = dynamic_cast<SashControl*>(SASH_ViewOf(control));
  if (!c || !out) return;
  Ref<View> keep(c);
  // SizeToFit measures by resizing the control itself, so the frame is saved first and put back
  // before the answer is written.
  const platform::Rect saved = c->Frame();
  c->SizeToFit();
  const platform::Rect fitted = c->Frame();
  c->SetFrame(saved);
  *out = {0, 0, (int)(fitted.w + 0.5), (int)(fitted.h + 0.5)};
}

void SASH_Internal_SetDefaultButton(HWND window, HWND button)
{
  Sash_vQuavermill_modelesswindow* w = LayerWindowFor(window);
  if (!w) return;
  // The default button is drawn as such.
  if (auto* old = dynamic_cast<Sash_vQuavermill_button*>(SASH_ViewOf(w->m_defaultButton))) old->SetDefaultButton(false);
  // The old button loses its mark before the new one gets it, so passing the same button again
  // leaves it marked. A null button just clears the default.
  w->m_defaultButton = button;
  if (auto* b = dynamic_cast<Sash_vQuavermill_button*>(SASH_ViewOf(button))) b->SetDefaultButton(true);
}

// ---------------------------------------------------------------------------------------
// Application

void SASH_HideApp() { Application::Hide(); }

void SASH_SetAppAutoHideMenuAndDock(int mode)
{
  static int state = 0;  // 0 not yet used, 1 in use, -1 not supported
  static unsigned defaults = 0;
  if (state == 0)
  {
    state = SASH_GetOSXVersion() < 0x1060 ? -1 : 1;
    // Read once, before the first change, so that a mode of 0 or less can bring these options back
    // later.
    defaults = Application::PresentationOptions();
  }
  if (state < 0) return;
  Application::SetPresentationOptions(mode <= 0 ? defaults : mode == 1 ? 5u : 6u);
}

// ---------------------------------------------------------------------------------------
// Modal runs

void* SASH_ModalWindowStart(HWND h)
{
  Window* w = WindowFor(h);
  return w ? Application::BeginModalSession(w) : nullptr;
}

// True means the session goes on and should be stepped again. The result is written only when a
// session ends; a null token answers false and leaves it untouched.
bool SASH_ModalWindowRun(void* token, int* result)
{
  if (!token) return false;
  const int code = Application::RunModalSession(static_cast<Application::ModalSession*>(token));
  if (code == Application::kModalContinue) return true;
  if (result) *result = code;
  return false;
}

void SASH_ModalWindowEnd(void* token)
{
  if (!token) return;
  // The session is stepped once more to learn whether it still runs; it is stopped only in that
  // case, and ended in both.
  auto* s = static_cast<Application::ModalSession*>(token);
  // Stopping takes effect at once here: no step needs to be waited for.
  if (Application::RunModalSession(s) == Application::kModalContinue && Application::ModalWindow())
    Application::StopModal(Application::kModalStop);
  Application::EndModalSession(s);
}

// ---------------------------------------------------------------------------------------
// Shell

namespace {

bool IsWebAddress(const char* f) { return !strncasecmp(f, "http://", 7) || !strncasecmp(f, "https://", 8); }

bool EndsWithNoCase(const std::string& s, const char* tail)
{
  const size_t n = strlen(tail);
  // The length test comes first, so the pointer never starts before the text.
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// Shows the file in the file manager; without that service, opens its folder.
int RevealOrOpenFolder(std::string path)
{
  // The caller cut off the opening quote together with the prefix, so the closing one may still be
  // there.
  if (!path.empty() && path.back() == '"') path.pop_back();
  if (path.empty()) return 0;
  if (platform::Shell::RevealFile(path)) return 1;
  if (!KIT_remove_filepart(path.data())) return 0;
  // KIT_remove_filepart writes a zero into the buffer without changing the string's size, so
  // c_str() is passed to end at the cut: "/tmp/a.wav" opens "/tmp".
  return platform::Shell::OpenFile(path.c_str()) ? 1 : 0;
}

}  // namespace

// The window, verb, directory and show arguments have no effect. The answer is 1 on success and 0
// otherwise.
int ShellExecute(HWND, const char*, const char* file, const char* parameters, const char*, int)
{
  if (file && IsWebAddress(file)) return platform::Shell::OpenUri(file) ? 1 : 0;
  std::string f = file ? file : "", a = parameters ? parameters : "";
  // Dropping the file manager's name leaves the parameters as the thing to open.
  if (!strcasecmp(f.c_str(), "explorer.exe")) f.clear();
  // The plain-text editor stands in for the system's notepad.
  if (!strcasecmp(f.c_str(), "notepad.exe") || !strcasecmp(f.c_str(), "notepad")) f = "text-editor";
  if (!strcasecmp(a.c_str(), "explorer.exe")) a.clear();
  // With both left, the file names the program and the parameters name the document: "notepad.exe"
  // with "/tmp/a.txt" opens that file in "text-editor".
  if (!f.empty() && !a.empty()) return platform::Shell::OpenFileWithApplication(a, f) ? 1 : 0;
  const std::string t = !f.empty() ? f : a;
  if (t.empty()) return 0;
  if (t.size() >= 9 && !strncasecmp(t.c_str(), "/select,\"", 9)) return RevealOrOpenFolder(t.substr(9));
  if ((t.size() >= 5 && EndsWithNoCase(t, ".app")) || EndsWithNoCase(t, ".desktop"))
    return platform::Shell::LaunchApplication(t) ? 1 : 0;
  return platform::Shell::OpenFile(t) ? 1 : 0;
}

bool KIT_remove_filepart(char* path)
{
  if (!path) return false;
  char* cut = nullptr;
  // The last separator of either kind wins, so "/a/b" becomes "/a"; a path with none is emptied
  // and answers false.
  for (char* p = path; *p; p++)
    if (*p == '/' || *p == '\\') cut = p;
  if (!cut)
  {
    path[0] = 0;
    return false;
  }
  *cut = 0;
  return true;
}

// ---------------------------------------------------------------------------------------
// Input

namespace {

void Deliver(View* v, const Event& e)
{
  switch (e.type)
  {
    case Event::Type::MouseDown: v->MouseDown(e); break;
    case Event::Type::MouseUp: v->MouseUp(e); break;
    case Event::Type::MouseDragged: v->MouseDragged(e); break;
    case Event::Type::MouseMoved: v->MouseMoved(e); break;
    case Event::Type::RightMouseDown: v->RightMouseDown(e); break;
    case Event::Type::RightMouseUp: v->RightMouseUp(e); break;
    default: break;
  }
}

}  // namespace

bool SASH_HandleMouseEvent(Window* window, const Event* e)
{
  // While a window holds the mouse capture nothing is rerouted here, and the caller keeps the
  // event.
  if (!e || !e->IsMouse() || !Window::IsLive(window) || GetCapture()) return false;
  Ref<Window> keep(window);
  View* content = window->ContentView();
  View* hit = content ? content->HitTest(e->location) : nullptr;
  if (!hit) return false;
  const platform::Point s = window->ConvertBaseToScreen(e->location);
  const LPARAM where = SASH_MakePointParam(SASH_Round(s.x), SASH_Round(s.y));
  Ref<View> claimant;
  // The walk goes from the innermost view up to and including the content view, and each later
  // claim replaces the earlier one. If a child answers 2 and its parent 1, the child gets the
  // event; if both answer 2, the parent does.
  for (View* v = hit; v; v = v->Superview())
  {
    if (auto* t = dynamic_cast<SashMessageTarget*>(v))
    {
      const int answer = (int)t->OnSashMessage(WM_NCHITTEST, 0, where);
      if (answer != 0 && answer != 1) claimant = v;  // the outermost claimant wins
    }
    if (v == content) break;
  }
  if (!claimant) return false;
  Deliver(claimant.get(), *e);
  return true;
}

BOOL SASH_GetGestureInfo(LPARAM lParam, tagGESTUREINFO* out)
{
  if (!lParam || !out) return FALSE;
  // The parameter carries the record's address. The whole record is copied, so the caller's copy
  // doesn't depend on the sender's.
  memcpy(out, (const void*)lParam, sizeof *out);
  return TRUE;
}
