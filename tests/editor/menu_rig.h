// The instrument with its editor laid out on the Linux platform class without a display: menus,
// boxes and file panels answer through platform::testing. The canvas notes every box and
// file panel it shows, so that tests can read the texts and the folders offered.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ICanvas/Platforms/ICanvasLinux.h"
#include "KIT/sash/sash-ini.h"
#include "engine/test_state_fixture.h"
#include "platform/Display.h"
#include "platform/Testing.h"
#include "platform/Window.h"
#include "sources/quavermill.h"
#include "sources/quavermill.menus.h"

namespace qmmenu {

using namespace ideck::icanvas;

class NotingCanvas : public ICanvasLinux
{
public:
  using ICanvasLinux::ICanvasLinux;
  EMsgBoxResult ShowMessageBox(const char* text, const char* caption, EMsgBoxType type) override
  {
    boxes.push_back(std::to_string((int)type) + " " + (caption ? caption : "") + ": " + (text ? text : ""));
    return ICanvasLinux::ShowMessageBox(text, caption, type);
  }
  void PromptForFile(KIT_String& file, KIT_String& folder, EFileAction action, const char* ext,
                     const char* title) override
  {
    titles.push_back(title ? title : "");
    prompts.push_back(std::string(action == kFileOpen ? "open '" : "save '") + file.Get() + "' in '" + folder.Get() +
                      "' ext '" + (ext ? ext : "") + "'");
    ICanvasLinux::PromptForFile(file, folder, action, ext, title);
  }
  bool OpenURL(const char* url, const char*, const char*, const char*) override
  {
    urls.push_back(url ? url : "");
    return true;
  }
  std::vector<std::string> boxes;
  std::vector<std::string> prompts;
  std::vector<std::string> titles;  // the file panels' titles
  std::vector<std::string> urls;
};

class MenuRig : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (platform::IsDisplayOpen()) GTEST_SKIP() << "a display is open in this process: dialogs would wait for a user";
    File::forgetFolders();
    plug = qmstate::MakeInstrument();
    window = platform::MakeRef<platform::Window>(platform::Rect{0, 0, 884, 670}, platform::Window::kTitled);
    Open();
  }
  void TearDown() override
  {
    if (plug) plug->CloseWindow();
    if (window) window->Close();
    platform::testing::ClearAnswers();
    File::forgetFolders();
  }

  void Open()
  {
    plug->SetMakeGraphicsFunc([this] { return canvas = new NotingCanvas(*plug, 884, 670, 60, 1.f); });
    plug->OpenWindow(window->ContentView());
  }

  // A press on the options button, or a tool button (0 Skip .. 5 Mute), with the item the
  // menu answers (-1: dismissed).
  void Press(float x, float y, int answer, bool right = false)
  {
    platform::testing::SetMenuAnswer(answer);
    IMouseInfo info;
    info.x = x;
    info.y = y;
    info.ms = IMouseMod(!right, right);
    canvas->OnMouseDown({info});
    canvas->OnMouseUp({info});
    platform::testing::ClearAnswers();
  }
  void Options(int item) { Press(300, 130, item); }
  void Tool(int row, int item)
  {
    const float tops[6] = {392, 488, 592, 696, 800, 1096};
    Press(100, tops[row] + 16, item);
  }
  IHMOptionMenu* OptionsButton() const
  {
    for (int i = 0; i < canvas->NControls(); ++i)
      if (auto* c = dynamic_cast<IHMOptionMenu*>(canvas->GetControl(i)); c && c->GetIdentifier() == -2098) return c;
    return nullptr;
  }
  // A choice in a sub-menu of the options menu, which a headless menu cannot make.
  void OptionsSubmenu(int position, int item)
  {
    IHMOptionMenu* b = OptionsButton();
    b->buildOptionsMenu();
    IPopupMenu* sub = b->GetMenu().GetItem(position)->GetSubmenu();
    sub->SetChosenItemIdx(item);
    b->OnPopupMenuSelection(sub, 0);
  }
  std::string Setting(const char* section, const char* key) const
  {
    char buf[4096];
    GetPrivateProfileString(section, key, "<missing>", buf, (int)sizeof(buf), home.SettingsFile().c_str());
    return buf;
  }

  qmstate::ScopedConfigHome home;
  std::unique_ptr<Quavermill> plug;
  platform::Ref<platform::Window> window;
  NotingCanvas* canvas = nullptr;  // the plug-in object's while the editor is open
};

}  // namespace qmmenu
