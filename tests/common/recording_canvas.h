// A graphics context for tests: every back-end call is written to a log as one line of
// text, so tests can check the order of drawing, the clipping and the dirty regions exactly.
// Images are decoded with the toolkit's decoder and kept as pixels. Pop-up menus and text
// fields answer on the next turn of the main loop with the answers set through
// platform::testing, as the platform's own do. Its window is a flag.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ICanvas/ICanvas.h"
#include "ICanvas/ICanvasEditorDelegate.h"
#include "ICanvas/Image/ICanvasImage.h"
#include "platform/RunLoop.h"
#include "platform/Testing.h"

namespace qmtest {

using namespace ideck::icanvas;

// A plug-in object's editor side that ignores gestures: enough for a canvas to stand on.
class NullPlug : public ICEditorDelegate
{
public:
  explicit NullPlug(int nParams = 0) : ICEditorDelegate(nParams) {}
  void BeginInformHostOfParamChangeFromUI(int) override {}
  void EndInformHostOfParamChangeFromUI(int) override {}
};

// A back-end image holding decoded pixels.
class TestBitmap : public APIBitmap
{
public:
  TestBitmap(int id, int w, int h, float scale, float drawScale, std::vector<uint8_t> rgba = {})
      : APIBitmap(id, w, h, scale, drawScale), pixels(std::move(rgba))
  {}
  std::vector<uint8_t> pixels;
};

class TestFont : public PlatformFont
{
public:
  explicit TestFont(std::string n) : name(std::move(n)) {}
  std::string name;
};

inline std::string Fmt(float v)
{
  char b[32];
  snprintf(b, sizeof(b), "%g", v);
  return b;
}

inline std::string Fmt(const IRECT& r) { return Fmt(r.L) + "," + Fmt(r.T) + "," + Fmt(r.R) + "," + Fmt(r.B); }

class RecordingCanvas : public ICanvas
{
public:
  RecordingCanvas(ICEditorDelegate& dlg, int w = 400, int h = 300, float scale = 1.f) : ICanvas(dlg, w, h, 60, scale) {}
  ~RecordingCanvas() override { ++*sDeleted; }

  // Every back-end call, in order.
  std::vector<std::string> log;
  // The lines of the log that start with prefix.
  std::vector<std::string> Lines(const std::string& prefix) const
  {
    std::vector<std::string> out;
    for (const std::string& l : log)
      if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
  }

  bool windowOpen = false;
  std::function<void()> onOpen;  // runs inside OpenWindow (a platform class lays out here)
  std::function<void()> onClose;  // runs inside CloseWindow
  float mouseX = 0.f, mouseY = 0.f;
  int messageBoxAnswer = kNO;
  std::vector<std::string> messageBoxes;
  std::vector<std::string> openedURLs;
  int platformResizes = 0;
  int loadedImages = 0;
  // The room on screen GetRoomOnScreen answers (width, height in window points); none while
  // either is 0.
  float roomW = 0.f, roomH = 0.f;
  // Counts deleted canvases (tests point it at a counter of their own).
  static inline int sDeletedDefault = 0;
  static inline int* sDeleted = &sDeletedDefault;

  // ---- back end ----
  using ICanvas::DrawBitmap;
  void BeginFrame() override
  {
    ICanvas::BeginFrame();
    log.push_back("begin");
  }
  void EndFrame() override { log.push_back("end"); }
  void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, const IBlend*) override
  {
    log.push_back("bitmap " + std::string(bitmap.GetResourceName()) + " " + Fmt(dest) + " from " +
                  std::to_string(srcX) + "," + std::to_string(srcY));
  }
  IColor GetPoint(int, int) override { return COLOR_BLACK; }
  void* GetDrawContext() override { return nullptr; }
  const char* GetDrawingAPIStr() override { return "recording"; }
  bool BitmapExtSupported(const char* ext) override { return ImageExtSupported(ext); }
  void PathClear() override { log.push_back("clear"); }
  void PathClose() override { log.push_back("close"); }
  void PathArc(float cx, float cy, float r, float a1, float a2, EWinding) override
  {
    log.push_back("arc " + Fmt(cx) + "," + Fmt(cy) + " r" + Fmt(r) + " " + Fmt(a1) + "-" + Fmt(a2));
  }
  void PathMoveTo(float x, float y) override { log.push_back("move " + Fmt(x) + "," + Fmt(y)); }
  void PathLineTo(float x, float y) override { log.push_back("line " + Fmt(x) + "," + Fmt(y)); }
  void PathSetWinding(bool clockwise) override { log.push_back(std::string("winding ") + (clockwise ? "1" : "0")); }
  void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) override
  {
    log.push_back("cubic " + Fmt(c1x) + "," + Fmt(c1y) + " " + Fmt(c2x) + "," + Fmt(c2y) + " " + Fmt(x2) + "," +
                  Fmt(y2));
  }
  void PathQuadraticBezierTo(float cx, float cy, float x2, float y2) override
  {
    log.push_back("quad " + Fmt(cx) + "," + Fmt(cy) + " " + Fmt(x2) + "," + Fmt(y2));
  }
  void PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options, const IBlend*) override
  {
    log.push_back("stroke " + Paint(pattern) + " w" + Fmt(thickness) + (options.mPreserve ? " preserve" : "") +
                  (options.mDash.mCount ? " dash" + std::to_string(options.mDash.mCount) : ""));
    lastStroke = options;
    lastPattern = pattern;
  }
  void PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend*) override
  {
    log.push_back("fill " + Paint(pattern) + " rule" + std::to_string(options.mFillRule) +
                  (options.mPreserve ? " preserve" : ""));
    lastPattern = pattern;
  }
  void PathTransformSetMatrix(const IMatrix& m) override
  {
    log.push_back("matrix " + Fmt((float)m.mXX) + "," + Fmt((float)m.mYX) + "," + Fmt((float)m.mXY) + "," +
                  Fmt((float)m.mYY) + "," + Fmt((float)m.mTX) + "," + Fmt((float)m.mTY));
  }
  void SetClipRegion(const IRECT& r) override { log.push_back("clip " + Fmt(r)); }
  void UpdateLayer() override { log.push_back("layer " + std::to_string(LayerDepth())); }
  APIBitmap* LoadAPIBitmap(const char* path, int scale, ideck::EResourceLocation, const char*) override
  {
    DecodedImage image;
    if (!DecodeImageFile(path, image)) return nullptr;
    ++loadedImages;
    return new TestBitmap(++mNextImage, image.width, image.height, (float)scale, 1.f, std::move(image.rgba));
  }
  APIBitmap* LoadAPIBitmap(const char*, const void* data, int size, int scale) override
  {
    DecodedImage image;
    if (!DecodeImage(data, size, image)) return nullptr;
    ++loadedImages;
    return new TestBitmap(++mNextImage, image.width, image.height, (float)scale, 1.f, std::move(image.rgba));
  }
  APIBitmap* CreateAPIBitmap(int w, int h, float scale, double drawScale, bool) override
  {
    return new TestBitmap(++mNextImage, w, h, scale, (float)drawScale);
  }
  bool LoadAPIFont(const char* fontID, const PlatformFontPtr&) override
  {
    log.push_back(std::string("font ") + fontID);
    return true;
  }
  int AlphaChannel() const override { return 3; }
  bool FlippedBitmap() const override { return false; }
  float DoMeasureText(const IText& text, const char* str, IRECT& bounds) const override
  {
    // Every character is half the font size wide.
    const float w = (float)strlen(str) * text.mSize * 0.5f;
    bounds = IRECT(bounds.L, bounds.T, bounds.L + w, bounds.T + text.mSize);
    return w;
  }
  void DoDrawText(const IText&, const char* str, const IRECT& bounds, const IBlend*) override
  {
    log.push_back("text '" + std::string(str) + "' " + Fmt(bounds));
  }

  // ---- platform ----
  void GetMouseLocation(float& x, float& y) const override
  {
    x = mouseX;
    y = mouseY;
  }
  void HideMouseCursor(bool hide, bool lock) override
  {
    mCursorHidden = hide;
    mCursorLock = lock;
  }
  void MoveMouseCursor(float x, float y) override
  {
    mouseX = x;
    mouseY = y;
  }
  void ForceEndUserEdit() override {}
  void* OpenWindow(void* parent) override
  {
    windowOpen = true;
    if (onOpen) onOpen();
    return parent ? parent : this;
  }
  void CloseWindow() override
  {
    windowOpen = false;
    if (onClose) onClose();
  }
  void* GetWindow() override { return windowOpen ? this : nullptr; }
  bool GetTextFromClipboard(KIT_String& str) override
  {
    str.Set(mClipboard.c_str());
    return true;
  }
  bool SetTextInClipboard(const char* str) override
  {
    mClipboard = str ? str : "";
    return true;
  }
  void UpdateTooltips() override {}
  EMsgBoxResult ShowMessageBox(const char* str, const char* caption, EMsgBoxType type) override
  {
    messageBoxes.push_back(std::string(caption ? caption : "") + ": " + (str ? str : "") + " (" +
                           std::to_string((int)type) + ")");
    return (EMsgBoxResult)messageBoxAnswer;
  }
  void PromptForFile(KIT_String&, KIT_String&, EFileAction, const char*, const char*) override {}
  void PromptForDirectory(KIT_String&) override {}
  bool PromptForColor(IColor&, const char*) override { return false; }
  bool OpenURL(const char* url, const char*, const char*, const char*) override
  {
    openedURLs.push_back(url ? url : "");
    return true;
  }
  PlatformFontPtr LoadPlatformFont(const char*, const char* file) override
  {
    if (!file || !*file) return nullptr;
    return std::make_unique<TestFont>(file);
  }
  PlatformFontPtr LoadPlatformFont(const char*, void* data, int size) override
  {
    if (!data || size <= 0) return nullptr;
    return std::make_unique<TestFont>("memory");
  }
  PlatformFontPtr LoadPlatformFont(const char*, const char* name, ETextStyle) override
  {
    return std::make_unique<TestFont>(name ? name : "");
  }
  void CachePlatformFont(const char* fontID, const PlatformFontPtr&) override
  {
    log.push_back(std::string("cache font ") + fontID);
  }
  // The text field answers on the next turn of the main loop.
  void CreatePlatformTextEntry(int paramIdx, const IText&, const IRECT& bounds, int length, const char* str) override
  {
    log.push_back("textentry " + std::to_string(paramIdx) + " " + Fmt(bounds) + " " + std::to_string(length) + " '" +
                  str + "'");
    platform::RunLoop::Post([this] {
      std::string text;
      if (platform::TakeTextAnswer(text)) SetControlValueAfterTextEdit(text.c_str());
      ++completions;
    });
  }
  // The menu answers on the next turn of the main loop, as the platform's does.
  IPopupMenu* CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds, bool& isAsync) override
  {
    std::string items;
    for (int i = 0; i < menu.NItems(); ++i)
      items += std::string(i ? "|" : "") + menu.GetItemText(i) + (menu.GetItem(i)->GetChecked() ? "*" : "");
    log.push_back("menu '" + std::string(menu.GetRootTitle()) + "' " + items + " at " + Fmt(bounds));
    isAsync = true;
    platform::RunLoop::Post([this, &menu] {
      const int item = platform::TakeMenuAnswer();
      menu.SetChosenItemIdx(item);
      SetControlValueAfterPopupMenu(item >= 0 ? &menu : nullptr);
      ++completions;
    });
    return nullptr;
  }
  void PlatformResize(bool) override { ++platformResizes; }
  bool GetRoomOnScreen(float& w, float& h) override
  {
    w = roomW;
    h = roomH;
    return roomW > 0.f && roomH > 0.f;
  }

  // Runs the main loop until a posted menu or text field has answered.
  bool WaitForCompletion()
  {
    const int before = completions;
    for (int round = 0; round < 1000 && completions == before; ++round) platform::RunLoop::RunPending(1);
    return completions > before;
  }
  int completions = 0;

  IStrokeOptions lastStroke;
  IPattern lastPattern;

private:
  static std::string Paint(const IPattern& p)
  {
    if (p.mType != kSolidPattern)
      return std::string(p.mType == kLinearPattern ? "linear" : "radial") + "/" + std::to_string(p.mNStops);
    const IColor& c = p.mStops[0].mColor;
    return "(" + std::to_string(c.A) + "," + std::to_string(c.R) + "," + std::to_string(c.G) + "," +
           std::to_string(c.B) + ")";
  }

  int mNextImage = 0;
  std::string mClipboard;
};

// Display ticks of a canvas (which run its animations) until done() holds, calling each()
// after every tick; false after a generous deadline.
template <class F>
bool TickUntil(ICanvas& g, F done, const std::function<void()>& each = nullptr)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  IRECTList rects;
  while (!done())
  {
    if (std::chrono::steady_clock::now() > deadline) return false;
    rects.Clear();
    g.IsDirty(rects);
    if (each) each();
  }
  return true;
}

}  // namespace qmtest
