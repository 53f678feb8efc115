// Shared pieces of the window tests: a window procedure that records every message it gets
// and lets a test answer or act on chosen ones, and helpers to make views and windows.
#pragma once

#include "KIT/sash/sash-wnd.h"
#include "platform/Display.h"
#include "platform/Window.h"

#include <functional>
#include <string>
#include <vector>

#include <ostream>

inline bool operator==(const RECT& a, const RECT& b)
{
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& o, const RECT& r)
{
  return o << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace sashtest {

struct Msg
{
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
};

// What the recording procedure saw, in order, and how it answers.
struct Recorder
{
  std::vector<Msg> log;
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> answer;  // null: DefWindowProc

  static Recorder*& Current()
  {
    static Recorder* r = nullptr;
    return r;
  }
  Recorder() { Current() = this; }
  ~Recorder() { Current() = nullptr; }

  std::vector<UINT> Messages(HWND h) const
  {
    std::vector<UINT> out;
    for (const Msg& m : log)
      if (m.hwnd == h) out.push_back(m.msg);
    return out;
  }
  int Count(HWND h, UINT msg) const
  {
    int n = 0;
    for (const Msg& m : log) n += m.hwnd == h && m.msg == msg;
    return n;
  }
};

inline LRESULT RecordingProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
  Recorder* r = Recorder::Current();
  if (r)
  {
    r->log.push_back({h, msg, w, l});
    if (r->answer) return r->answer(h, msg, w, l);
  }
  return DefWindowProc(h, msg, w, l);
}

// A window view made without a resource, with the recording procedure.
inline platform::Ref<Sash_vQuavermill_hwnd> MakeView(HWND parent, double x = 0, double y = 0, double w = 100,
                                                     double h = 50)
{
  auto v = Sash_vQuavermill_hwnd::InitChild(nullptr, parent, RecordingProc, 0);
  if (!parent || !platform::Window::IsLive(parent)) v->SetFrame({x, y, w, h});
  return v;
}

inline HWND H(const platform::View* v) { return SASH_HandleOf(v); }
inline HWND H(const platform::Ref<Sash_vQuavermill_hwnd>& v) { return SASH_HandleOf(v.get()); }

// A model top-level window (no display) at a screen frame, closed on scope exit.
struct TopLevel
{
  platform::Ref<platform::Window> window;
  platform::Ref<Sash_vQuavermill_hwnd> content;
  TopLevel(double x, double y, double w, double h, unsigned mask = 0)
  {
    window = new platform::Window({x, y, w, h}, mask);
    content = Sash_vQuavermill_hwnd::InitChild(nullptr, SASH_HandleOf(window.get()), RecordingProc, 0);
  }
  ~TopLevel() { window->Close(); }
  HWND Win() const { return SASH_HandleOf(window.get()); }
  HWND Content() const { return SASH_HandleOf(content.get()); }
};

// A dialog view with the recording procedure in a modeless window of its own at a screen
// frame, for windows the X server shows: Show() maps it and waits until it has been drawn.
// The window is destroyed on scope exit.
struct ShownDialog
{
  platform::Ref<Sash_vQuavermill_hwnd> dlg;
  HWND win = nullptr;
  platform::Window* window = nullptr;
  ShownDialog(int x, int y, int w, int h)
  {
    dlg = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, RecordingProc, 0);
    SetWindowPos(H(dlg), nullptr, x, y, w, h, 0);
    win = SASH_CreateModelessFrameForWindow(H(dlg), nullptr, 0);
    window = SASH_WindowOf(win);
  }
  ~ShownDialog() { DestroyWindow(win); }
  ShownDialog(const ShownDialog&) = delete;
  ShownDialog& operator=(const ShownDialog&) = delete;
  HWND Dlg() const { return H(dlg); }
  bool Show()
  {
    ShowWindow(Dlg(), SW_SHOW);
    return window && platform::RunUntil([this] { return window->PresentCount() > 0; }, 20000);
  }
  // The window's X id, for xdotool.
  std::string Xid() const { return std::to_string(window->NativeId()); }
};

}  // namespace sashtest
