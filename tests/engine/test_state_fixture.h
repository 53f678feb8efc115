// What the settings, state, learn and tool tests share: a private settings folder per test,
// the instrument built as the application builds it, and a stand-in editor on the
// recording canvas that records what the engine does to its controls.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ICanvas/ICanvas.h"
#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/IDeckByteChunk.h"
#include "common/recording_canvas.h"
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
// A stand-in editor: the tests' recording canvas with a few tagged controls, opened and
// closed through the delegate. It records every value the engine shows on a control, the
// size changes, the message boxes and the addresses opened.

// A control with one value slot that records every value shown from the plug-in side.
class FakeControl : public ideck::icanvas::IControl
{
public:
  FakeControl(int paramIdx) : IControl(ideck::icanvas::IRECT(0, 0, 10, 10), paramIdx) {}
  void Draw(ideck::icanvas::ICanvas&) override {}
  void SetValueFromDelegate(double value, int valIdx) override
  {
    values.push_back(value);
    IControl::SetValueFromDelegate(value, valIdx);
  }
  std::vector<double> values;
};

class FakeCanvas : public qmtest::RecordingCanvas
{
public:
  explicit FakeCanvas(ideck::icanvas::ICEditorDelegate& d) : RecordingCanvas(d, 884, 670)
  {
    SetScaleConstraints(0.25f, 2.f);  // as the instrument's layout sets them
  }
  void DrawResize() override { log.push_back("resize " + std::to_string(Width()) + "x" + std::to_string(Height())); }
  ideck::icanvas::EMsgBoxResult ShowMessageBox(const char* text, const char* caption,
                                               ideck::icanvas::EMsgBoxType type) override
  {
    log.push_back("box " + std::to_string((int)type) + " " + (caption ? caption : "") + ": " + (text ? text : ""));
    if (answers.empty()) return ideck::icanvas::kNO;
    const int a = answers.front();
    answers.erase(answers.begin());
    return (ideck::icanvas::EMsgBoxResult)a;
  }
  bool OpenURL(const char* url, const char*, const char*, const char*) override
  {
    log.push_back(std::string("open ") + (url ? url : ""));
    return true;
  }
  float scale() const { return GetDrawScale(); }
  std::vector<int> answers;  // answers to the next boxes; No when none is left
};

// Opens an editor on an instrument for the object's lifetime: a learn switch (tag 2099) and
// a knob bound to "S: Cutoff" (7) and one bound to the pitch of step 1 (46).
class ScopedEditor
{
public:
  static constexpr int kTagLearnSwitch = 2099;

  explicit ScopedEditor(Quavermill& plug) : mPlug(plug)
  {
    plug.SetMakeGraphicsFunc([this, &plug] {
      mCanvas = new FakeCanvas(plug);
      mControls[0] = static_cast<FakeControl*>(mCanvas->AttachControl(new FakeControl(-1), kTagLearnSwitch));
      mControls[1] = static_cast<FakeControl*>(mCanvas->AttachControl(new FakeControl(7)));
      mControls[2] = static_cast<FakeControl*>(mCanvas->AttachControl(new FakeControl(46)));
      return mCanvas;
    });
    plug.OpenWindow(nullptr);
  }
  ~ScopedEditor()
  {
    mPlug.CloseWindow();
    mPlug.SetMakeGraphicsFunc(nullptr);
  }
  ScopedEditor(const ScopedEditor&) = delete;
  ScopedEditor& operator=(const ScopedEditor&) = delete;

  FakeCanvas& Canvas() { return *mCanvas; }
  FakeControl& LearnSwitch() { return *mControls[0]; }
  FakeControl& CutoffKnob() { return *mControls[1]; }
  FakeControl& PitchKnob() { return *mControls[2]; }

private:
  Quavermill& mPlug;
  FakeCanvas* mCanvas = nullptr;  // owned by the plug-in object while the editor is open
  FakeControl* mControls[3] = {};
};

}  // namespace qmstate
