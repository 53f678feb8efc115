// The application object's event side: the event hook every input event passes, modal runs
// (nested loops and stepped sessions) that keep input away from other windows, activation
// from the key window, hiding and the presentation options.
#include "platform/Application.h"

#include "platform/Event.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/WindowNative.h"

#include <algorithm>
#include <vector>

namespace platform {

struct Application::ModalSession
{
  Ref<Window> window;
  bool stepped = false;  // a session stepped by its caller, not a nested loop
  bool stopped = false;
  int code = kModalStop;
  int loopDepth = 0;  // RunLoop::NestedDepth() inside a nested-loop run
};

namespace {

Application::EventHook g_hook;
Window* g_eventWindow = nullptr;
std::vector<Application::ModalSession*> g_modal;
bool g_active = false;
bool g_activeCheckPosted = false;
unsigned g_presentation = 0;

bool IsInputEvent(const Event& e)
{
  return e.IsMouse() || e.IsGesture() || e.type == Event::Type::ScrollWheel || e.type == Event::Type::KeyDown ||
         e.type == Event::Type::KeyUp;
}

// A window may take input while a modal window runs when it is that window or one of its
// child windows, or when a desktop dialog shows its content: that dialog runs above the
// modal window.
bool TakesInputDuringModal(Window* w)
{
  Window* modal = Application::ModalWindow();
  if (!modal) return true;
  if (Window::Native* n = w && w->IsRealised() ? Window::Native::Of(w) : nullptr; n && n->embedded) return true;
  for (Window* p = w; p; p = p->ParentWindow())
    if (p == modal) return true;
  return false;
}

void CheckActive()
{
  g_activeCheckPosted = false;
  const bool active = Window::KeyWindow() != nullptr;
  if (active == g_active) return;
  g_active = active;
  if (ApplicationDelegate* d = Application::Delegate()) d->DidChangeActive(active);
}

void StopSession(Application::ModalSession* s, int code)
{
  if (s->stopped) return;
  s->stopped = true;
  s->code = code;
  if (s->stepped) return;
  // A pop-up's loop above the modal loop returns first; the modal loop is stopped after it.
  if (RunLoop::NestedDepth() == s->loopDepth)
    RunLoop::StopNested(code);
  else
    RunLoop::Post([s] {
      if (RunLoop::NestedDepth() >= s->loopDepth) RunLoop::StopNested(s->code);
    });
}

}  // namespace

void Application::SetEventHook(EventHook hook) { g_hook = std::move(hook); }

void Application::SendEvent(Window* window, const Event& event)
{
  Ref<Window> keep(window);
  if (IsInputEvent(event) && !TakesInputDuringModal(window)) return;
  Window* outer = g_eventWindow;
  g_eventWindow = window;
  const bool consumed = g_hook && g_hook(window, event);
  if (!consumed && window && !window->IsClosed()) window->SendEvent(event);
  g_eventWindow = outer;
}

Window* Application::CurrentEventWindow() { return g_eventWindow; }

int Application::RunModalForWindow(Window* window)
{
  if (!window || window->IsClosed()) return kModalAbort;
  ModalSession s;
  s.window = window;
  g_modal.push_back(&s);
  window->MakeKeyAndOrderFront();
  // The nested loop RunNested is about to start is one deeper than now.
  s.loopDepth = RunLoop::NestedDepth() + 1;
  if (!s.stopped) RunLoop::RunNested();
  g_modal.erase(std::find(g_modal.begin(), g_modal.end(), &s));
  return s.code;
}

void Application::StopModal(int code)
{
  if (!g_modal.empty()) StopSession(g_modal.back(), code);
}

void Application::AbortModal() { StopModal(kModalAbort); }

void Application::EndModalRuns(std::function<void()> then)
{
  // Every session is marked first, so that none of them is stopped twice or waited for;
  // the run loop then quits their loops and the desktop dialogs' and pop-ups' own.
  for (auto it = g_modal.rbegin(); it != g_modal.rend(); ++it)
    if (!(*it)->stopped)
    {
      (*it)->stopped = true;
      (*it)->code = kModalAbort;
    }
  RunLoop::EndAllNested(std::move(then));
}

Window* Application::ModalWindow()
{
  for (auto it = g_modal.rbegin(); it != g_modal.rend(); ++it)
    if (!(*it)->stopped) return (*it)->window.get();
  return nullptr;
}

Application::ModalSession* Application::BeginModalSession(Window* window)
{
  if (!window || window->IsClosed()) return nullptr;
  auto* s = new ModalSession;
  s->window = window;
  s->stepped = true;
  g_modal.push_back(s);
  window->MakeKeyAndOrderFront();
  return s;
}

int Application::RunModalSession(ModalSession* session)
{
  if (!session) return kModalAbort;
  if (!session->stopped) RunLoop::RunPending();
  return session->stopped ? session->code : kModalContinue;
}

void Application::EndModalSession(ModalSession* session)
{
  if (!session) return;
  auto it = std::find(g_modal.begin(), g_modal.end(), session);
  if (it != g_modal.end()) g_modal.erase(it);
  delete session;
}

bool Application::IsActive() { return g_active; }

void Application::NoteKeyWindowChanged()
{
  // Debounced: one window resigning just before another becomes key is no change.
  if (g_activeCheckPosted) return;
  g_activeCheckPosted = true;
  RunLoop::Post(CheckActive);
}

void Application::Hide()
{
  for (Window* w : Window::Windows())
    if (w->IsVisible()) w->Miniaturize();
}

unsigned Application::PresentationOptions() { return g_presentation; }

void Application::SetPresentationOptions(unsigned options) { g_presentation = options; }

}  // namespace platform
