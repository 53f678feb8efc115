// ideck::icanvas::ICanvasLinux: the graphics context of the editor on Linux. It derives from
// the Vellum back end and adds what needs the platform: its view (ICanvasView, a
// platform::View placed in the host's window) with the GPU layer every frame is composited
// onto and the redraw timer, conversions between GUI points and the window, the cursor kind,
// and font loading through FontHelpers. Main thread only.
//
// The editor delegate constructs, opens, closes and deletes it.
#pragma once

#include "ICanvas/Platforms/ICanvasVellum.h"
#include "KIT/KIT_String.h"
#include "platform/Ref.h"

namespace platform {
class View;
}

namespace ideck::icanvas {

class ICanvasView;

class ICanvasLinux : public ICanvasVellum
{
public:
  ICanvasLinux(ICEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);
  ~ICanvasLinux() override;

  // ---- window ----
  // parent: a platform::View* to add the editor's view to, or null. Answers the view.
  void* OpenWindow(void* parent) override;
  void CloseWindow() override;
  // Makes the renderer again on a new GPU device after the old one was lost: the device, the
  // images and fonts (the layout loads them again, its controls attached anew with the values
  // of their parameters) and the main framebuffer; the next frame is drawn whole. False when
  // no new device could be made: the editor then has no controls and draws nothing (its view
  // tells the user once), and takes events harmlessly, so the host around it stays usable.
  bool RebuildRenderer();
  void* GetWindow() override;
  bool WindowIsOpen() override { return GetWindow() != nullptr; }
  void PlatformResize(bool parentHasResized) override;
  // From the room of the view's window in its work area, less what the window holds besides
  // the view (its menu bar).
  bool GetRoomOnScreen(float& width, float& height) override;
  ICanvasView* GetView() const;
  void OnControlDirtied() override;
  // An unmoved frame: the view reads the present region from the main framebuffer.
  bool PresentMainFrameBuffer() override;

  // ---- pointer and cursor ----
  void GetMouseLocation(float& x, float& y) const override;
  void HideMouseCursor(bool hide = true, bool lock = true) override;
  void MoveMouseCursor(float x, float y) override;
  ECursor SetMouseCursor(ECursor cursorType = kArrow) override;
  // The pointer-lock step of every mouse event: records x, y as the previous position
  // unless the cursor is hidden and locked; then it puts the pointer back at the lock point
  // (when the event is off it) and answers the unchanged position, so the event's motion
  // counts from there.
  void DoCursorLock(float x, float y, float& prevX, float& prevY);
  // Records where the pointer is: the lock point (screen) and the cursor position (GUI points).
  void StoreCursorPosition();
  // Warps the pointer to a screen point (origin bottom left, y upward).
  void RepositionCursor(double x, double y);
  // GUI points to screen coordinates and back; without a view PointToScreen changes nothing
  // and a view outside a window converts through the origin.
  void PointToScreen(float& x, float& y) const;
  void ScreenToPoint(float& x, float& y) const;

  // ---- services ----
  // Closes an open platform text field without handing its text on.
  void ForceEndUserEdit() override;
  bool GetTextFromClipboard(KIT_String& str) override;
  bool SetTextInClipboard(const char* str) override;
  void UpdateTooltips() override {}
  EMsgBoxResult ShowMessageBox(const char* str, const char* caption, EMsgBoxType type) override;
  void PromptForFile(KIT_String& fileName, KIT_String& path, EFileAction action = kFileOpen, const char* ext = "",
                     const char* title = "") override;
  void PromptForDirectory(KIT_String& dir) override;
  bool PromptForColor(IColor& color, const char* str = "") override;
  bool OpenURL(const char* url, const char* msgWindowTitle = nullptr, const char* confirmMsg = nullptr,
               const char* errMsgOnFailure = nullptr) override;
  bool RevealPathInExplorerOrFinder(KIT_String& path, bool select = false) override;
  bool SetFilePathInClipboard(const char* path) override;
  const char* GetPlatformAPIStr() override { return "GTK"; }
  void CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length,
                               const char* str) override;
  IPopupMenu* CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds, bool& isAsync) override;

  // ---- fonts ----
  PlatformFontPtr LoadPlatformFont(const char* fontID, const char* fileNameOrResID) override;
  PlatformFontPtr LoadPlatformFont(const char* fontID, void* data, int dataSize) override;
  PlatformFontPtr LoadPlatformFont(const char* fontID, const char* fontName, ETextStyle style) override;
  void CachePlatformFont(const char* fontID, const PlatformFontPtr& font) override;

  const char* GetBundleID() const override { return mBundleID.Get(); }
  const char* GetAppGroupID() const override { return mAppGroupID.Get(); }
  void SetBundleID(const char* id) { mBundleID.Set(id); }
  void SetAppGroupID(const char* id) { mAppGroupID.Set(id); }

private:
  platform::Ref<platform::View> mView;
  float mCursorX = 0.f, mCursorY = 0.f;  // the last pointer position, GUI points
  double mCursorLockX = 0., mCursorLockY = 0.;  // where a hidden, locked pointer is held (screen)
  KIT_String mBundleID;
  KIT_String mAppGroupID;
};

}  // namespace ideck::icanvas
