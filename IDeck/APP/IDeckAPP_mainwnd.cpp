// The main window: the stock main menu (the application's menu bar: File with Preferences
// and Quit, Help with About), the window made at launch with that bar, and its dialog
// procedure, which carries the plug-in's editor and answers the menu commands. Closing it
// ends the host and the application, once unsaved bank changes are asked about
// (IDeckAPP_quit.cpp). Called by the application entry (IDeckAPP_main.cpp) with a display
// only. Main thread only.
#include <algorithm>
#include <cstdio>
#include <string>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_host.h"
#include "IDeck/APP/IDeckAPP_main.h"
#include "IDeck/APP/IDeckAPP_resources.h"
#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash-menu.h"
#include "KIT/sash/sash-msgbox.h"
#include "KIT/sash/sash-wnd.h"
#include "platform/RunLoop.h"

namespace ideck {

namespace {

// The record WM_GETMINMAXINFO points at (the window layer's layout).
struct MinMaxInfo
{
  POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};

constexpr const char* kProductName = "Quavermill";

// The stock main menu, entry 0 an all-zero header as in the resource templates.
const SASH_MenuTemplateEntry kStockMenu[] = {
  {nullptr, 0, 0},
  {SASH_MENU_SUBMENU_MARK "&File", 0, 0},
  {"&Preferences...\tCtrl+,", ID_PREFERENCES, 0},
  {nullptr, 0, 0},
  {"&Quit\tCtrl+Q", ID_QUIT, 0},
  {SASH_MENU_END_MARK, 0, 0},
  {SASH_MENU_SUBMENU_MARK "&Help", 0, 0},
  {"&About Quavermill", ID_ABOUT, 0},
  {SASH_MENU_END_MARK, 0, 0},
};

// Deletes the separators at the end of a menu.
void DeleteTrailingSeparators(HMENU menu)
{
  for (int n = GetMenuItemCount(menu); n > 0 && GetMenuItemID(menu, n - 1) == 0; --n)
    DeleteMenu(menu, n - 1, MF_BYPOSITION);
}

// Copies the submenus of the loaded menu resource, all but its last item (File and
// Debug), into the bar after its first item.
void InsertResourceSubmenus(HMENU bar, HMENU loaded)
{
  const int count = GetMenuItemCount(loaded);
  for (int x = 0; x < count - 1; ++x)
  {
    HMENU sub = GetSubMenu(loaded, x);
    if (!sub) continue;
    char title[1024] = "";
    MENUITEMINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_TYPE;
    info.dwTypeData = title;
    info.cch = (int)sizeof title;
    GetMenuItemInfo(loaded, x, TRUE, &info);
    MENUITEMINFO add = {};
    add.cbSize = sizeof add;
    add.fMask = MIIM_STATE | MIIM_TYPE | MIIM_SUBMENU;
    add.fType = MFT_STRING;
    add.dwTypeData = title;
    add.hSubMenu = SASH_DuplicateMenu(sub);
    InsertMenuItem(bar, x + 1, TRUE, &add);
  }
}

// Removes the submenu at position 1 of the bar after deleting the commands from it.
void RemoveSubmenuAt1(HMENU bar, std::initializer_list<int> commands)
{
  if (HMENU sub = GetSubMenu(bar, 1))
  {
    for (int id : commands) DeleteMenu(sub, id, MF_BYCOMMAND);
    DeleteTrailingSeparators(sub);
  }
  DeleteMenu(bar, 1, MF_BYPOSITION);
}

}  // namespace

POINT MainWindowFrameExtra(HWND hwnd)
{
  RECT client = {}, window = {};
  GetClientRect(hwnd, &client);
  GetWindowRect(hwnd, &window);
  return {std::max(0, (int)((window.right - window.left) - (client.right - client.left))),
          std::max(0, (int)((window.bottom - window.top) - (client.bottom - client.top)))};
}

HMENU BuildMenuBar(HMENU mainMenu)
{
  HMENU bar = SASH_DuplicateMenu(mainMenu);
  if (HMENU loaded = SASH_LoadMenu(HostMenuResources(), ResourceId(IDR_MENU1)))
  {
    InsertResourceSubmenus(bar, loaded);
    DestroyMenu(loaded);
  }
  RemoveSubmenuAt1(bar, {ID_QUIT, ID_PREFERENCES});
  RemoveSubmenuAt1(bar, {ID_LIVE_EDIT, ID_SHOW_DRAWN, ID_SHOW_FPS});
  return bar;
}

int RunPreferences(HWND owner)
{
  IDeckAPPHost* host = IDeckAPPHost::sInstance.get();
  if (!host) return -1;
  // A quit that ends the dialog goes on (asks its question, or ends the application) only
  // once the dialog's Cancel below is done; meanwhile no message box of that Cancel runs.
  const platform::RunLoop::LoopEnder quitWaits(nullptr);
  const int result =
    SASH_DialogBox(HostDialogResources(), ResourceId(IDD_DIALOG_PREF), owner, IDeckAPPHost::PreferencesDlgProc, 0);
  // The host may have gone with a quit that ended the dialog.
  host = IDeckAPPHost::sInstance.get();
  // The settings the user confirmed: a write that fails is said every time.
  if (host && result == IDOK) host->UpdateINI(true);
  if (host && result != IDOK && result != IDCANCEL) host->PreferencesAborted();
  return result;
}

namespace {

// Sizes the window so that its client area is width by height, centred on the screen. A
// window larger than the screen keeps its top left, with the menu bar, on it (the screen's
// y runs upwards from its bottom edge).
void FitAndCentre(HWND hwnd, int width, int height)
{
  const POINT extra = MainWindowFrameExtra(hwnd);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  const int w = width + extra.x;
  const int h = height + extra.y;
  const int x = std::max(0, GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2);
  const int y = std::min(screenH / 2 - height / 2, screenH - h);
  SetWindowPos(hwnd, nullptr, x, y, w, h, 0);
}

std::string AboutText()
{
  return std::string(kProductName) + ", a MIDI step sequencer with a built-in synth voice.\n"
                                     "Copyright Tinderholm Ravir.\n"
                                     "Built on " __DATE__;
}

// The menu bar goes on before the window is sized and shown: the bar sits above the client
// area, so the window is sized with it and appears once, whole.
void AttachMenuBar(HWND hwnd, HMENU bar)
{
  if (!bar) return;
  SetMenu(hwnd, bar);
  SASH_SetMenuDestination(bar, hwnd);
  SASH_SetDefaultModalWindowMenu(bar);
}

void OnInitDialog(IDeckAPPHost& host, HWND hwnd, HMENU bar)
{
  gHWND = hwnd;
  AttachMenuBar(hwnd, bar);
  host.OpenWindow(hwnd);
  IDeckAPP* plug = host.GetPlug();
  FitAndCentre(hwnd, plug->GetEditorWidth(), plug->GetEditorHeight());
  ShowWindow(hwnd, SW_SHOW);
  // From the main loop, once the window is up: a message box runs a loop of its own.
  platform::RunLoop::Post([] {
    if (IDeckAPPHost* h = IDeckAPPHost::sInstance.get()) h->ShowPendingErrorMessage();
  });
}

void OnCommand(IDeckAPPHost* host, HWND hwnd, int id)
{
  IDeckAPP* plug = host ? host->GetPlug() : nullptr;
  // While a modal dialog runs the window's commands are blocked (its menu bar takes no
  // clicks; key equivalents come here): only Quit goes on, and ends the dialogs first.
  if (DialogsOpen())
  {
    if (id == ID_QUIT) RequestQuit();
    return;
  }
  switch (id)
  {
    case ID_ABOUT:
      if (!plug || !plug->OnHostRequestingAboutBox()) MessageBox(hwnd, AboutText().c_str(), kProductName, MB_OK);
      break;
    case ID_PREFERENCES: RunPreferences(hwnd); break;
    case ID_QUIT: RequestQuit(); break;
    case ID_SHOWMANUAL:
      if (!plug || !plug->OnHostRequestingProductHelp()) MessageBox(hwnd, "See the manual", kProductName, MB_OK);
      break;
    default: break;
  }
}

}  // namespace

bool IDeckAPPHost::OpenWindow(HWND hwnd)
{
  // The editor's view goes into the window's content view, below its menu bar.
  return mPlug && mPlug->OpenWindow(SASH_ViewOrContentOf(hwnd)) != nullptr;
}

void IDeckAPPHost::CloseWindow()
{
  if (mPlug) mPlug->CloseWindow();
}

INT_PTR IDeckAPPHost::MainDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  IDeckAPPHost* host = sInstance.get();
  switch (msg)
  {
    case WM_INITDIALOG:
      if (host) OnInitDialog(*host, hwnd, reinterpret_cast<HMENU>(lParam));
      return 1;
    case WM_SIZE:
      if (wParam != 0 && wParam != 2) return 0;
      if (host)
      {
        RECT r = {};
        GetClientRect(hwnd, &r);
        host->GetPlug()->OnParentWindowResize(r.right - r.left, r.bottom - r.top);
      }
      return 1;
    case WM_GETMINMAXINFO:
    {
      auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
      if (!host || !info) return 1;
      // The limits are the editor's: the window's menu bar and frame come on top of them.
      const IDeckAPP* plug = host->GetPlug();
      const POINT extra = MainWindowFrameExtra(hwnd);
      info->ptMinTrackSize = {plug->GetMinWidth() + extra.x, plug->GetMinHeight() + extra.y};
      info->ptMaxTrackSize = {plug->GetMaxWidth() + extra.x, plug->GetMaxHeight() + extra.y};
      return 0;
    }
    case WM_CLOSE:
      // Over an open dialog the close ends the dialogs first.
      RequestQuit();
      return 0;
    case WM_DESTROY:
      if (host) host->CloseWindow();
      gHWND = nullptr;
      EndApplication();
      return 0;
    case WM_COMMAND: OnCommand(host, hwnd, (int)(wParam & 0xFFFF)); return 0;
    default: return 0;
  }
}

HMENU CreateStockMainMenu()
{
  HMENU menu = CreatePopupMenu();
  SASH_GenerateMenuFromList(menu, kStockMenu + 1, (int)(sizeof kStockMenu / sizeof kStockMenu[0]) - 1);
  return menu;
}

HWND CreateMainWindow()
{
  HMENU mainMenu = SASH_GetCurrentMenu();
  HMENU bar = mainMenu ? BuildMenuBar(mainMenu) : nullptr;
  HWND hwnd = SASH_CreateDialog(HostDialogResources(), ResourceId(IDD_DIALOG_MAIN), nullptr, IDeckAPPHost::MainDlgProc,
                                reinterpret_cast<LPARAM>(bar));
  // A bar the window did not take is ours to free.
  if (bar && (!hwnd || GetMenu(hwnd) != bar)) DestroyMenu(bar);
  return hwnd;
}

}  // namespace ideck
