// ideck::IParam: one automatable value of the plug-in, with its shape (the mapping between
// plain and normalised values), display precision, flags and display texts.
#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>

#include "KIT/KIT_HeapBuf.h"
#include "KIT/KIT_String.h"

namespace ideck {

// A parameter. Everything but the value is set once, when the plug-in defines its
// parameters; the value is an atomic double that processing reads while the editor writes.
//
// Non-finite numbers never reach the stored value: a NaN given to Set, Constrain,
// FromNormalized, SetNormalized, ToNormalized or GetDisplay stands for the default (rounded
// and clamped into the range), +inf for the maximum and -inf for the minimum.
class IParam
{
public:
  // Value kind; every Init variant sets its own kind only while the kind is still none.
  enum EValueKind : int
  {
    kTypeNone = 0,
    kTypeBool = 1,
    kTypeInt = 2,
    kTypeEnum = 3,
    kTypeDouble = 4
  };

  // Unit codes. InitDouble stores whatever unit it is given.
  enum EParamUnit : int
  {
    kUnitPercentage = 0,
    kUnitSeconds = 1,
    kUnitMilliseconds = 2,
    kUnitDB = 4,
    kUnitDegrees = 8,
    kUnitFrequency = 12,
    kUnitCustom = 21
  };

  // Flag bits.
  enum EFlags : int
  {
    kFlagsNone = 0,
    kFlagStepped = 0x2,  // values are rounded to multiples of the step
    kFlagNegateDisplay = 0x4,  // the shown number is the negated value
    kFlagSignDisplay = 0x8  // non-zero numbers are shown with a sign
  };

  static constexpr int kMaxNameLen = 32;  // bytes of name, label, group and display texts

  // One text shown in place of the number for exactly this value.
  struct DisplayText
  {
    double mValue;
    char mText[kMaxNameLen];
  };

  // Makes the display text of a plain value (replaces the number and the display texts).
  using DisplayFunc = std::function<void(double value, KIT_String& text)>;

  // Mapping between plain and normalised (0 .. 1) values.
  class Shape
  {
  public:
    virtual ~Shape() {}
    // A new copy of the same shape (owned by the caller).
    virtual Shape* Clone() const = 0;
    // Prepares constants from the parameter's range.
    virtual void Init(const IParam& param) { (void)param; }
    // A hint for editors on how the curve looks.
    virtual int GetDisplayType() const = 0;
    virtual double NormalizedToValue(double n, const IParam& param) const = 0;
    virtual double ValueToNormalized(double v, const IParam& param) const = 0;
  };

  // min + n * (max - min).
  class ShapeLinear : public Shape
  {
  public:
    Shape* Clone() const override;
    int GetDisplayType() const override;
    double NormalizedToValue(double n, const IParam& param) const override;
    double ValueToNormalized(double v, const IParam& param) const override;
  };

  // min + n^e * (max - min). Positions below the start of the curve count as its start
  // (no negative base reaches pow).
  class ShapePowCurve : public Shape
  {
  public:
    explicit ShapePowCurve(double shape);
    Shape* Clone() const override;
    int GetDisplayType() const override;
    double NormalizedToValue(double n, const IParam& param) const override;
    double ValueToNormalized(double v, const IParam& param) const override;

    double mShape;  // exponent
  };

  // exp(add + n * mul), with add = ln m and mul = ln(max / m), m = min when min > 0 else 1e-8.
  class ShapeExp : public Shape
  {
  public:
    Shape* Clone() const override;
    void Init(const IParam& param) override;
    int GetDisplayType() const override;
    double NormalizedToValue(double n, const IParam& param) const override;
    double ValueToNormalized(double v, const IParam& param) const override;

    double mMul = 1.0;
    double mAdd = 1.0;
  };

  // Kind none, unit custom, value 0, range 0 .. 1, step 1, default 0, precision 0, no flags,
  // empty texts, a linear shape, no display function and no display texts.
  IParam();
  ~IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // The base of every initialiser. A maximum below min + step is raised to min + step; the
  // value becomes the default, rounded and clamped; the shape is cloned. Display texts stored
  // earlier are kept. Numbers that are not finite are mended: a non-finite min becomes 0, a
  // non-finite max becomes min, a non-finite step 0 (no rounding) and a negative step counts
  // by its size; a NaN default becomes min, an infinite one max or min.
  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", int flags = 0, const char* group = "", const Shape& shape = ShapeLinear(),
                  EParamUnit unit = kUnitCustom, DisplayFunc displayFunc = nullptr);
  // 0 .. 1, stepped, with the display texts (0, offText) and (1, onText).
  void InitBool(const char* name, bool defaultVal, const char* label = "", int flags = 0, const char* group = "",
                const char* offText = "off", const char* onText = "on");
  // minVal .. maxVal, stepped by 1.
  void InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label = "", int flags = 0,
               const char* group = "");
  // 0 .. n - 1, stepped, with display text i for value i.
  void InitEnum(const char* name, int defaultVal, std::initializer_list<const char*> texts, int flags = 0,
                const char* group = "");
  // 0 .. nEnums - 1, stepped; when firstText is not null, it and the next nEnums - 1 text
  // arguments become the display texts of 0 .. nEnums - 1.
  void InitEnum(const char* name, int defaultVal, int nEnums, const char* label = "", int flags = 0,
                const char* group = "", const char* firstText = nullptr, ...);
  void InitFrequency(const char* name, double defaultVal, double minVal, double maxVal, double step, int flags = 0,
                     const char* group = "");
  void InitSeconds(const char* name, double defaultVal, double minVal, double maxVal, double step, int flags = 0,
                   const char* group = "");
  void InitMilliseconds(const char* name, double defaultVal, double minVal, double maxVal, int flags = 0,
                        const char* group = "");
  void InitGain(const char* name, double defaultVal, double minVal, double maxVal, double step, int flags = 0,
                const char* group = "");
  void InitPercentage(const char* name, double defaultVal, double minVal, double maxVal, int flags = 0,
                      const char* group = "");
  void InitAngleDegrees(const char* name, double defaultVal, double minVal, double maxVal, int flags = 0,
                        const char* group = "");
  // Notes loNote .. hiNote as 0 .. hiNote - loNote, each with its note name and octave.
  void InitPitch(const char* name, int defaultVal, int loNote, int hiNote, int flags = 0, const char* group = "",
                 bool middleCisC4 = false);
  // A copy of other: the name with the first searchStr replaced by replaceStr, the group
  // replaced by newGroup when that is not empty, and other's display texts appended.
  void Init(const IParam& other, const char* searchStr = "", const char* replaceStr = "", const char* newGroup = "");

  // Plain value (atomic load); as bool (>= 0.5); as int (truncated, saturated to int's range).
  double Value() const { return mValue.load(); }
  bool Bool() const { return Value() >= 0.5; }
  int Int() const;

  // Rounds to the step (when stepped, halves away from zero), then clamps to min .. max.
  double Constrain(double v) const;
  // value = Constrain(v), atomic store.
  void Set(double v) { mValue.store(Constrain(v)); }
  // Constrain of the shape's plain value of n (n taken as 0 .. 1).
  double FromNormalized(double n) const;
  // Set(FromNormalized(n)): the rounding and clamping run twice.
  void SetNormalized(double n) { Set(FromNormalized(n)); }
  // The shape's normalised value of Constrain(v), clamped to 0 .. 1 (0 where the shape has
  // no answer, as for an empty range).
  double ToNormalized(double v) const;
  double GetNormalized() const { return ToNormalized(Value()); }
  // value = default, stored as it is.
  void SetToDefault() { mValue.store(mDefault); }

  const char* GetName() const { return mName; }
  // The label, or "" when a non-empty display text is stored for the value truncated to an
  // integer (a switch or enumeration that shows a text shows no unit).
  const char* GetLabel() const;
  const char* GetGroup() const { return mParamGroup; }

  // Writes the display text of a value (normalised when normalized is set) into text: the
  // display function's text, else the display text of exactly that value (withDisplayText),
  // else the number with the display precision and flags. At most 32 characters.
  void GetDisplay(double value, bool normalized, KIT_String& text, bool withDisplayText = true) const;
  // GetDisplay of the current value, then a blank and GetLabel when that is not empty.
  void GetDisplayWithLabel(KIT_String& text, bool withDisplayText = true) const;

  int NDisplayTexts() const { return mDisplayTexts.GetSize(); }
  // The text stored for exactly this value, or "".
  const char* GetDisplayText(double value) const;
  // Appends the display text (value, text), cut to 31 characters.
  void SetDisplayText(double value, const char* text);
  // The text of entry idx ("" for an index outside the list), and its value through value
  // when not null and the index is valid.
  const char* GetDisplayTextAtIdx(int idx, double* value = nullptr) const;
  // True and the value of the first entry whose text equals text; false when none.
  bool MapDisplayText(const char* text, double* value) const;
  // The plain value a typed text stands for: a display text's value; else 0 for bool and
  // enum parameters; else the number at the text's start (0 when none), negated with
  // kFlagNegateDisplay, then constrained.
  double StringToValue(const char* text) const;

  // Decimals shown, clamped to 0 .. 6.
  void SetDisplayPrecision(int precision);
  void PrintDetails() const {}
  void GetBounds(double& lo, double& hi) const
  {
    lo = mMin;
    hi = mMax;
  }
  // Appends a JSON description of the parameter with the id idx.
  void GetJSON(KIT_String& json, int idx) const;

  EValueKind Type() const { return mType; }
  EParamUnit Unit() const { return mUnit; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  double GetDefault() const { return mDefault; }
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  int GetFlags() const { return mFlags; }
  bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
  const Shape* GetShape() const { return mShape; }
  const DisplayFunc& GetDisplayFunc() const { return mDisplayFunction; }

private:
  // Replaces a non-finite value: NaN by the default, +inf by max, -inf by min.
  double MendNonFinite(double v) const;
  // Index of the first display text for exactly value, or -1.
  int FindDisplayText(double value) const;

  EValueKind mType = kTypeNone;
  EParamUnit mUnit = kUnitCustom;
  std::atomic<double> mValue{0.0};
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int mDisplayPrecision = 0;
  int mFlags = 0;
  char mName[kMaxNameLen] = {};
  char mLabel[kMaxNameLen] = {};
  char mParamGroup[kMaxNameLen] = {};
  Shape* mShape;
  DisplayFunc mDisplayFunction;
  KIT_TypedBuf<DisplayText> mDisplayTexts;
};

}  // namespace ideck
