// Parameters: initialisers, rounding and clamping, shapes, and non-finite input.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "IDeck/IDeckParameter.h"

using ideck::IParam;

namespace {

// Puts IParam through its initialisers, setters and conversions and compares what comes back with
// worked numbers. A value given to Set is mended if it is not finite, rounded if the parameter is
// stepped, then clamped; a normalised position passes through the parameter's shape first. The
// tests build their own parameters and share no state, so they can run in any order. One fixture
// repeats the non-finite and extreme inputs over four shapes with the same range and default.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Initialisers take over the kind while it is still kTypeNone, so this starting state is something
// they rely on and not just a set of defaults.
TEST(IParamInit, FreshParameterHasTheConstructionDefaults)
{
  IParam p;
  EXPECT_EQ(p.Type(), IParam::kTypeNone);
  EXPECT_EQ(p.Unit(), IParam::kUnitCustom);
  EXPECT_EQ(p.Value(), 0.0);
  EXPECT_EQ(p.GetMin(), 0.0);
  EXPECT_EQ(p.GetMax(), 1.0);
  EXPECT_EQ(p.GetStep(), 1.0);
  EXPECT_EQ(p.GetDefault(), 0.0);
  EXPECT_EQ(p.GetDisplayPrecision(), 0);
  EXPECT_EQ(p.GetFlags(), 0);
  EXPECT_STREQ(p.GetName(), "");
  EXPECT_STREQ(p.GetLabel(), "");
  EXPECT_STREQ(p.GetGroup(), "");
  EXPECT_EQ(p.GetShape()->GetDisplayType(), 0);
  EXPECT_FALSE(p.GetDisplayFunc());
  EXPECT_EQ(p.NDisplayTexts(), 0);
}

TEST(IParamInit, EachInitialiserSetsItsKindUnitLabelAndStepping)
{
  struct Case
  {
    const char* what;
    std::function<void(IParam&)> init;
    IParam::EValueKind kind;
    IParam::EParamUnit unit;
    const char* label;
    // No row passes kFlagStepped, so true here means the initialiser turns stepping on by itself.
    bool stepped;
  };
  // InitDouble must hand back the very unit it was given, here 7. The other rows pass no unit, so
  // they show what their initialiser picks alone. Pitch reports the enum kind, and frequency, gain
  // and the like report double: the unit tells them apart, not the kind.
  const Case cases[] = {
    {"double",
     [](IParam& p) { p.InitDouble("d", 0, 0, 1, 0.1, "u", 0, "g", IParam::ShapeLinear(), IParam::EParamUnit(7)); },
     IParam::kTypeDouble, IParam::EParamUnit(7), "u", false},
    {"bool", [](IParam& p) { p.InitBool("b", true); }, IParam::kTypeBool, IParam::kUnitCustom, "", true},
    {"int", [](IParam& p) { p.InitInt("i", 1, 0, 5, "x"); }, IParam::kTypeInt, IParam::kUnitCustom, "x", true},
    {"enum",
     [](IParam& p) {
       p.InitEnum("e", 0, {"a", "b"});
     },
     IParam::kTypeEnum, IParam::kUnitCustom, "", true},
    {"pitch", [](IParam& p) { p.InitPitch("p", 0, 60, 72); }, IParam::kTypeEnum, IParam::kUnitCustom, "", true},
    {"frequency", [](IParam& p) { p.InitFrequency("f", 1000, 20, 20000, 1); }, IParam::kTypeDouble,
     IParam::kUnitFrequency, "Hz", false},
    {"seconds", [](IParam& p) { p.InitSeconds("s", 1, 0, 10, 0.1); }, IParam::kTypeDouble, IParam::kUnitSeconds,
     "Seconds", false},
    {"milliseconds", [](IParam& p) { p.InitMilliseconds("m", 1, 0, 10); }, IParam::kTypeDouble,
     IParam::kUnitMilliseconds, "ms", false},
    {"gain", [](IParam& p) { p.InitGain("g", 0, -70, 12, 0.1); }, IParam::kTypeDouble, IParam::kUnitDB, "dB", false},
    {"percentage", [](IParam& p) { p.InitPercentage("c", 50, 0, 100); }, IParam::kTypeDouble, IParam::kUnitPercentage,
     "%", false},
    {"degrees", [](IParam& p) { p.InitAngleDegrees("a", 0, 0, 360); }, IParam::kTypeDouble, IParam::kUnitDegrees,
     "degrees", false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    IParam p;
    c.init(p);
    EXPECT_EQ(p.Type(), c.kind);
    EXPECT_EQ(p.Unit(), c.unit);
    EXPECT_STREQ(p.GetLabel(), c.label);
    EXPECT_EQ(p.GetStepped(), c.stepped);
  }
}

TEST(IParamInit, KindIsOnlySetWhileUnset)
{
  IParam p;
  p.InitBool("b", false);
  // The second initialiser replaces the range but not the kind, so a reused parameter can say
  // kTypeBool while it spans 0 to 10.
  p.InitInt("i", 0, 0, 10);
  EXPECT_EQ(p.Type(), IParam::kTypeBool);
  // Display texts of the first initialiser are kept by the second.
  EXPECT_EQ(p.NDisplayTexts(), 2);
  EXPECT_EQ(p.GetMax(), 10.0);
}

TEST(IParamInit, MaximumBelowMinPlusStepIsRaised)
{
  IParam p;
  // The asked maximum 0 lies below 0 + 1 and becomes 1; further down, 1 lies below 3 + 0.5 and
  // becomes 3.5. The minimum stays put, which leaves a range at least one step wide.
  p.InitDouble("x", 0, 0, 0, 1);
  EXPECT_EQ(p.GetMax(), 1.0);
  p.InitDouble("x", 0, 3, 1, 0.5);
  EXPECT_EQ(p.GetMin(), 3.0);
  EXPECT_EQ(p.GetMax(), 3.5);
}

TEST(IParamInit, DisplayPrecisionFollowsTheStep)
{
  // The precision is the number of decimals needed to write the step: 0.5 needs 1 and 0.25 needs
  // 2. A step of 1/3 has no end, so the count stops at 6.
  const struct
  {
    double step;
    int precision;
  } cases[] = {{1, 0}, {2, 0}, {0, 0}, {0.1, 1}, {0.5, 1}, {0.01, 2}, {0.25, 2}, {0.001, 3}, {1.0 / 3.0, 6}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.step);
    IParam p;
    p.InitDouble("x", 0, 0, 100, c.step);
    EXPECT_EQ(p.GetDisplayPrecision(), c.precision);
  }
  IParam p;
  // A precision set by hand is held to the same 0 to 6.
  p.SetDisplayPrecision(9);
  EXPECT_EQ(p.GetDisplayPrecision(), 6);
  p.SetDisplayPrecision(-2);
  EXPECT_EQ(p.GetDisplayPrecision(), 0);
}

TEST(IParamInit, ValueStartsAtTheRoundedClampedDefault)
{
  IParam p;
  // Only the starting value is clamped, to 10. The stored default stays at 42, outside the range.
  p.InitInt("i", 42, 0, 10);
  EXPECT_EQ(p.Value(), 10.0);
  EXPECT_EQ(p.GetDefault(), 42.0);
  // SetToDefault stores the default as it is.
  p.Set(3);
  // This is a way for Value to leave the range: it reads 42 with a maximum of 10, so code that
  // follows must not count on the bounds.
  p.SetToDefault();
  EXPECT_EQ(p.Value(), 42.0);
}

TEST(IParamInit, TextsAreCutTo31Characters)
{
  // 40 characters, so each text loses its last 9. The strncmp below shows for the name that the
  // front is what stays.
  const char* longText = "0123456789012345678901234567890123456789";
  IParam p;
  p.InitDouble(longText, 0, 0, 1, 0.1, longText, 0, longText);
  p.SetDisplayText(0.5, longText);
  EXPECT_EQ(strlen(p.GetName()), 31u);
  EXPECT_EQ(strlen(p.GetLabel()), 31u);
  EXPECT_EQ(strlen(p.GetGroup()), 31u);
  EXPECT_EQ(strlen(p.GetDisplayText(0.5)), 31u);
  EXPECT_EQ(strncmp(p.GetName(), longText, 31), 0);
}

TEST(IParamInit, NullTextsCountAsEmpty)
{
  IParam p;
  // The nulls are the name, label, group and off text, in that order. The missing off text must
  // not move the on text away from value 1.
  p.InitBool(nullptr, false, nullptr, 0, nullptr, nullptr, "on");
  EXPECT_STREQ(p.GetName(), "");
  EXPECT_STREQ(p.GetGroup(), "");
  EXPECT_STREQ(p.GetDisplayText(0), "");
  EXPECT_STREQ(p.GetDisplayText(1), "on");
}

TEST(IParamInit, NonFiniteDefinitionsAreMended)
{
  IParam p;
  // The arguments run default, minimum, maximum, step. A stepped parameter whose step ends as 0
  // has nothing to divide by when it rounds, and its value must still come out as a number.
  p.InitDouble("x", kNaN, kNaN, kInf, kNaN, "", IParam::kFlagStepped);
  EXPECT_EQ(p.GetMin(), 0.0);
  EXPECT_EQ(p.GetMax(), 0.0);  // max falls back to min; a step of 0 adds nothing
  EXPECT_EQ(p.GetStep(), 0.0);
  EXPECT_EQ(p.GetDefault(), 0.0);
  EXPECT_EQ(p.GetNormalized(), 0.0);  // an empty range normalises to 0, not NaN

  // An infinite default goes to the bound on its side, unlike a finite one out of range, which is
  // stored as given.
  p.InitDouble("x", kInf, -1, 1, 0.5);
  EXPECT_EQ(p.GetDefault(), 1.0);
  p.InitDouble("x", -kInf, -1, 1, 0.5);
  EXPECT_EQ(p.GetDefault(), -1.0);
  // The sign of the step is dropped. With 0.5, the 0.3 set below is 0.6 steps, which rounds to one
  // step.
  p.InitDouble("x", 0, -1, 1, -0.5, "", IParam::kFlagStepped);
  EXPECT_EQ(p.GetStep(), 0.5);
  p.Set(0.3);
  EXPECT_EQ(p.Value(), 0.5);
}

TEST(IParamEnum, BothFormsStoreTextsInOrder)
{
  IParam a;
  a.InitEnum("a", 1, {"Saw", "Square", "Noise"});
  EXPECT_EQ(a.GetMax(), 2.0);
  EXPECT_EQ(a.Value(), 1.0);
  EXPECT_STREQ(a.GetDisplayText(2), "Noise");

  IParam b;
  b.InitEnum("b", 0, 3, "lbl", 0, "grp", "x", "y", "z");
  EXPECT_EQ(b.NDisplayTexts(), 3);
  EXPECT_STREQ(b.GetDisplayText(1), "y");
  EXPECT_STREQ(b.GetLabel(), "");  // value 0 has a text

  IParam c;
  // The maximum comes from the count, 4 - 1 = 3, whether or not texts follow.
  c.InitEnum("c", 0, 4);
  EXPECT_EQ(c.NDisplayTexts(), 0);
  EXPECT_EQ(c.GetMax(), 3.0);
}

TEST(IParamEnum, PitchNamesNotesAndOctaves)
{
  IParam p;
  // Values count from the first note: 0 is note 60 and 12 is note 72, both ends included, hence 13
  // texts. Note 60 is C 3 here and C 4 when the last argument is true, as below. Natural notes
  // carry a space where sharps have their sign.
  p.InitPitch("p", 0, 60, 72);
  EXPECT_EQ(p.NDisplayTexts(), 13);
  EXPECT_STREQ(p.GetDisplayText(0), "C 3");
  EXPECT_STREQ(p.GetDisplayText(1), "C#3");
  EXPECT_STREQ(p.GetDisplayText(12), "C 4");

  IParam q;
  q.InitPitch("q", 0, 59, 60, 0, "", true);
  EXPECT_STREQ(q.GetDisplayText(0), "B 3");
  EXPECT_STREQ(q.GetDisplayText(1), "C 4");

  // Notes below 0 keep a valid name and count their octave downwards.
  IParam r;
  // Note -1 needs division that rounds down: -1 / 12 gives -1, and this numbering takes off one
  // more, so the octave is -2 and the name is 11 semitones above C. Division toward zero would
  // give octave -1 and a name index of -1.
  r.InitPitch("r", 0, -1, 0, 0, "", true);
  EXPECT_STREQ(r.GetDisplayText(0), "B -2");
  EXPECT_STREQ(r.GetDisplayText(1), "C -1");
}

TEST(IParamInit, CopyReplacesNameAndGroupAndAppendsTexts)
{
  IParam src;
  src.InitEnum("Pitch 1", 1, {"lo", "mid", "hi"}, 0, "Steps");
  src.SetDisplayPrecision(3);

  IParam dst;
  // After the source come the text to find in the name, its replacement and the new group, so the
  // 1 in "Pitch 1" becomes 17. Without a group, as for front below, the source's group is kept.
  dst.Init(src, "1", "17", "Bank 2");
  EXPECT_STREQ(dst.GetName(), "Pitch 17");
  EXPECT_STREQ(dst.GetGroup(), "Bank 2");
  EXPECT_EQ(dst.Type(), IParam::kTypeEnum);
  EXPECT_EQ(dst.GetMax(), 2.0);
  EXPECT_EQ(dst.Value(), 1.0);
  EXPECT_EQ(dst.NDisplayTexts(), 3);
  EXPECT_STREQ(dst.GetDisplayText(2), "hi");

  IParam front;
  front.Init(src, "Pitch", "Tone");
  EXPECT_STREQ(front.GetName(), "Tone 1");
  EXPECT_STREQ(front.GetGroup(), "Steps");

  IParam none;
  none.Init(src, "absent", "x");
  EXPECT_STREQ(none.GetName(), "Pitch 1");

  // A parameter copied onto itself doubles its texts without reading freed storage.
  src.Init(src);
  // Three texts are appended to the three already there, so index 5 repeats index 2. A copy into a
  // parameter that has texts leaves the old ones in front.
  EXPECT_EQ(src.NDisplayTexts(), 6);
  EXPECT_STREQ(src.GetDisplayTextAtIdx(5), "hi");
}

TEST(IParamInit, CopyClonesTheShape)
{
  IParam src;
  src.InitDouble("f", 100, 20, 20000, 1, "Hz", 0, "", IParam::ShapeExp());
  IParam dst;
  dst.Init(src);
  // A shape holds numbers worked out from a range, such as mAdd and mMul in ShapeExp, so two
  // parameters must not share one. The clone has to carry them along, which the equal midpoints
  // show.
  EXPECT_NE(dst.GetShape(), src.GetShape());
  EXPECT_EQ(dst.GetShape()->GetDisplayType(), 1);
  EXPECT_DOUBLE_EQ(dst.FromNormalized(0.5), src.FromNormalized(0.5));
}

// ---- rounding and clamping ----

TEST(IParamValue, IntegerParameterRoundsAndClamps)
{
  IParam p;
  p.InitInt("i", 0, 0, 10);
  // 3.5 goes up to 4. -0.5 rounds to -1 and is then clamped to 0, while 10.4 is back in range by
  // rounding alone.
  const struct
  {
    double in, out;
  } cases[] = {{3.6, 4}, {3.5, 4}, {3.4, 3}, {12, 10}, {-1, 0}, {-0.5, 0}, {10.4, 10}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.in);
    p.Set(c.in);
    EXPECT_EQ(p.Value(), c.out);
  }
  p.InitInt("j", 0, -10, 10);
  p.Set(-2.5);
  EXPECT_EQ(p.Value(), -3.0);  // halves away from zero
  EXPECT_EQ(p.Int(), -3);
}

TEST(IParamValue, RoundingComesBeforeClamping)
{
  IParam p;
  // Steps count from 0, not from the minimum, so 0.5 is not on a step. Set(0) rounds to 0 and is
  // clamped to 0.5; Set(0.5) rounds to 1, which is in range. Setting a parameter to the value it
  // already has can therefore move it.
  p.InitDouble("x", 0.5, 0.5, 10, 1, "", IParam::kFlagStepped);
  p.Set(0);
  EXPECT_EQ(p.Value(), 0.5);
  p.Set(0.5);
  EXPECT_EQ(p.Value(), 1.0);
  // SetNormalized rounds and clamps twice, so its 0.5 becomes 1.
  for (double n : {0.0, -0.3, -100.0})
  {
    SCOPED_TRACE(n);
    p.SetNormalized(n);
    EXPECT_EQ(p.Value(), 1.0);
  }
}

TEST(IParamValue, BoolAndIntReadings)
{
  IParam p;
  p.InitDouble("x", 0, -1e12, 1e12, 0.001);
  // Without kFlagStepped the step of 0.001 does not touch the stored value. Rounded to it, 0.4999
  // would become 0.5 and read as true.
  p.Set(0.4999);
  EXPECT_FALSE(p.Bool());
  p.Set(0.5);
  EXPECT_TRUE(p.Bool());
  // Int cuts toward zero, so an unstepped -7.9 reads -7; a stepped parameter would have rounded
  // before it got here.
  p.Set(-7.9);
  EXPECT_EQ(p.Int(), -7);
  // Values beyond int's range saturate instead of overflowing.
  p.Set(1e11);
  EXPECT_EQ(p.Int(), INT_MAX);
  p.Set(-1e11);
  EXPECT_EQ(p.Int(), INT_MIN);
}

// Non-finite input to every setter and conversion, through every shape.
class IParamNonFinite : public ::testing::TestWithParam<int>
{
protected:
  // The four shapes share the range 1 to 9 and the default 3, so one set of expected numbers fits
  // them. A minimum above 0 gives ShapeExp a logarithm at both ends. A number without a case here
  // would leave p as constructed, with a range of 0 to 1, so the list in INSTANTIATE_TEST_SUITE_P
  // must match the switch.
  void SetUp() override
  {
    switch (GetParam())
    {
      case 0: p.InitDouble("lin", 3, 1, 9, 0.5, "", IParam::kFlagStepped); break;
      case 1: p.InitDouble("pow", 3, 1, 9, 0.01, "", 0, "", IParam::ShapePowCurve(2.0)); break;
      case 2: p.InitDouble("pow", 3, 1, 9, 0.01, "", 0, "", IParam::ShapePowCurve(0.3)); break;
      case 3: p.InitDouble("exp", 3, 1, 9, 0.01, "", 0, "", IParam::ShapeExp()); break;
    }
  }
  IParam p;
};

TEST_P(IParamNonFinite, SetMendsNaNToDefaultAndInfinitiesToTheBounds)
{
  // 5 is neither the default nor a bound, so the 3 read next proves that NaN was replaced and not
  // just ignored.
  p.Set(5);
  p.Set(kNaN);
  EXPECT_EQ(p.Value(), 3.0);
  p.Set(kInf);
  EXPECT_EQ(p.Value(), 9.0);
  p.Set(-kInf);
  EXPECT_EQ(p.Value(), 1.0);
  EXPECT_EQ(p.Constrain(kNaN), 3.0);
}

TEST_P(IParamNonFinite, NormalisedSettersMendTheSameWay)
{
  p.SetNormalized(kNaN);
  EXPECT_EQ(p.Value(), 3.0);
  p.SetNormalized(kInf);
  EXPECT_EQ(p.Value(), 9.0);
  // With exponent 2, pow of -inf is +inf and would end at 9, so a negative position has to be
  // caught before the curve.
  p.SetNormalized(-kInf);
  EXPECT_EQ(p.Value(), 1.0);
  EXPECT_EQ(p.FromNormalized(kNaN), 3.0);
}

TEST_P(IParamNonFinite, ToNormalizedStaysWithinZeroToOne)
{
  // NaN takes the default's position, which depends on the shape: (3 - 1) / 8 = 0.25 on the linear
  // one, but 0.5 on the exponential one, as ln 3 is half of ln 9.
  EXPECT_DOUBLE_EQ(p.ToNormalized(kNaN), p.ToNormalized(3.0));
  EXPECT_EQ(p.ToNormalized(kInf), 1.0);
  EXPECT_EQ(p.ToNormalized(-kInf), 0.0);
}

TEST_P(IParamNonFinite, ExtremeFiniteInputNeverLeavesTheRange)
{
  // DBL_MIN is the smallest normal positive double, not the lowest one, and 4.9e-324 is the
  // smallest subnormal. The numbers serve both as values and as positions, so a power or
  // exponential that overflows must still end inside the range.
  const double inputs[] = {DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, 4.9e-324, 1e300, -1e-300, 0.0, -0.0};
  for (double v : inputs)
  {
    SCOPED_TRACE(v);
    p.Set(v);
    EXPECT_TRUE(std::isfinite(p.Value()));
    EXPECT_GE(p.Value(), 1.0);
    EXPECT_LE(p.Value(), 9.0);
    p.SetNormalized(v);
    EXPECT_GE(p.Value(), 1.0);
    EXPECT_LE(p.Value(), 9.0);
    const double n = p.ToNormalized(v);
    EXPECT_GE(n, 0.0);
    EXPECT_LE(n, 1.0);
  }
}

TEST_P(IParamNonFinite, NormalisedEndsMapToTheBounds)
{
  EXPECT_NEAR(p.FromNormalized(0), 1.0, 1e-9);
  EXPECT_NEAR(p.FromNormalized(1), 9.0, 1e-9);
  EXPECT_EQ(p.ToNormalized(100), 1.0);
  EXPECT_EQ(p.ToNormalized(-100), 0.0);
  // These are multiples of 0.5 because case 0 rounds to that step: 2.3 would come back as 2.5.
  for (double v : {1.0, 2.5, 3.0, 7.5, 9.0})
  {
    SCOPED_TRACE(v);
    EXPECT_NEAR(p.FromNormalized(p.ToNormalized(v)), v, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, IParamNonFinite, ::testing::Values(0, 1, 2, 3));

// ---- shapes ----

TEST(IParamShape, PowCurveBendsTheMiddle)
{
  IParam p;
  // The position is raised to the exponent and scaled: 0.5 squared is 0.25, of 100 is 25. The way
  // back takes the square root.
  p.InitDouble("x", 0, 0, 100, 0.001, "", 0, "", IParam::ShapePowCurve(2.0));
  EXPECT_DOUBLE_EQ(p.FromNormalized(0.5), 25.0);
  EXPECT_DOUBLE_EQ(p.ToNormalized(25.0), 0.5);
  // A negative position is the start of the curve; pow of a negative base would give a
  // value above the minimum for this even exponent.
  EXPECT_EQ(p.GetShape()->NormalizedToValue(-0.5, p), 0.0);
  // Called on the shape itself, this gets no clamping from IParam. -10 is -0.1 of the range, and
  // its square root would be NaN.
  EXPECT_EQ(p.GetShape()->ValueToNormalized(-10.0, p), 0.0);
}

TEST(IParamShape, ExponentialSpansTheRangeGeometrically)
{
  IParam p;
  p.InitFrequency("f", 1000, 20, 20000, 0.01);
  // Equal moves of the position multiply the value by equal factors. 20 to 20000 is a factor of
  // 1000, so halfway is 20 times its square root, about 632.46, and not the average 10010.
  EXPECT_NEAR(p.FromNormalized(0.5), std::sqrt(20.0 * 20000.0), 1e-9);
  EXPECT_NEAR(p.ToNormalized(632.4555320336759), 0.5, 1e-12);
}

TEST(IParamShape, ExponentialWithMinimumZeroStartsAtTinyPositive)
{
  IParam p;
  p.InitDouble("x", 0, 0, 1000, 0.0001, "", 0, "", IParam::ShapeExp());
  // The cast holds because the parameter was given a ShapeExp just above; with another shape it
  // would be undefined behaviour.
  const auto* shape = static_cast<const IParam::ShapeExp*>(p.GetShape());
  // 1e-8 stands in for the minimum 0, which has no logarithm. exp(mAdd + n * mMul) then runs from
  // 1e-8 at 0 to 1000 at 1.
  EXPECT_DOUBLE_EQ(shape->mAdd, std::log(1e-8));
  EXPECT_DOUBLE_EQ(shape->mMul, std::log(1000 / 1e-8));
  EXPECT_NEAR(p.FromNormalized(0), 1e-8, 1e-20);
  EXPECT_EQ(p.ToNormalized(0), 0.0);  // ln 0 is -inf: clamped
}

TEST(IParamShape, ExponentialOverANegativeRangeAnswersDefinedValues)
{
  IParam p;
  p.InitDouble("x", -5, -10, -1, 0.1, "", 0, "", IParam::ShapeExp());
  // The logarithm of a negative number is NaN, and it must not get out as a position: 0 is the
  // answer.
  EXPECT_EQ(p.ToNormalized(-3), 0.0);
  p.SetNormalized(0.5);
  EXPECT_EQ(p.Value(), -5.0);  // the shape has no answer here: the default stands in
}

TEST(IParamShape, DisplayTypes)
{
  // The pairs sit close to the borders: 2.6 answers 6 but 2.5 answers 4, and 0.5 answers 3 but
  // 0.39 answers 5. Exponents 1 and 1.5 answer 0, the same as ShapeLinear.
  const struct
  {
    double e;
    int type;
  } cases[] = {{3, 6}, {2.6, 6}, {2.5, 4}, {2, 4}, {1.5, 0}, {1, 0}, {0.6, 3}, {0.5, 3}, {0.39, 5}, {0.1, 5}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.e);
    EXPECT_EQ(IParam::ShapePowCurve(c.e).GetDisplayType(), c.type);
  }
  EXPECT_EQ(IParam::ShapeLinear().GetDisplayType(), 0);
  EXPECT_EQ(IParam::ShapeExp().GetDisplayType(), 1);
  // Clone returns a plain pointer that the caller must delete, hence the unique_ptr. A copy that
  // lost its exponent would not answer 6.
  std::unique_ptr<IParam::Shape> clone(IParam::ShapePowCurve(3).Clone());
  EXPECT_EQ(clone->GetDisplayType(), 6);
}

}  // namespace
