/*
 * Holds a numeric parameter's range, step, unit, texts and current value, and converts between
 * real values, normalised 0 to 1 values and display strings. The typed initialisers funnel into
 * InitDouble, which tidies the range, stores the constrained default and installs a private clone
 * of the shape. Conversions then pass through that shape, with Constrain applied on the real-value
 * side so that stepping and limits hold whichever way a number came in. Display texts are a
 * separate list of value and string pairs, added after InitDouble and consulted before any number
 * is formatted or parsed.
 */
#include "IDeck/IDeckParameter.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ideck {

namespace {

// Copies at most kMaxNameLen - 1 characters of src (null counts as "") and terminates.
// The source may overlap the destination.
void CopyText(char (&dst)[IParam::kMaxNameLen], const char* src)
{
  // Zero-filled, so the terminator is already in place after the last copied character, and
  // copying the whole array clears whatever longer text dst held before.
  char tmp[IParam::kMaxNameLen] = {};
  if (src) memcpy(tmp, src, strnlen(src, IParam::kMaxNameLen - 1));
  memcpy(dst, tmp, sizeof(tmp));
}

// Truncation toward zero, saturated to int's range (NaN gives 0).
int SaturateToInt(double v)
{
  // NaN is the one value unequal to itself. This and the two limit tests must come before the
  // cast, because casting an unrepresentable double to int is undefined.
  if (!(v == v)) return 0;
  if (v >= (double)INT_MAX) return INT_MAX;
  if (v <= (double)INT_MIN) return INT_MIN;
  return (int)v;
}

bool IsWhole(double v) { return std::floor(v) == v; }

}  // namespace

// ---- shapes ----

IParam::Shape* IParam::ShapeLinear::Clone() const { return new ShapeLinear(*this); }

int IParam::ShapeLinear::GetDisplayType() const { return 0; }

double IParam::ShapeLinear::NormalizedToValue(double n, const IParam& param) const
{
  // For a range of -12 to 12, 0.75 gives -12 + 0.75 * 24 = 6.
  return param.GetMin() + n * (param.GetMax() - param.GetMin());
}

double IParam::ShapeLinear::ValueToNormalized(double v, const IParam& param) const
{
  return (v - param.GetMin()) / (param.GetMax() - param.GetMin());
}

IParam::ShapePowCurve::ShapePowCurve(double shape) : mShape(shape) {}

IParam::Shape* IParam::ShapePowCurve::Clone() const { return new ShapePowCurve(*this); }

int IParam::ShapePowCurve::GetDisplayType() const
{
  // The stronger curve is tested first on each side of 1, and the lower thresholds are the
  // reciprocals of the upper ones (1/2.5 and 1/1.5). A shape of 2 gives 4, its inverse 0.5 gives
  // 3, and 1 gives 0.
  if (mShape > 2.5) return 6;
  if (mShape > 1.5) return 4;
  if (mShape < 0.4) return 5;
  if (mShape < 0.6666666666666666) return 3;
  return 0;
}

double IParam::ShapePowCurve::NormalizedToValue(double n, const IParam& param) const
{
  // A negative base would give NaN, or a value above the minimum for even exponents.
  return param.GetMin() + std::pow(std::max(n, 0.0), mShape) * (param.GetMax() - param.GetMin());
}

double IParam::ShapePowCurve::ValueToNormalized(double v, const IParam& param) const
{
  const double x = (v - param.GetMin()) / (param.GetMax() - param.GetMin());
  // The inverse root of NormalizedToValue: with shape 2 and a range of 0 to 10, the value 2.5
  // becomes 0.25 and then 0.5. The floor at 0 keeps a value below the minimum from becoming NaN.
  return std::pow(std::max(x, 0.0), 1.0 / mShape);
}

IParam::Shape* IParam::ShapeExp::Clone() const { return new ShapeExp(*this); }

// Caches the logarithms of the range, so it has to run again whenever the range changes;
// InitDouble calls it last for that reason.
void IParam::ShapeExp::Init(const IParam& param)
{
  // A logarithmic curve cannot start at 0 or below, so a tiny positive minimum stands in for the
  // curve only; the parameter's own minimum is untouched.
  const double m = param.GetMin() > 0.0 ? param.GetMin() : 1e-8;
  mAdd = std::log(m);
  mMul = std::log(param.GetMax() / m);
}

int IParam::ShapeExp::GetDisplayType() const { return 1; }

double IParam::ShapeExp::NormalizedToValue(double n, const IParam& param) const
{
  (void)param;
  // Equal steps of n multiply the value by equal ratios: for 20 to 20000, n = 0.5 gives 20 *
  // sqrt(1000), about 632, not the arithmetic middle.
  return std::exp(mAdd + n * mMul);
}

double IParam::ShapeExp::ValueToNormalized(double v, const IParam& param) const
{
  (void)param;
  return (std::log(v) - mAdd) / mMul;
}

// ---- construction and initialisers ----

IParam::IParam() : mShape(new ShapeLinear) {}

IParam::~IParam() { delete mShape; }

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, const Shape& shape, EParamUnit unit,
                        DisplayFunc displayFunc)
{
  // The first type set stays. The other initialisers set theirs before calling here, so this
  // applies only when InitDouble is the entry point.
  if (mType == kTypeNone) mType = kTypeDouble;

  CopyText(mName, name);
  CopyText(mLabel, label);
  CopyText(mParamGroup, group);

  // Keep the range, step and default finite so that no conversion can produce NaN or inf
  // from them.
  mStep = std::isfinite(step) ? std::fabs(step) : 0.0;
  mMin = std::isfinite(minVal) ? minVal : 0.0;
  const double maxGiven = std::isfinite(maxVal) ? maxVal : mMin;
  // The range spans at least one step: a minimum and maximum of 5 with step 1 become 5 to 6. A
  // maximum below the minimum is lifted the same way.
  mMax = std::max(maxGiven, mMin + mStep);
  if (!std::isfinite(mMax)) mMax = DBL_MAX;
  // Done by hand because MendNonFinite falls back on mDefault itself. A finite default is kept as
  // given, even outside the range; only the stored value is constrained.
  if (std::isnan(defaultVal))
    mDefault = mMin;
  else if (std::isinf(defaultVal))
    mDefault = defaultVal > 0 ? mMax : mMin;
  else
    mDefault = defaultVal;
  mUnit = unit;
  mFlags = flags;

  mDisplayFunction = std::move(displayFunc);

  // Constrain reads the range, step and flags, so all of them must be set before this.
  mValue.store(Constrain(mDefault));

  // The number of decimals is the smallest that shows the step exactly: 0.25 becomes 2.5, then 25,
  // so 2. A whole step, 0 included, shows none, and a step still not whole after five tries gets
  // 6.
  mDisplayPrecision = 0;
  if (!IsWhole(mStep))
  {
    double s = mStep;
    mDisplayPrecision = 6;
    for (int p = 1; p <= 5; ++p)
    {
      s *= 10.0;
      if (IsWhole(s))
      {
        mDisplayPrecision = p;
        break;
      }
    }
  }

  // Clone first: the given shape may be this parameter's own.
  Shape* clone = shape.Clone();
  delete mShape;
  mShape = clone;
  // Must follow the range assignments, since a shape may derive its constants from GetMin and
  // GetMax.
  mShape->Init(*this);
}

void IParam::InitBool(const char* name, bool defaultVal, const char* label, int flags, const char* group,
                      const char* offText, const char* onText)
{
  if (mType == kTypeNone) mType = kTypeBool;
  InitDouble(name, defaultVal ? 1.0 : 0.0, 0.0, 1.0, 1.0, label, flags | kFlagStepped, group);
  SetDisplayText(0.0, offText);
  SetDisplayText(1.0, onText);
}

void IParam::InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label, int flags,
                     const char* group)
{
  if (mType == kTypeNone) mType = kTypeInt;
  InitDouble(name, defaultVal, minVal, maxVal, 1.0, label, flags | kFlagStepped, group);
}

void IParam::InitEnum(const char* name, int defaultVal, std::initializer_list<const char*> texts, int flags,
                      const char* group)
{
  if (mType == kTypeNone) mType = kTypeEnum;
  const int n = (int)texts.size();
  InitDouble(name, defaultVal, 0.0, n - 1.0, 1.0, "", flags | kFlagStepped, group);
  // Each text belongs to its position in the list, so three texts cover the values 0, 1 and 2.
  int i = 0;
  for (const char* text : texts) SetDisplayText(i++, text);
}

void IParam::InitEnum(const char* name, int defaultVal, int nEnums, const char* label, int flags, const char* group,
                      const char* firstText, ...)
{
  if (mType == kTypeNone) mType = kTypeEnum;
  InitDouble(name, defaultVal, 0.0, nEnums - 1.0, 1.0, label, flags | kFlagStepped, group);
  if (!firstText) return;
  SetDisplayText(0.0, firstText);
  va_list args;
  va_start(args, firstText);
  // The caller must pass exactly nEnums - 1 further C strings after firstText; the count is all
  // that ends the reading.
  for (int i = 1; i < nEnums; ++i) SetDisplayText(i, va_arg(args, const char*));
  va_end(args);
}

void IParam::InitFrequency(const char* name, double defaultVal, double minVal, double maxVal, double step, int flags,
                           const char* group)
{
  // The temporary shape need only last for the call, as InitDouble keeps a clone.
  InitDouble(name, defaultVal, minVal, maxVal, step, "Hz", flags, group, ShapeExp(), kUnitFrequency);
}

void IParam::InitSeconds(const char* name, double defaultVal, double minVal, double maxVal, double step, int flags,
                         const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, step, "Seconds", flags, group, ShapeLinear(), kUnitSeconds);
}

void IParam::InitMilliseconds(const char* name, double defaultVal, double minVal, double maxVal, int flags,
                              const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, 1.0, "ms", flags, group, ShapeLinear(), kUnitMilliseconds);
}

void IParam::InitGain(const char* name, double defaultVal, double minVal, double maxVal, double step, int flags,
                      const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, step, "dB", flags, group, ShapeLinear(), kUnitDB);
}

void IParam::InitPercentage(const char* name, double defaultVal, double minVal, double maxVal, int flags,
                            const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, 1.0, "%", flags, group, ShapeLinear(), kUnitPercentage);
}

void IParam::InitAngleDegrees(const char* name, double defaultVal, double minVal, double maxVal, int flags,
                              const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, 1.0, "degrees", flags, group, ShapeLinear(), kUnitDegrees);
}

void IParam::InitPitch(const char* name, int defaultVal, int loNote, int hiNote, int flags, const char* group,
                       bool middleCisC4)
{
  static const char* const kNoteNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B "};
  if (mType == kTypeNone) mType = kTypeEnum;
  // The value is the distance from loNote, not the note number: with loNote 60, a default of 0
  // means note 60. The subtraction is done in double so that it cannot overflow int.
  InitDouble(name, defaultVal, 0.0, (double)hiNote - loNote, 1.0, "", flags | kFlagStepped, group);
  for (long long i = 0; i <= (long long)hiNote - loNote; ++i)
  {
    const long long note = loNote + i;
    // Floor division, so notes below 0 get the name and octave below C of note 0.
    const long long octave = (note >= 0 ? note / 12 : -((11 - note) / 12)) - (middleCisC4 ? 1 : 2);
    char text[kMaxNameLen];
    // Note 60 gives "C 4" with middleCisC4 and "C 3" without. The double modulo keeps the index
    // positive: note -1 gives 11, "B ".
    snprintf(text, sizeof(text), "%s%lld", kNoteNames[((note % 12) + 12) % 12], octave);
    SetDisplayText((double)i, text);
  }
}

void IParam::Init(const IParam& other, const char* searchStr, const char* replaceStr, const char* newGroup)
{
  if (mType == kTypeNone) mType = other.mType;

  char name[kMaxNameLen];
  CopyText(name, other.mName);
  // Only the first occurrence is replaced: "Osc 1 Level" with "Osc 1" to "Osc 2" becomes "Osc 2
  // Level". A null or empty search string leaves the name as it is.
  const char* hit = (searchStr && *searchStr) ? strstr(other.mName, searchStr) : nullptr;
  if (hit)
  {
    KIT_String s;
    const int prefix = (int)(hit - other.mName);
    if (prefix > 0) s.Set(other.mName, prefix);
    s.Append(replaceStr);
    s.Append(hit + strlen(searchStr));
    CopyText(name, s.Get());
  }
  char group[kMaxNameLen];
  CopyText(group, (newGroup && *newGroup) ? newGroup : other.mParamGroup);
  char label[kMaxNameLen];
  CopyText(label, other.mLabel);

  // The new parameter starts at the other's default, not at its current value.
  InitDouble(name, other.mDefault, other.mMin, other.mMax, other.mStep, label, other.mFlags, group, *other.mShape,
             other.mUnit, other.mDisplayFunction);

  // By index, with the count taken first: other may be this parameter.
  const int n = other.NDisplayTexts();
  for (int i = 0; i < n; ++i)
  {
    // Taken by value, so it stays intact while SetDisplayText appends to what may be the same
    // list.
    const DisplayText entry = other.mDisplayTexts.Get()[i];
    SetDisplayText(entry.mValue, entry.mText);
  }
}

// ---- values and conversions ----

int IParam::Int() const { return SaturateToInt(Value()); }

// NaN becomes the default and an infinity the limit on its side; finite values pass unchanged,
// even outside the range.
double IParam::MendNonFinite(double v) const
{
  if (std::isnan(v)) return mDefault;
  if (std::isinf(v)) return v > 0 ? mMax : mMin;
  return v;
}

double IParam::Constrain(double v) const
{
  v = MendNonFinite(v);
  // The grid counts from 0, not from the minimum, so snapping can leave the range and the clamp
  // must come last: with step 2 and a range of 1 to 9, the value 9 rounds to 10 and is clamped
  // back to 9.
  if ((mFlags & kFlagStepped) && mStep > 0.0) v = std::round(v / mStep) * mStep;
  return std::min(mMax, std::max(mMin, v));
}

double IParam::FromNormalized(double n) const
{
  // std::clamp would let NaN through to the shape; Constrain turns it into the default instead.
  if (std::isnan(n)) return Constrain(n);
  return Constrain(mShape->NormalizedToValue(std::clamp(n, 0.0, 1.0), *this));
}

double IParam::ToNormalized(double v) const
{
  const double n = mShape->ValueToNormalized(Constrain(v), *this);
  // With equal limits the linear shape divides 0 by 0; such a parameter reports 0.
  if (std::isnan(n)) return 0.0;
  return std::clamp(n, 0.0, 1.0);
}

// ---- texts ----

int IParam::FindDisplayText(double value) const
{
  // Exact comparison, first match wins. It suits stepped parameters, whose values land on the same
  // numbers the texts were stored with.
  const DisplayText* entries = mDisplayTexts.Get();
  const int n = mDisplayTexts.GetSize();
  for (int i = 0; i < n; ++i)
    if (entries[i].mValue == value) return i;
  return -1;
}

const char* IParam::GetLabel() const
{
  const int i = FindDisplayText(SaturateToInt(Value()));
  // A worded value such as "Off" takes no unit after it. An empty text counts as none, so the
  // label stays.
  if (i >= 0 && mDisplayTexts.Get()[i].mText[0]) return "";
  return mLabel;
}

void IParam::GetDisplay(double value, bool normalized, KIT_String& text, bool withDisplayText) const
{
  // A normalised input is snapped and clamped on the way, while a real value is shown as given
  // even outside the range.
  const double v = normalized ? FromNormalized(value) : MendNonFinite(value);

  // A custom function takes precedence over the texts and receives the value before any display
  // negation.
  if (mDisplayFunction)
  {
    mDisplayFunction(v, text);
    return;
  }

  if (withDisplayText)
  {
    const int i = FindDisplayText(v);
    if (i >= 0 && mDisplayTexts.Get()[i].mText[0])
    {
      text.Set(mDisplayTexts.Get()[i].mText, kMaxNameLen);
      return;
    }
  }

  double d = (mFlags & kFlagNegateDisplay) ? -v : v;
  if (v == 0.0) d = 0.0;  // never "-0"

  if (mDisplayPrecision == 0)
    text.SetFormatted(kMaxNameLen, "%d", SaturateToInt(std::round(d)));
  else if (!(mFlags & kFlagSignDisplay) || v == 0.0)
    text.SetFormatted(kMaxNameLen, "%.*f", mDisplayPrecision, d);
  else
    text.SetFormatted(kMaxNameLen, "%+.*f", mDisplayPrecision, d);
}

void IParam::GetDisplayWithLabel(KIT_String& text, bool withDisplayText) const
{
  GetDisplay(Value(), false, text, withDisplayText);
  const char* label = GetLabel();
  if (label[0])
  {
    text.Append(" ");
    text.Append(label);
  }
}

// The pointer refers into the text list, so it should not be kept across a later SetDisplayText.
const char* IParam::GetDisplayText(double value) const
{
  const int i = FindDisplayText(value);
  return i >= 0 ? mDisplayTexts.Get()[i].mText : "";
}

// Appends without looking for an existing entry; lookups by value return the earliest one.
void IParam::SetDisplayText(double value, const char* text)
{
  DisplayText entry;
  entry.mValue = value;
  CopyText(entry.mText, text);
  mDisplayTexts.Add(entry);
}

// An index outside the list gives "" and leaves *value untouched.
const char* IParam::GetDisplayTextAtIdx(int idx, double* value) const
{
  if (idx < 0 || idx >= NDisplayTexts()) return "";
  const DisplayText& entry = mDisplayTexts.Get()[idx];
  if (value) *value = entry.mValue;
  return entry.mText;
}

// The match is exact and case-sensitive; on failure *value keeps what it held.
bool IParam::MapDisplayText(const char* text, double* value) const
{
  if (!text) return false;
  const DisplayText* entries = mDisplayTexts.Get();
  const int n = mDisplayTexts.GetSize();
  for (int i = 0; i < n; ++i)
  {
    if (!strcmp(entries[i].mText, text))
    {
      if (value) *value = entries[i].mValue;
      return true;
    }
  }
  return false;
}

double IParam::StringToValue(const char* text) const
{
  if (!text) text = "";
  double v = 0.0;
  if (MapDisplayText(text, &v)) return v;
  // A word that matches no text has no numeric reading for these types, so it yields 0.
  if (mType == kTypeBool || mType == kTypeEnum) return 0.0;
  // atof stops at the first character that is not part of a number, so "3.5 dB" reads as 3.5 and
  // plain words as 0.
  v = atof(text);
  // Undoes the negation of GetDisplay: a value of -6 is shown as 6, so typing 6 must give -6
  // again.
  if (mFlags & kFlagNegateDisplay) v = -v;
  return Constrain(v);
}

// InitDouble works the precision out afresh, so a call made before initialising is lost.
void IParam::SetDisplayPrecision(int precision) { mDisplayPrecision = std::clamp(precision, 0, 6); }

// Appends one object to json without clearing it or adding a separator, so the caller can build a
// list.
void IParam::GetJSON(KIT_String& json, int idx) const
{
  // Indexed by mType, so the order must follow the type enumeration. A parameter without a type
  // gets no "type" entry.
  static const char* const kTypeNames[] = {nullptr, "bool", "int", "enum", "float"};
  json.AppendFormatted(8192, "{");
  json.AppendFormatted(8192, "\"id\":%i, ", idx);
  json.AppendFormatted(8192, "\"name\":\"%s\", ", mName);
  if (mType >= kTypeBool && mType <= kTypeDouble) json.AppendFormatted(8192, "\"type\":\"%s\", ", kTypeNames[mType]);
  json.AppendFormatted(8192, "\"min\":%f, ", mMin);
  json.AppendFormatted(8192, "\"max\":%f, ", mMax);
  json.AppendFormatted(8192, "\"default\":%f, ", mDefault);
  json.AppendFormatted(8192, "\"display_type\":%i, ", mShape->GetDisplayType());
  json.AppendFormatted(8192, "\"rate\":\"control\"");
  json.AppendFormatted(8192, "}");
}

}  // namespace ideck
