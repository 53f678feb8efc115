// A dialog of standard controls in a model top-level window (no display): controls are
// added to the dialog view with it as their target, the recording procedure logs what
// the dialog hears, and the user's input is sent through the window as real events.
#pragma once

#include "KIT/sash/sash-ctrl.h"
#include "platform/Event.h"
#include "wnd_fixture.h"

#include <string>

namespace sashtest {

struct CtrlDialog
{
  Recorder rec;
  TopLevel top{0, 0, 400, 300};
  CtrlDialog() { ShowWindow(Dlg(), SW_SHOWNA); }

  HWND Dlg() const { return top.Content(); }

  // Adds a control with an id to the dialog, aimed at it.
  template <class T>
  T* Add(T* control, int id, int action = 1)
  {
    platform::Ref<platform::View> keep(control);  // the parent holds it from here on
    control->SetTag(id);
    control->SetSashTarget(top.content.get(), action);
    top.content->AddSubview(control);
    return control;
  }

  // The WM_COMMAND (id, code) pairs the dialog received, in order.
  std::vector<std::pair<int, int>> Commands() const
  {
    std::vector<std::pair<int, int>> out;
    for (const Msg& m : rec.log)
      if (m.hwnd == Dlg() && m.msg == WM_COMMAND) out.push_back({(int)(m.w & 0xFFFF), (int)(m.w >> 16)});
    return out;
  }
  int CountOf(UINT msg) const { return rec.Count(Dlg(), msg); }

  // The user's mouse at a point of the control (its own, top-down coordinates).
  void Mouse(platform::View* v, platform::Event::Type type, double x, double y, int clicks = 1)
  {
    platform::Event e;
    e.type = type;
    e.location = v->ConvertPointToView({x, y}, nullptr);
    e.clickCount = clicks;
    top.window->SendEvent(e);
  }
  void Click(platform::View* v, double x, double y)
  {
    Mouse(v, platform::Event::Type::MouseDown, x, y);
    Mouse(v, platform::Event::Type::MouseUp, x, y);
  }
  // A key press to the focused control: text typed, or a key code with modifiers.
  void Key(int code, const std::string& chars = "", unsigned mods = 0)
  {
    platform::Event e;
    e.type = platform::Event::Type::KeyDown;
    e.keyCode = code;
    e.characters = chars;
    e.charactersIgnoringModifiers = chars;
    e.modifiers = mods;
    top.window->SendEvent(e);
  }
  void Type(const std::string& text)
  {
    for (char c : text) Key(0, std::string(1, c));
  }
  void Command(char letter) { Key(0, std::string(1, letter), platform::Event::kCommand); }
};

}  // namespace sashtest
