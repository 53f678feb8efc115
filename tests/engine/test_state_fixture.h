// What the settings, state, learn and tool tests share: a private settings folder per test,
// the instrument built as the application builds it, and a stand-in editor behind the
// graphics bridge that records what the engine does to its controls.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ICanvas/ICanvasEditorDelegate.h"
#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/IDeckByteChunk.h"
#include "sources/quavermill.h"

namespace qmstate {

namespace fs = std::filesystem;

// Points HOME and XDG_CONFIG_HOME at a fresh folder for the object's lifetime, and removes
// the folder afterwards.
class ScopedConfigHome
{
public:
  ScopedConfigHome()
  {
    std::string pattern = (fs::temp_directory_path() / "qm-state-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) mRoot = pattern;
    Save("HOME", mOldHome, mHadHome);
    Save("XDG_CONFIG_HOME", mOldConfig, mHadConfig);
    setenv("HOME", mRoot.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (mRoot + "/config").c_str(), 1);
  }
  ~ScopedConfigHome()
  {
    Restore("HOME", mOldHome, mHadHome);
    Restore("XDG_CONFIG_HOME", mOldConfig, mHadConfig);
    std::error_code ec;
    if (!mRoot.empty()) fs::remove_all(mRoot, ec);
  }
  ScopedConfigHome(const ScopedConfigHome&) = delete;
  ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

  const std::string& Root() const { return mRoot; }
  std::string SettingsFolder() const { return mRoot + "/config/TinderholmRavir"; }
  std::string SettingsFile() const { return SettingsFolder() + "/quavermill.ini"; }

private:
  static void Save(const char* name, std::string& value, bool& had)
  {
    const char* v = getenv(name);
    had = v != nullptr;
    value = v ? v : "";
  }
  static void Restore(const char* name, const std::string& value, bool had)
  {
    if (had)
      setenv(name, value.c_str(), 1);
    else
      unsetenv(name);
  }

  std::string mRoot;
  std::string mOldHome, mOldConfig;
  bool mHadHome = false, mHadConfig = false;
};

inline std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& data)
{
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), (std::streamsize)data.size());
}

inline std::unique_ptr<Quavermill> MakeInstrument()
{
  ideck::InstanceInfo info;
  return std::make_unique<Quavermill>(info);
}

// The whole live state as the instrument writes it, plus the version it last read.
inline std::vector<uint8_t> Snapshot(const Quavermill& plug)
{
  ideck::IByteChunk chunk;
  plug.SerializeState(chunk);
  std::vector<uint8_t> bytes(chunk.GetData(), chunk.GetData() + chunk.Size());
  const int version = plug.getStateVersion();
  const uint8_t* v = reinterpret_cast<const uint8_t*>(&version);
  bytes.insert(bytes.end(), v, v + sizeof(version));
  return bytes;
}

// ---------------------------------------------------------------------------------------
// A stand-in editor: a graphics context with a few tagged controls, opened and closed through
// the delegate. It records every value the engine shows on a control, the message boxes and
// the addresses opened.

struct FakeControl
{
  int tag = -1;
  int param = -1;                 // the parameter of its one value slot
  std::vector<double> values;     // every value shown from the plug-in side
};

struct FakeCanvas
{
  bool open = false;
  float scale = 1.f;
  std::vector<std::unique_ptr<FakeControl>> controls;
  std::vector<std::string> log;   // resizes, boxes, addresses
  std::vector<int> answers;       // answers to the next boxes; No when none is left
};

class FakeBridge : public ideck::icanvas::ICanvasBridge
{
public:
  using ICanvas = ideck::icanvas::ICanvas;
  using IControl = ideck::icanvas::IControl;

  static FakeCanvas* F(const ICanvas* g) { return reinterpret_cast<FakeCanvas*>(const_cast<ICanvas*>(g)); }
  static FakeControl* C(const IControl* c) { return reinterpret_cast<FakeControl*>(const_cast<IControl*>(c)); }

  void DeleteGraphics(ICanvas* g) override { (void)g; }  // owned by the test
  void* OpenWindow(ICanvas* g, void* parent) override
  {
    F(g)->open = true;
    return parent ? parent : g;
  }
  void CloseWindow(ICanvas* g) override { F(g)->open = false; }
  bool WindowIsOpen(const ICanvas* g) const override { return F(g)->open; }
  int Width(const ICanvas*) const override { return 884; }
  int Height(const ICanvas*) const override { return 670; }
  float DrawScale(const ICanvas* g) const override { return F(g)->scale; }
  void Resize(ICanvas* g, int w, int h, float s, bool platform) override
  {
    F(g)->scale = s;
    F(g)->log.push_back("resize " + std::to_string(w) + "x" + std::to_string(h) + (platform ? " platform" : ""));
  }
  void SetScreenScale(ICanvas*, float) override {}
  void GetMouseLocation(const ICanvas*, float& x, float& y) const override { x = y = 0.f; }
  bool OnKeyDown(ICanvas*, float, float, const ideck::IKeyPress&) override { return false; }
  bool OnKeyUp(ICanvas*, float, float, const ideck::IKeyPress&) override { return false; }
  int NControls(const ICanvas* g) const override { return (int)F(g)->controls.size(); }
  IControl* GetControl(const ICanvas* g, int i) const override
  {
    return reinterpret_cast<IControl*>(F(g)->controls[(size_t)i].get());
  }
  IControl* GetControlWithTag(const ICanvas* g, int tag) const override
  {
    for (auto& c : F(g)->controls)
      if (c->tag == tag) return reinterpret_cast<IControl*>(c.get());
    return nullptr;
  }
  int NVals(const IControl*) const override { return 1; }
  int GetParamIdx(const IControl* c, int) const override { return C(c)->param; }
  bool WantsMidi(const IControl*) const override { return false; }
  void SetValueFromDelegate(IControl* c, double v, int) override { C(c)->values.push_back(v); }
  void OnMsgFromDelegate(IControl*, int, int, const void*) override {}
  void OnMidi(IControl*, const ideck::IMidiMsg&) override {}
  int ShowMessageBox(ICanvas* g, const char* text, const char* caption, int type) override
  {
    FakeCanvas* c = F(g);
    c->log.push_back("box " + std::to_string(type) + " " + (caption ? caption : "") + ": " + (text ? text : ""));
    if (c->answers.empty()) return 7;
    const int a = c->answers.front();
    c->answers.erase(c->answers.begin());
    return a;
  }
  bool OpenURL(ICanvas* g, const char* url) override
  {
    F(g)->log.push_back(std::string("open ") + (url ? url : ""));
    return true;
  }
};

// Installs the stand-in bridge for the object's lifetime and opens an editor on an
// instrument: a learn switch (tag 2099) and a knob bound to "S: Cutoff" (7) and one bound
// to the pitch of step 1 (46).
class ScopedEditor
{
public:
  static constexpr int kTagLearnSwitch = 2099;

  explicit ScopedEditor(Quavermill& plug) : mPlug(plug)
  {
    ideck::icanvas::SetCanvasBridge(&mBridge);
    mCanvas.controls.push_back(std::make_unique<FakeControl>(FakeControl{kTagLearnSwitch, -1, {}}));
    mCanvas.controls.push_back(std::make_unique<FakeControl>(FakeControl{-1, 7, {}}));
    mCanvas.controls.push_back(std::make_unique<FakeControl>(FakeControl{-1, 46, {}}));
    FakeCanvas* canvas = &mCanvas;
    plug.SetMakeGraphicsFunc([canvas] { return reinterpret_cast<ideck::icanvas::ICanvas*>(canvas); });
    plug.OpenWindow(nullptr);
  }
  ~ScopedEditor()
  {
    mPlug.CloseWindow();
    mPlug.SetMakeGraphicsFunc(nullptr);
    ideck::icanvas::SetCanvasBridge(nullptr);
  }
  ScopedEditor(const ScopedEditor&) = delete;
  ScopedEditor& operator=(const ScopedEditor&) = delete;

  FakeCanvas& Canvas() { return mCanvas; }
  FakeControl& LearnSwitch() { return *mCanvas.controls[0]; }
  FakeControl& CutoffKnob() { return *mCanvas.controls[1]; }
  FakeControl& PitchKnob() { return *mCanvas.controls[2]; }

private:
  Quavermill& mPlug;
  FakeBridge mBridge;
  FakeCanvas mCanvas;
};

}  // namespace qmstate
