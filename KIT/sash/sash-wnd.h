// Windows of the window layer: the handle model, the window view class with its message
// protocol, creation and destruction; message dispatch and the default window procedure;
// the window tree, window longs, texts, properties, showing, enabling and capture; window
// geometry, coordinate conversion and the invalidate and paint cycle.
//
// A window handle (HWND) is the address of a platform view or a platform window. Every
// function checks it against the live objects first, so NULL, destroyed and foreign handles
// get the neutral answer (0, FALSE or NULL) and nothing happens.
//
// Main thread only.
//
// Sections: messages · handles · the window view · dispatch · hierarchy and attributes ·
// geometry and painting.
#pragma once

#include "KIT/sash/sash-metal.h"
#include "KIT/sash/sash-types.h"
#include "platform/Ref.h"
#include "platform/View.h"
#include "platform/Window.h"

#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------
// Messages

#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETOBJECT 0x003D
#define WM_NOTIFY 0x004E
#define WM_CONTEXTMENU 0x007B
#define WM_DISPLAYCHANGE 0x007E
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCRBUTTONUP 0x00A5
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_HSCROLL 0x0114
#define WM_INITMENUPOPUP 0x0117
#define WM_GESTURE 0x0119
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSEHWHEEL 0x020E
#define WM_CAPTURECHANGED 0x0215
#define WM_DROPFILES 0x0233

// Dialog answers.
#define IDOK 1
#define IDCANCEL 2

// Window-long indexes, styles, GetWindow codes, ShowWindow commands and SetWindowPos flags
// (the layer's own numbering where it departs from Win32).
#define GWL_WNDPROC (-4)
#define DWL_DLGPROC (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_OWNERWINDOW (-25)
#define WS_CHILD 0x40000000
#define WS_VISIBLE 0x2000000
#define WS_CAPTION 0xC00000
#define WS_THICKFRAME 0x40000
#define WS_GROUP 0x20000
#define WS_EX_ACCEPTFILES 0x10
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define SW_HIDE 0
#define SW_SHOWNA 1
#define SW_SHOW 2
#define SW_SHOWMINIMIZED 3
#define SW_SHOWMAXIMIZED 4
#define SW_NORMAL 5
#define SWP_NOMOVE 1
#define SWP_NOSIZE 2
#define SWP_NOZORDER 4
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYMENU 15

// The answer of the default procedure that hands a key on to the platform.
#define SASH_PASS_KEY_ON 69
// An WM_INITDIALOG answer that puts the focus on the dialog view itself.
#define SASH_FOCUS_DIALOG_ITSELF 0xBEEF

typedef WNDPROC SASH_WndProc;
typedef LRESULT (*SASH_DlgProc)(HWND, UINT, WPARAM, LPARAM);
typedef SASH_DlgProc DLGPROC;

struct PAINTSTRUCT
{
  HDC hdc;
  char fErase;
  RECT rcPaint;
};

struct NCCALCSIZE_PARAMS
{
  RECT rgrc[3];
  void* lppos;
};

// One dialog resource. Flags: 1 child dialog, 2 resizable, 4 flipped coordinates, 8 for the
// creation function only, 0x10 opaque, 0x20 accepts dropped files.
struct SASH_DialogResourceIndex
{
  const char* resid;
  const char* title;
  int windowTypeFlags;
  void (*createFunc)(HWND, int);
  int width;
  int height;
  SASH_DialogResourceIndex* _next;
};

// Packs a point into an lParam: (y << 16) | (x & 0xFFFF) in 32 bits, sign-extended.
inline LPARAM SASH_MakePointParam(int x, int y) { return (LPARAM)(int)(((unsigned)y << 16) | ((unsigned)x & 0xFFFF)); }
inline int SASH_PointParamX(LPARAM l) { return (short)(l & 0xFFFF); }
inline int SASH_PointParamY(LPARAM l) { return ((int)(unsigned)(l & 0xFFFFFFFF)) >> 16; }

// ---------------------------------------------------------------------------------------
// Handles

// Anything that takes messages itself (window views, and later list views, text views,
// progress bars) implements this.
class SashMessageTarget
{
public:
  virtual ~SashMessageTarget() = default;
  virtual LRESULT OnSashMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
};

// The live view or window a handle names, or null (NULL, destroyed or foreign handles).
platform::View* SASH_ViewOf(HWND h);
platform::Window* SASH_WindowOf(HWND h);
// A top-level window taken as its content view; a view as itself.
platform::View* SASH_ViewOrContentOf(HWND h);
class Sash_vQuavermill_hwnd;
Sash_vQuavermill_hwnd* SASH_LayerViewOf(HWND h);
SashMessageTarget* SASH_MessageTargetOf(HWND h);
HWND SASH_HandleOf(const platform::View* v);
HWND SASH_HandleOf(const platform::Window* w);
// Whether the view is its window's content view.
bool SASH_IsContentView(const platform::View* v);
// Rounds a platform coordinate: floor(v + 0.5).
int SASH_Round(double v);

// ---------------------------------------------------------------------------------------
// The window view

struct WindowPropRec
{
  char* name;  // an atom (< 0x10000) stored as is, else a strdup copy
  void* value;
  WindowPropRec* next;
};
typedef BOOL (*PROPENUMPROCEX)(HWND, const char*, void*, LPARAM);

class Sash_vQuavermill_hwnd : public platform::View, public SashMessageTarget
{
public:
  // Makes a view for the resource (or without one) inside parent (a top-level window, a
  // view or NULL), runs WM_CREATE or the dialog's creation with WM_INITDIALOG, and returns
  // it; the parent holds a reference of its own.
  static platform::Ref<Sash_vQuavermill_hwnd> InitChild(const SASH_DialogResourceIndex* res, HWND parent,
                                                        SASH_DlgProc proc, LPARAM param);

  LRESULT OnSashMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  INT_PTR GetSashUserData() const { return m_userdata; }
  void SetSashUserData(INT_PTR v) { m_userdata = v; }
  INT_PTR GetSashExtraData(int index) const;
  void SetSashExtraData(int index, INT_PTR value);
  SASH_WndProc GetSashWindowProc() const { return m_wndproc; }
  void SetSashWindowProc(SASH_WndProc p) { m_wndproc = p; }
  SASH_DlgProc GetSashDialogProc() const { return m_dlgproc; }
  void SetSashDialogProc(SASH_DlgProc p) { m_dlgproc = p; }
  long Tag() const override { return (long)m_tag; }
  void SetTag(INT_PTR tag) { m_tag = tag; }
  HMENU SashGetMenu() const { return m_menu; }
  void SashSetMenu(HMENU menu) { m_menu = menu; }
  bool SashHasBeenDestroyed() const { return m_hashaddestroy != 0; }
  bool SashCanPostMessage() const { return m_hashaddestroy == 0; }
  bool SashCapChangeNotify() const { return true; }
  int SashEnumProps(PROPENUMPROCEX callback, LPARAM lp);
  void* SashGetProp(const char* name, bool wantRemove);
  int SashSetProp(const char* name, void* value);
  void GetSashPaintInfo(PAINTSTRUCT* ps) const;
  platform::gpu::GLContext* SashGetGLContext() const { return m_glctx.get(); }
  void SashSetGLContext(std::unique_ptr<platform::gpu::GLContext> context) { m_glctx = std::move(context); }
  const char* OnSashGetText() const { return m_titlestr; }
  void OnSashSetText(const char* text);
  void SashSetExtendedStyle(int style);
  int SashGetExtendedStyle() const { return m_supports_ddrop << 4; }
  unsigned SashCreateWindowFlags() const { return m_create_windowflags; }
  void SetSashCreateWindowFlags(unsigned f) { m_create_windowflags = f; }
  const char* GetSashClass() const { return m_classname; }
  void SetSashClass(const char* name) { m_classname = name; }
  void SetEnabled(bool on) { m_enabled = on ? 1 : 0; }
  void SetEnabledSashNoFocus() { m_enabled = -1; }
  int EnabledState() const { return m_enabled; }
  bool IsEnabled() const override { return m_enabled != 0; }
  void SetOpaque(bool on) { m_isopaque = on; }
  bool IsOpaque() const override { return m_isopaque; }
  bool IsFlipped() const override { return m_flip; }
  void SetFlip(bool on) { m_flip = on; }
  int DestroyState() const { return m_hashaddestroy; }
  unsigned char DirtyBits() const { return m_isdirty; }
  void SetDirtyBits(unsigned char bits) { m_isdirty = bits; }
  bool AllowNoMiddleMan() const { return m_allow_nomiddleman; }
  void SetAllowNoMiddleMan(bool on) { m_allow_nomiddleman = on; }
  HWND LastTopLevelOwner() const { return m_lastTopLevelOwner; }
  void SetLastTopLevelOwner(HWND w) { m_lastTopLevelOwner = w; }
  bool RespondsTo(std::string_view selector) const override;
  bool AcceptsFirstResponder() const override;

  // The paint routine: sends WM_NCCALCSIZE, WM_NCPAINT and WM_PAINT with dc as the paint
  // context for the rectangle (view coordinates).
  void DrawSashViewRectImpl(const platform::Rect& rect, HDC dc, bool metal);
  // The platform's draw request.
  void Draw(platform::Graphics& g, const platform::Rect& dirty) override;
  // Moving or resizing sends WM_SIZE and invalidates the parent.
  void SetFrame(const platform::Rect& frame) override;
  // A timer tick of id (WM_TIMER).
  void SashTimer(UINT_PTR id);

  // GPU presentation (sash-metal.cpp).
  SashMetalView& Metal() { return m_metal; }
  const SashMetalView& Metal() const { return m_metal; }
  bool SashWantsMetal() const { return m_metal.m_use_metal > 0; }
  // Draws the view through WM_PAINT into its GPU texture and presents it (area in view
  // coordinates; NULL or direct mode: the whole client area).
  void SashDrawMetal(const RECT* area);
  // Picks the view's GPU device: again after a change of the screens or once its device is
  // lost, the device of its window's screen. Starts over with a fresh texture when it changes,
  // and then answers true.
  bool SashChooseMetalDevice();
  // After a paint whose device turned out lost: lists the whole view for the next pass.
  void SashRepaintIfDeviceLost();

  // Input as messages to the window procedure (sash-input-view.cpp, sash-input-drop.cpp).
  void MouseDown(const platform::Event& e) override;
  void MouseUp(const platform::Event& e) override;
  void MouseDragged(const platform::Event& e) override;
  void MouseMoved(const platform::Event& e) override;
  void RightMouseDown(const platform::Event& e) override;
  void RightMouseUp(const platform::Event& e) override;
  void RightMouseDragged(const platform::Event& e) override;
  void OtherMouseDown(const platform::Event& e) override;
  void OtherMouseUp(const platform::Event& e) override;
  void OtherMouseDragged(const platform::Event& e) override;
  void ScrollWheel(const platform::Event& e) override;
  void KeyDown(const platform::Event& e) override;
  void KeyUp(const platform::Event& e) override;
  void MagnifyWithEvent(const platform::Event& e) override;
  void SwipeWithEvent(const platform::Event& e) override;
  void RotateWithEvent(const platform::Event& e) override;
  // A click that activates the window reaches an enabled view, which is told
  // (WM_MOUSEACTIVATE, and its superview too).
  bool AcceptsFirstMouse(const platform::Event& e) override;
  bool BecomeFirstResponder() override;
  bool ResignFirstResponder() override;
  unsigned DraggingEntered(const platform::DragInfo& info) override;
  unsigned DraggingUpdated(const platform::DragInfo& info) override;
  void DraggingExited() override;
  bool PerformDragOperation(const platform::DragInfo& info) override;
  // A dropped-file list for the drag: returned (the caller frees it) with retGlob, else
  // sent as WM_DROPFILES and freed, answering non-null. NULL when nothing is dropped.
  void* SashExtendedDragOp(const platform::DragInfo& info, bool retGlob);
  bool WantsDrags() const override { return m_supports_ddrop != 0; }
  // Assistive technology's questions, with the element the window procedure supplies
  // (sash-input-access.cpp).
  platform::AccessibleElement* SashAccessibleElement();
  platform::AccessibleObject AccessibilityHitTest(platform::Point screen) override;
  platform::AccessibleObject AccessibilityFocusedElement() override;
  std::vector<platform::AccessibleObject> AccessibilityChildren() override;
  bool AccessibilityIsIgnored() const override;
  // The window text.
  std::string AccessibilityLabel() const override;
  int SashIsFakeRightMouse() const { return m_isfakerightmouse; }

protected:
  explicit Sash_vQuavermill_hwnd(const platform::Rect& frame);
  ~Sash_vQuavermill_hwnd() override;
  void ViewDidHide() override;
  void ViewDidUnhide() override;
  void DidAddSubview(platform::View* v) override;
  void WillRemoveSubview(platform::View* v) override;

private:
  LRESULT DestructionSequence(WPARAM wParam, LPARAM lParam);
  LRESULT CallWndProc(UINT msg, WPARAM wParam, LPARAM lParam);
  void SendKey(UINT msg, const platform::Event& e);
  void SendGesture(const platform::Event& e, unsigned id, unsigned long long beginArguments,
                   unsigned long long endArguments, int dx, int dy);
  void RunDialogCreation(const SASH_DialogResourceIndex* res, HWND parent, SASH_DlgProc proc, LPARAM param);
  void SashUpdateMetalGravity();
  void SashPresentMetalTexture(void* deviceCtx);
  // Shows the last presented pixels in g (a redraw of the window underneath); lists the whole
  // view for the next pass when there are none or they cannot be read.
  void SashShowMetal(platform::Graphics& g);
  // Off the redraw list, with the paint's texture and drawable released.
  void SashLeaveMetal();

  int m_enabled = 1;
  SASH_DlgProc m_dlgproc = nullptr;
  SASH_WndProc m_wndproc;
  INT_PTR m_userdata = 0;
  INT_PTR m_extradata[32] = {};
  INT_PTR m_tag = 0;
  int m_isfakerightmouse = 0;
  unsigned char m_hashaddestroy = 0;
  HMENU m_menu = nullptr;
  bool m_flip = true;
  unsigned char m_supports_ddrop = 0;
  unsigned char m_paintctx_used = 0;
  HDC m_paintctx_hdc = nullptr;
  WindowPropRec* m_props = nullptr;
  platform::Rect m_paintctx_rect;
  bool m_isopaque = true;
  char m_titlestr[1024] = {};
  unsigned m_create_windowflags = 0;
  std::unique_ptr<platform::gpu::GLContext> m_glctx;  // the view's own OpenGL context (sash-gl.cpp)
  unsigned char m_isdirty = 3;
  bool m_allow_nomiddleman = true;
  HWND m_lastTopLevelOwner = nullptr;
  const char* m_classname = nullptr;
  SashMetalView m_metal;
};

// The procedure every view starts with: paints the dialog background, then hands the
// message to the dialog procedure and DefWindowProc.
LRESULT SashDialogDefaultWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
void SASH_SetWindowFlip(HWND h, bool flip);
void SASH_DoDialogColorUpdates(HWND dialog, SASH_DlgProc proc, bool reset);
// Makes a top-level window around a view (which becomes its content) and returns the
// window's handle; style mask bits: 1 titled, 2 closable, 4 miniaturisable, 8 resizable.
// The owner (a window, or a view standing for its window) adds the new window to the
// windows it owns.
HWND SASH_CreateModelessFrameForWindow(HWND view, HWND owner, unsigned styleMask);

// A top-level window of the layer: it may have an owner window and owns windows of its
// own, which are destroyed with it. Neither link holds a reference; each side unlinks
// itself when it is destroyed or released.
class Sash_vQuavermill_modelesswindow : public platform::Window
{
public:
  Sash_vQuavermill_modelesswindow(const platform::Rect& frame, unsigned styleMask);

  platform::Window* SashGetOwner() const { return m_owner; }
  void SashSetOwner(platform::Window* owner) { m_owner = owner; }
  // The owned windows, the one added last first.
  std::vector<platform::Window*>& SashGetOwnerWindowHead() { return m_ownedwnds; }
  // Adds a window not yet in the list at its head and makes this window its owner.
  void SashAddOwnedWindow(platform::Window* w);
  void SashRemoveOwnedWindow(platform::Window* w);
  // Detaches the whole list, then destroys each window in it.
  void SashDestroyAllOwnedWindows();
  // Destroy bookkeeping: owned windows are destroyed, and the window leaves its owner
  // (which becomes key when this window was).
  void SashDoDestroyStuff();

  // Options kept for the focus and shell functions and ShowWindow.
  int m_wantraiseamt = 0;
  bool m_wantInitialKeyWindowOnShow = false;
  bool m_disableMonitorAutosize = false;
  bool m_enabled = true;
  std::string m_representedFile;
  bool m_documentEdited = false;
  HWND m_defaultButton = nullptr;  // checked with IsWindow before use
  // A modal dialog box rather than a modeless window (see Sash_vQuavermill_dialogbox).
  virtual bool SashIsDialogBox() const { return false; }
  // The size limits after the content view's WM_GETMINMAXINFO answer; a user's resize
  // keeps to them.
  platform::Size SashMinSize();
  platform::Size SashMaxSize();
  platform::Size ResizeMinSize() override { return SashMinSize(); }
  platform::Size ResizeMaxSize() override { return SashMaxSize(); }
  // The full-screen toggle: message 0x399 to the content view first.
  void SashToggleFullScreen(void* sender);

protected:
  ~Sash_vQuavermill_modelesswindow() override;
  // The platform's window events as messages to the content view (sash-dlg-frame.cpp).
  bool ShouldClose() override;
  void DidResize() override;
  void DidMove() override;
  void DidBecomeKey() override;
  void DidResignKey() override;
  // The menu shown while this window is key.
  virtual HMENU SashMenuWhenKey();

private:
  platform::Window* m_owner = nullptr;
  std::vector<platform::Window*> m_ownedwnds;
  platform::Size m_lastFrameSize;
  bool m_lastZoom = false;
};

// Replaces a top-level window by one of the caption style given (WS_CAPTION bits, with
// WS_THICKFRAME for a resizable frame) holding the same content, title, frame, level,
// owner, owned and child windows; the old window is destroyed. Left as it was when the
// new window cannot be made.
void SASH_RebuildTopLevelWindow(platform::Window* w, unsigned style);

// The layer window that owns windows, for a window handle or a view in one; else null.
Sash_vQuavermill_modelesswindow* SASH_OwnerWindowOf(HWND h);

// When set, only this window's timers fire.
extern HWND g_sash_only_timerhwnd;

// ---------------------------------------------------------------------------------------
// Dispatch

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void SASH_BroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam);
// How controls answer the Win32 control messages sent to them; installed by the controls
// code. Returns true with *result set when it took the message.
typedef bool (*SASH_ControlMessageProc)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
void SASH_Internal_SetControlMessageProc(SASH_ControlMessageProc proc);

// ---------------------------------------------------------------------------------------
// Hierarchy and attributes

BOOL IsWindow(HWND h);
BOOL IsWindowVisible(HWND h);
BOOL IsChild(HWND parent, HWND child);
HWND GetParent(HWND h);
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND h, int code);
HWND GetDlgItem(HWND dlg, int id);
HWND FindWindowEx(HWND parent, HWND after, const char* className, const char* windowName);
typedef BOOL (*WNDENUMPROC)(HWND, LPARAM);
BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam);
HWND SASH_NavigateUpScrollClipViews(HWND h);

LONG_PTR GetWindowLong(HWND h, int index);
LONG_PTR SetWindowLong(HWND h, int index, LONG_PTR value);
BOOL GetDlgItemText(HWND dlg, int id, char* buf, int size);
BOOL SetDlgItemText(HWND dlg, int id, const char* text);
int GetWindowTextLength(HWND h);
int GetClassName(HWND h, char* buf, int size);
void SASH_SetClassName(HWND h, const char* name);
// A caption with its '&' markers removed (free() it); the pair is remembered.
char* SASH_CStringToCFString_FilterPrefix(const char* text);
const char* SASH_GetRecentPrefixRemoval(const char* filtered);
void SASH_Internal_ClearPrefixRemovals();

void ShowWindow(HWND h, int cmd);
void DestroyWindow(HWND h);
void SASH_CloseWindow(HWND h);
void EnableWindow(HWND h, int enable);
BOOL IsWindowEnabled(HWND h);
HWND SetCapture(HWND h);
void ReleaseCapture();
HWND GetCapture();
BOOL SetProp(HWND h, const char* name, void* value);
void* GetProp(HWND h, const char* name);
void* RemoveProp(HWND h, const char* name);
int EnumPropsEx(HWND h, PROPENUMPROCEX callback, LPARAM lParam);

// ---------------------------------------------------------------------------------------
// Geometry and painting

BOOL GetWindowRect(HWND h, RECT* r);
void GetClientRect(HWND h, RECT* r);
void ClientToScreen(HWND h, POINT* p);
void ScreenToClient(HWND h, POINT* p);
void GetWindowContentViewRect(HWND h, RECT* r);
// A top-level window resized with SWP_NOMOVE keeps its top-left corner; one given a new size
// is moved back inside the work area of its screen where it would leave it, unless the user
// is resizing it by a drag inside it (platform::Window::InLiveResize).
void SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, int flags);
HWND WindowFromPoint(POINT p);
void SASH_GetViewPort(RECT* out, const RECT* source, bool workArea);
int GetSystemMetrics(int index);
BOOL ScrollWindow(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip);
BOOL InvalidateRect(HWND h, const RECT* r, int erase);
void UpdateWindow(HWND h);
void SASH_FlushWindow(HWND h);
HDC BeginPaint(HWND h, PAINTSTRUCT* ps);
BOOL EndPaint(HWND h, PAINTSTRUCT* ps);
void SASH_DrawFocusRect(HWND h, RECT* rect, void** handle);
BOOL SASH_IsRetinaHWND(HWND h);
void SetAllowNoMiddleManRendering(HWND h, bool allow);
extern int g_sash_disable_retina;
