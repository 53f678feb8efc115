// The GUI toolkit's value types: rectangles and rectangle lists, colours, text styles,
// blends, paints, transforms, stroke and fill options, pointer samples and the integer
// enumerations. Plain copyable records with inline operations; every GUI source uses them.
//
// Sections: enumerations; IRECT; IRECTList; IColor; IText; IBlend; IMatrix and IPattern;
// stroke and fill options; pointer samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "IDeck/IDeckEditorDelegate.h"  // ideck::IKeyPress

namespace ideck {

// Where a resource was found.
enum EResourceLocation : int
{
  kNotFound = 0,
  kAbsolutePath = 1
};

namespace icanvas {

// ---- enumerations (stored and passed as ints; the numbers are binding) ----

enum EBlend : int
{
  kBlendDefault = 0,
  kBlendSourceIn = 1,
  kBlendSourceOut = 2,
  kBlendSourceAtop = 3,
  kBlendDestOver = 4,
  kBlendDestIn = 5,
  kBlendDestOut = 6,
  kBlendDestAtop = 7,
  kBlendAdd = 8,
  kBlendXOR = 9
};

enum ECursor : int
{
  kArrow = 0,
  kIBeam,
  kWait,
  kCross,
  kUpArrow,
  kSizeNWSE,
  kSizeNESW,
  kSizeWE,
  kSizeNS,
  kSizeAll,
  kNo,
  kHand,
  kAppStarting,
  kHelp
};

enum EDirection : int
{
  kVertical = 0,
  kHorizontal = 1
};

enum ETextAlign : int
{
  kAlignNear = 0,
  kAlignCenter = 1,
  kAlignFar = 2
};

enum ETextVAlign : int
{
  kVAlignTop = 0,
  kVAlignMiddle = 1,
  kVAlignBottom = 2
};

enum ETextStyle : int
{
  kStyleNormal = 0,
  kStyleBold = 1,
  kStyleItalic = 2
};

enum EUIAppearance : int
{
  kLight = 0,
  kDark = 1
};

enum EUIResizerMode : int
{
  kResizeModeScale = 0,
  kResizeModeSize = 1
};

enum EFileAction : int
{
  kFileOpen = 0,
  kFileSave = 1,
  // A save chooser that only points at a place: the chosen file is not written, so nothing
  // asks about replacing it.
  kFileSaveLocation = 2
};

enum EMsgBoxType : int
{
  kMB_OK = 0,
  kMB_OKCANCEL = 1,
  kMB_YESNOCANCEL = 3,
  kMB_YESNO = 4,
  kMB_RETRYCANCEL = 5
};

enum EMsgBoxResult : int
{
  kOK = 1,
  kCANCEL = 2,
  kRETRY = 4,
  kYES = 6,
  kNO = 7
};

enum EWinding : int
{
  kCW = 0,
  kCCW = 1
};

// Kinds of touch gestures; nothing on this platform produces one.
enum EGestureType : int
{
  kUnknownGesture = 0,
  kDoubleTap,
  kTripleTap,
  kLongPress1,
  kLongPress2,
  kSwipeLeft,
  kSwipeRight,
  kSwipeUp,
  kSwipeDown,
  kPinch,
  kRotate
};

enum EFillRule : int
{
  kFillWinding = 0,
  kFillEvenOdd = 1,
  kFillPreserveWinding = 2
};

enum ELineCap : int
{
  kCapButt = 0,
  kCapRound = 1,
  kCapSquare = 2
};

enum ELineJoin : int
{
  kJoinMiter = 0,
  kJoinRound = 1,
  kJoinBevel = 2
};

enum EPatternType : int
{
  kSolidPattern = 0,
  kLinearPattern = 1,
  kRadialPattern = 2
};

enum EPatternExtend : int
{
  kExtendPad = 1,
  kExtendReflect = 2,
  kExtendRepeat = 3
};

// ---- IRECT: four edges in GUI points; all-zero is the empty rectangle ----

struct IRECT
{
  float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

  constexpr IRECT() = default;
  constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

  bool Empty() const { return L == 0.f && T == 0.f && R == 0.f && B == 0.f; }
  float W() const { return R - L; }
  float H() const { return B - T; }
  float MW() const { return (L + R) * 0.5f; }
  float MH() const { return (T + B) * 0.5f; }
  float Area() const { return W() * H(); }

  bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }
  bool operator!=(const IRECT& o) const { return !(*this == o); }

  IRECT GetPadded(float p) const { return {L - p, T - p, R + p, B + p}; }
  IRECT GetTranslated(float dx, float dy) const { return {L + dx, T + dy, R + dx, B + dy}; }
  IRECT GetScaled(float s) const { return {L * s, T * s, R * s, B * s}; }
  IRECT GetScaledAboutCentre(float f) const
  {
    const float hw = W() * 0.5f * f, hh = H() * 0.5f * f;
    return {MW() - hw, MH() - hh, MW() + hw, MH() + hh};
  }
  // Outward to whole device pixels at scale s.
  IRECT GetPixelAligned(float s) const
  {
    const float inv = 1.f / s;
    return {std::floor(L * s) * inv, std::floor(T * s) * inv, std::ceil(R * s) * inv, std::ceil(B * s) * inv};
  }
  IRECT GetCentredInside(float w, float h) const
  {
    const float l = MW() - w * 0.5f, t = MH() - h * 0.5f;
    return {l, t, l + w, t + h};
  }
  IRECT GetFromTop(float h) const { return {L, T, R, T + h}; }
  IRECT GetFromBottom(float h) const { return {L, B - h, R, B}; }
  IRECT GetFromLeft(float w) const { return {L, T, L + w, B}; }
  IRECT GetFromRight(float w) const { return {R - w, T, R, B}; }
  IRECT GetFromBRHC(float w, float h) const { return {R - w, B - h, R, B}; }
  IRECT SubRect(EDirection dir, int n, int i) const
  {
    if (dir == kHorizontal)
    {
      const float w = W() / (float)n;
      return {L + (float)i * w, T, L + (float)i * w + w, B};
    }
    const float h = H() / (float)n;
    return {L, T + (float)i * h, R, T + (float)i * h + h};
  }
  // Cell i of a grid numbered row by row; an index outside the grid gives the whole rectangle.
  IRECT GetGridCell(int i, int rows, int columns) const
  {
    if (rows <= 0 || columns <= 0 || i < 0 || i >= rows * columns) return *this;
    const float cw = W() / (float)columns, ch = H() / (float)rows;
    const float l = L + (float)(i % columns) * cw, t = T + (float)(i / columns) * ch;
    return {l, t, l + cw, t + ch};
  }

  IRECT Union(const IRECT& o) const
  {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B)};
  }
  // Not symmetric at shared edges: this.R == o.L intersects, o.R == this.L does not.
  bool Intersects(const IRECT& o) const { return !Empty() && !o.Empty() && R >= o.L && L < o.R && B >= o.T && T < o.B; }
  IRECT Intersect(const IRECT& o) const
  {
    if (!Intersects(o)) return {};
    return {std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B)};
  }
  bool Contains(const IRECT& o) const { return !Empty() && !o.Empty() && o.L >= L && o.R <= R && o.T >= T && o.B <= B; }
  bool Contains(float x, float y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }
  bool Mergeable(const IRECT& o) const
  {
    if (Empty() || o.Empty()) return true;
    if (L == o.L && R == o.R && ((T >= o.T && T <= o.B) || (o.T >= T && o.T <= B))) return true;
    return T == o.T && B == o.B && ((L >= o.L && L <= o.R) || (o.L >= L && o.L <= R));
  }
  // Moves (and only where it does not fit, shrinks) this rectangle into b; the far edges
  // end one point inside b.
  void Constrain(const IRECT& b)
  {
    if (b.L > L)
    {
      R = std::min(R + b.L - L, b.R - 1.f);
      L = b.L;
    }
    if (b.T > T)
    {
      B = std::min(B + b.T - T, b.B - 1.f);
      T = b.T;
    }
    if (R >= b.R)
    {
      L = std::max(L - (R - b.R + 1.f), b.L);
      R = b.R - 1.f;
    }
    if (B >= b.B)
    {
      T = std::max(T - (B - b.B + 1.f), b.T);
      B = b.B - 1.f;
    }
  }
};

// ---- IRECTList: the dirty regions of a frame ----

class IRECTList
{
public:
  void Add(const IRECT& r) { mRects.push_back(r); }
  int Size() const { return (int)mRects.size(); }
  const IRECT& Get(int i) const { return mRects[(size_t)i]; }
  void Set(int i, const IRECT& r) { mRects[(size_t)i] = r; }
  void Clear() { mRects.clear(); }
  // Not to be asked of an empty list.
  IRECT Bounds() const
  {
    IRECT r = mRects[0];
    for (size_t i = 1; i < mRects.size(); ++i) r = r.Empty() ? mRects[i] : (mRects[i].Empty() ? r : r.Union(mRects[i]));
    return r;
  }
  void PixelAlign(float scale)
  {
    for (IRECT& r : mRects) r = r.GetPixelAligned(scale);
  }
  // Drops rectangles inside others, cuts overlaps away and merges neighbours (in place).
  void Optimize();

private:
  void Remove(int i) { mRects.erase(mRects.begin() + i); }
  static IRECT Shrink(const IRECT& r, const IRECT& x);
  IRECT Split(const IRECT& r, const IRECT& x);

  std::vector<IRECT> mRects;
};

// ---- IColor: (A, R, G, B), each 0..255 ----

struct IColor
{
  int A = 255, R = 0, G = 0, B = 0;

  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}

  bool operator==(const IColor& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }
  bool operator!=(const IColor& o) const { return !(*this == o); }

  // Lightens (a > 0) or darkens R, G and B by int(a * 255); alpha is unchanged.
  void Contrast(float a)
  {
    const int c = (int)(a * 255.f);
    R = std::clamp(R + c, 0, 255);
    G = std::clamp(G + c, 0, 255);
    B = std::clamp(B + c, 0, 255);
  }
  IColor WithContrast(float a) const
  {
    IColor c = *this;
    c.Contrast(a);
    return c;
  }
};

// ---- IText: a text style ----

struct IText
{
  char mFont[64] = {};
  float mSize = 14.f;
  IColor mFGColor;
  IColor mTextEntryBGColor{255, 255, 255, 255};
  IColor mTextEntryFGColor;
  float mAngle = 0.f;
  int mAlign = kAlignCenter;
  int mVAlign = kVAlignMiddle;

  IText() { SetFont("Roboto-Regular"); }
  IText(float size, const IColor& fg, const char* font = nullptr, int align = kAlignCenter, int valign = kVAlignMiddle,
        float angle = 0.f, const IColor& entryBG = IColor(255, 255, 255, 255), const IColor& entryFG = IColor())
      : mSize(size),
        mFGColor(fg),
        mTextEntryBGColor(entryBG),
        mTextEntryFGColor(entryFG),
        mAngle(angle),
        mAlign(align),
        mVAlign(valign)
  {
    SetFont(font ? font : "Roboto-Regular");
  }

  // Copies at most 63 bytes of the name; the rest of the field is zero.
  void SetFont(const char* name)
  {
    memset(mFont, 0, sizeof(mFont));
    if (name) strncpy(mFont, name, sizeof(mFont) - 1);
  }

  bool operator==(const IText& o) const
  {
    return memcmp(mFont, o.mFont, sizeof(mFont)) == 0 && mSize == o.mSize && mFGColor == o.mFGColor &&
           mTextEntryBGColor == o.mTextEntryBGColor && mTextEntryFGColor == o.mTextEntryFGColor && mAngle == o.mAngle &&
           mAlign == o.mAlign && mVAlign == o.mVAlign;
  }
};

// ---- IBlend: a null IBlend* means method 0 at weight 1 ----

struct IBlend
{
  int mMethod = kBlendDefault;
  float mWeight = 1.f;

  constexpr IBlend() = default;
  constexpr IBlend(int method, float weight) : mMethod(method), mWeight(weight) {}
  bool operator==(const IBlend& o) const { return mMethod == o.mMethod && mWeight == o.mWeight; }
};

inline float BlendWeight(const IBlend* b) { return b ? b->mWeight : 1.f; }

// ---- IMatrix and IPattern ----

// Maps (x, y) to (xx·x + xy·y + tx, yx·x + yy·y + ty).
struct IMatrix
{
  double mXX = 1.0, mYX = 0.0, mXY = 0.0, mYY = 1.0, mTX = 0.0, mTY = 0.0;

  constexpr IMatrix() = default;
  constexpr IMatrix(double xx, double yx, double xy, double yy, double tx, double ty)
      : mXX(xx), mYX(yx), mXY(xy), mYY(yy), mTX(tx), mTY(ty)
  {}

  bool operator==(const IMatrix& o) const
  {
    return mXX == o.mXX && mYX == o.mYX && mXY == o.mXY && mYY == o.mYY && mTX == o.mTX && mTY == o.mTY;
  }
  void Transform(float& x, float& y) const
  {
    const double px = x, py = y;
    x = (float)(mXX * px + mXY * py + mTX);
    y = (float)(mYX * px + mYY * py + mTY);
  }
  // This × m: m is applied first, then this.
  IMatrix Multiplied(const IMatrix& m) const
  {
    return {mXX * m.mXX + mXY * m.mYX, mYX * m.mXX + mYY * m.mYX,       mXX * m.mXY + mXY * m.mYY,
            mYX * m.mXY + mYY * m.mYY, mXX * m.mTX + mXY * m.mTY + mTX, mYX * m.mTX + mYY * m.mTY + mTY};
  }
};

struct IColorStop
{
  IColor mColor;
  float mOffset = 0.f;
};

struct IPattern
{
  static constexpr int kMaxStops = 16;

  int mType = kSolidPattern;
  int mExtend = kExtendPad;
  IColorStop mStops[kMaxStops];
  int mNStops = 0;
  IMatrix mTransform;

  IPattern() = default;
  explicit IPattern(int type) : mType(type) {}
  // A solid paint: one stop of the colour at offset 0.
  IPattern(const IColor& c) { AddStop(c, 0.f); }  // NOLINT: colours convert to paints

  // Ignored once kMaxStops stops are in use.
  void AddStop(const IColor& c, float offset)
  {
    if (mNStops >= kMaxStops) return;
    mStops[mNStops].mColor = c;
    mStops[mNStops].mOffset = offset;
    ++mNStops;
  }
};

// ---- stroke and fill options ----

struct IStrokeOptions
{
  float mMiterLimit = 10.f;
  bool mPreserve = false;
  int mCapOption = kCapButt;
  int mJoinOption = kJoinMiter;
  struct Dash
  {
    float mArray[8] = {};
    float mOffset = 0.f;
    int mCount = 0;
    // Copies at most 8 lengths.
    void Set(const float* lengths, int count, float offset)
    {
      mCount = std::clamp(count, 0, 8);
      for (int i = 0; i < mCount; ++i) mArray[i] = lengths[i];
      mOffset = offset;
    }
  } mDash;
};

struct IFillOptions
{
  int mFillRule = kFillWinding;
  bool mPreserve = false;
};

// ---- pointer samples ----

struct IMouseMod
{
  bool L = false, R = false, S = false, C = false, A = false;
  uint64_t touchID = 0;
  float touchRadius = 0.f;

  constexpr IMouseMod() = default;
  constexpr IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false, uint64_t touch = 0)
      : L(l), R(r), S(s), C(c), A(a), touchID(touch)
  {}
};

struct IMouseInfo
{
  float x = 0.f, y = 0.f, dX = 0.f, dY = 0.f;
  IMouseMod ms;
};

struct IGestureInfo
{
  float x = 0.f, y = 0.f;
  float scale = 0.f, velocity = 0.f, angle = 0.f;
  int type = kUnknownGesture;
};

}  // namespace icanvas
}  // namespace ideck
