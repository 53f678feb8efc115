// The Preferences dialog as the host's tests drive it: its lists read, a user's pick and
// click sent as the dialog hears them, the dialog run modally as the main window's command
// runs it, and a value of the settings file's text. Used by test_host_prefs.cpp and
// test_host_awaited.cpp.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP_host.h"
#include "IDeck/APP/IDeckAPP_main.h"
#include "IDeck/APP/IDeckAPP_resources.h"
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-dlg.h"
#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"

namespace prefstest {

inline WPARAM Command(int id, int code) { return (WPARAM)(((unsigned)code << 16) | (unsigned)id); }

inline LRESULT Combo(HWND dlg, int id, UINT msg, WPARAM w = 0, LPARAM l = 0)
{
  return SendMessage(GetDlgItem(dlg, id), msg, w, l);
}

inline std::vector<std::string> Entries(HWND dlg, int id)
{
  std::vector<std::string> out;
  const int n = (int)Combo(dlg, id, CB_GETCOUNT);
  for (int i = 0; i < n; ++i)
  {
    char buf[256] = "";
    Combo(dlg, id, CB_GETLBTEXT, (WPARAM)i, (LPARAM)buf);
    out.push_back(buf);
  }
  return out;
}

inline std::string Selected(HWND dlg, int id)
{
  const int sel = (int)Combo(dlg, id, CB_GETCURSEL);
  return sel < 0 ? "(none)" : Entries(dlg, id)[(size_t)sel];
}

// What a user's pick does: the list selects the entry, the dialog hears of the change.
inline void Pick(HWND dlg, int id, const std::string& text)
{
  const int at = (int)Combo(dlg, id, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text.c_str());
  ASSERT_GE(at, 0) << text << " is not in list " << id;
  Combo(dlg, id, CB_SETCURSEL, (WPARAM)at);
  SendMessage(dlg, WM_COMMAND, Command(id, CBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, id));
}

inline void Click(HWND dlg, int id)
{
  SendMessage(dlg, WM_COMMAND, Command(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id));
}

// The value of key in section of an ini file's text; "(absent)" when it has none.
inline std::string IniValue(const std::string& text, const std::string& section, const std::string& key)
{
  std::istringstream in(text);
  bool inSection = false;
  for (std::string line; std::getline(in, line);)
  {
    if (!line.empty() && line[0] == '[')
      inSection = line == "[" + section + "]";
    else if (inSection && line.rfind(key + "=", 0) == 0)
      return line.substr(key.size() + 1);
  }
  return "(absent)";
}

// Runs the dialog modally, as the main window's command does; steps runs inside its loop
// with the dialog's handle and ends it. The dialog's result.
inline int RunDialog(const std::function<void(HWND)>& steps)
{
  platform::RunLoop::Post([steps] {
    platform::Window* w = platform::Application::ModalWindow();
    ASSERT_NE(w, nullptr);
    steps(SASH_HandleOf(w->ContentView()));
  });
  return ideck::RunPreferences(nullptr);
}

// A dialog that stays open (no modal loop) for looking at its lists.
inline HWND OpenModeless()
{
  return SASH_CreateDialog(ideck::HostDialogResources(), ideck::ResourceId(ideck::IDD_DIALOG_PREF), nullptr,
                           ideck::IDeckAPPHost::PreferencesDlgProc, 0);
}

}  // namespace prefstest
