// What the GUI toolkit's tests share: a plug-in object whose editor side logs the gesture
// and value messages it receives, a recording canvas on it, and a probe control that logs
// the events it is given.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ICanvas/ICanvasEditorDelegate.h"
#include "IDeck/IDeckParameter.h"
#include "common/recording_canvas.h"

namespace qmtest {

using ideck::IKeyPress;

// Parameters: 0 "Mode" (enum Saw, Square, Noise), 1 "Level" (0..10 step 0.5, default 5),
// 2 "Cutoff" (0..1, continuous), 3 "On" (bool).
using ideck::IParam;
class LogPlug : public ICEditorDelegate
{
public:
  LogPlug() : ICEditorDelegate(4)
  {
    GetParam(0)->InitEnum("Mode", 0, {"Saw", "Square", "Noise"});
    GetParam(1)->InitDouble("Level", 5., 0., 10., 0.5, "dB", IParam::kFlagStepped);
    GetParam(2)->InitDouble("Cutoff", 0.5, 0., 1., 0.);
    GetParam(3)->InitBool("On", false);
  }
  void BeginInformHostOfParamChangeFromUI(int idx) override { log.push_back("begin " + std::to_string(idx)); }
  void EndInformHostOfParamChangeFromUI(int idx) override { log.push_back("end " + std::to_string(idx)); }
  void SendParameterValueFromUI(int idx, double value) override
  {
    log.push_back("value " + std::to_string(idx) + " " + Fmt((float)value));
    ICEditorDelegate::SendParameterValueFromUI(idx, value);
  }
  std::vector<std::string> log;
};

// Logs every event it receives into a shared log, prefixed with its name.
class Probe : public IControl
{
public:
  Probe(const char* name, const IRECT& r, std::vector<std::string>& log, int param = -1)
      : IControl(r, param), mName(name), mLog(log)
  {}
  Probe(const char* name, const IRECT& r, std::vector<std::string>& log, const std::vector<int>& params)
      : IControl(r, params), mName(name), mLog(log)
  {}

  void Draw(ICanvas& g) override
  {
    mLog.push_back(mName + " draw");
    g.FillRect(COLOR_RED, mRECT);
    if (onDraw) onDraw();
  }
  void OnMouseDown(float x, float y, const IMouseMod& m) override
  {
    Log("down", x, y);
    IControl::OnMouseDown(x, y, m);
  }
  void OnMouseUp(float x, float y, const IMouseMod&) override { Log("up", x, y); }
  void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod&) override
  {
    Log("drag", x, y);
    mLog.back() += " d" + Fmt(dx) + "," + Fmt(dy);
  }
  void OnMouseDblClick(float x, float y, const IMouseMod&) override { Log("dbl", x, y); }
  void OnMouseWheel(float x, float y, const IMouseMod&, float d) override
  {
    Log("wheel", x, y);
    mLog.back() += " " + Fmt(d);
  }
  void OnMouseOver(float x, float y, const IMouseMod& m) override
  {
    Log("over", x, y);
    IControl::OnMouseOver(x, y, m);
  }
  void OnMouseOut() override
  {
    if (GetMouseIsOver()) mLog.push_back(mName + " out");
    IControl::OnMouseOut();
  }
  bool OnKeyDown(float, float, const IKeyPress& key) override
  {
    mLog.push_back(mName + " key " + key.utf8);
    return handlesKeys;
  }
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override
  {
    mLog.push_back(mName + " menu " + (menu ? std::to_string(menu->GetChosenItemIdx()) : "none"));
    IControl::OnPopupMenuSelection(menu, valIdx);
  }
  void OnTextEntryCompletion(const char* text, int) override { mLog.push_back(mName + " text " + text); }
  void CreateContextMenu(IPopupMenu& menu) override
  {
    for (const std::string& item : contextItems) menu.AddItem(item.c_str());
  }
  void OnContextSelection(int item) override { mLog.push_back(mName + " context " + std::to_string(item)); }

  void EnablePrompt() { mDisablePrompt = false; }
  bool handlesKeys = false;
  std::vector<std::string> contextItems;
  std::function<void()> onDraw;

private:
  void Log(const char* what, float x, float y) { mLog.push_back(mName + " " + what + " " + Fmt(x) + "," + Fmt(y)); }
  std::string mName;
  std::vector<std::string>& mLog;
};

class CanvasTest : public ::testing::Test
{
protected:
  // The canvas is made and owned by the plug-in object, as an opened editor's is.
  CanvasTest()
  {
    plug.SetMakeGraphicsFunc([this] { return g = new RecordingCanvas(plug); });
    plug.OpenWindow(nullptr);
  }

  Probe* Add(const char* name, const IRECT& r, int param = -1, int tag = -1)
  {
    return static_cast<Probe*>(g->AttachControl(new Probe(name, r, events, param), tag));
  }
  static IMouseInfo At(float x, float y, float dx = 0.f, float dy = 0.f, IMouseMod mod = IMouseMod(true))
  {
    IMouseInfo i;
    i.x = x, i.y = y, i.dX = dx, i.dY = dy, i.ms = mod;
    return i;
  }
  void Down(float x, float y, IMouseMod mod = IMouseMod(true)) { g->OnMouseDown({At(x, y, 0, 0, mod)}); }
  void Up(float x, float y) { g->OnMouseUp({At(x, y)}); }
  void Drag(float x, float y, float dx, float dy) { g->OnMouseDrag({At(x, y, dx, dy)}); }
  // One display tick: gather, clean, draw; the log holds what the frame drew.
  bool Frame(IRECTList& rects)
  {
    rects.Clear();
    g->log.clear();
    events.clear();
    if (!g->IsDirty(rects)) return false;
    g->SetAllControlsClean();
    g->Draw(rects);
    return true;
  }

  std::vector<std::string> events;
  RecordingCanvas* g = nullptr;
  LogPlug plug;
};

}  // namespace qmtest
