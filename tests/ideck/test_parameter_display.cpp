// Parameters: display texts, number formatting, labels and typed-text parsing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "IDeck/IDeckParameter.h"
#include "KIT/KIT_String.h"

using ideck::IParam;

namespace {

// Turns values into text and typed text back into values, and compares both with exact results.
// GetDisplay mends a NaN or infinity first, then answers from the display function if there is
// one, else from a display text stored for that value, else with a formatted number. StringToValue
// goes the other way: it looks for a matching text, then reads a number where the kind allows it,
// and rounds and clamps the result. Labels depend on the parameter's current value, so those tests
// call Set before they read.
constexpr double kDisplayNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDisplayInf = std::numeric_limits<double>::infinity();

// With withTexts false the number shows even where the value has a text. The characters are copied
// into the returned string because s ends with this call.
std::string Display(const IParam& p, double v, bool normalized = false, bool withTexts = true)
{
  KIT_String s;
  p.GetDisplay(v, normalized, s, withTexts);
  return s.Get();
}

TEST(IParamDisplay, NumbersFollowPrecisionAndFlags)
{
  const int kNeg = IParam::kFlagNegateDisplay;
  const int kSign = IParam::kFlagSignDisplay;
  // The step also sets the decimals: 1 gives none, 0.1 one, 0.01 two. Negation comes before the
  // sign, so 1.5 with both flags is -1.50 without a plus. Whether a minus shows is settled after
  // rounding: -0.4 becomes a bare 0. No row is stepped, so rounding happens in the text alone.
  const struct
  {
    double step;
    int flags;
    double value;
    const char* text;
  } cases[] = {
    {1, 0, 3, "3"},
    {1, 0, 2.5, "3"},  // precision 0 rounds halves away from zero
    {1, 0, -2.5, "-3"},
    {1, 0, -0.4, "0"},
    {1, kNeg, 0, "0"},  // never a minus sign on zero
    {1, kNeg, 3, "-3"},
    {1, kSign, 3, "3"},  // precision 0 shows no sign
    {0.01, 0, 1.5, "1.50"},
    {0.01, kNeg, 0, "0.00"},
    {0.01, kNeg, 1.25, "-1.25"},
    {0.01, kSign, 1.5, "+1.50"},
    {0.01, kSign, -1.5, "-1.50"},
    {0.01, kSign, 0, "0.00"},
    {0.01, kSign | kNeg, 1.5, "-1.50"},
    {0.1, 0, -49.96, "-50.0"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.step << " flags " << c.flags << " value " << c.value);
    IParam p;
    p.InitDouble("x", 0, -100, 100, c.step, "", c.flags);
    EXPECT_EQ(Display(p, c.value), c.text);
  }
}

TEST(IParamDisplay, NormalisedInputIsMappedRoundedAndClamped)
{
  IParam p;
  p.InitInt("i", 0, 0, 10);
  // 0.36 of 10 is 3.6, which rounds to 4. Positions beyond 0 to 1 end at the bounds.
  EXPECT_EQ(Display(p, 0.36, true), "4");
  EXPECT_EQ(Display(p, 2.0, true), "10");
  EXPECT_EQ(Display(p, -1.0, true), "0");
}

TEST(IParamDisplay, NonFiniteValuesShowTheMendedValue)
{
  IParam p;
  p.InitDouble("x", 2.5, -10, 10, 0.1);
  EXPECT_EQ(Display(p, kDisplayNaN), "2.5");
  EXPECT_EQ(Display(p, kDisplayInf), "10.0");
  EXPECT_EQ(Display(p, -kDisplayInf), "-10.0");
  EXPECT_EQ(Display(p, kDisplayNaN, true), "2.5");
  EXPECT_EQ(Display(p, kDisplayInf, true), "10.0");
}

TEST(IParamDisplay, TextNeverExceeds32Characters)
{
  IParam p;
  p.InitDouble("x", 0, -1e300, 1e300, 0.000001);
  // Written out with its six decimals, 1e300 has 301 digits before the point, so the text is cut
  // and not rounded to fit.
  const std::string big = Display(p, 1e300);
  EXPECT_EQ(big.size(), 32u);
  // Precision 0: a number beyond int's range saturates instead of overflowing.
  IParam q;
  q.InitDouble("y", 0, -1e300, 1e300, 1);
  EXPECT_EQ(Display(q, 1e300), "2147483647");
  EXPECT_EQ(Display(q, -1e300), "-2147483648");
}

TEST(IParamDisplay, DisplayTextsReplaceExactValuesOnly)
{
  IParam p;
  p.InitInt("i", 0, 0, 10, "dB");
  p.SetDisplayText(0, "-oo");
  p.SetDisplayText(5, "");  // an empty text falls back to the number
  p.SetDisplayText(0, "second");  // the first entry for a value wins
  EXPECT_EQ(Display(p, 0), "-oo");
  EXPECT_EQ(Display(p, 0, false, false), "0");
  EXPECT_EQ(Display(p, 5), "5");
  // A plain value is not rounded to the step before the lookup. This one is not exactly 0, so it
  // misses "-oo" although its number prints as 0.
  EXPECT_EQ(Display(p, 0.0000001), "0");
}

TEST(IParamDisplay, DisplayFunctionTakesOver)
{
  IParam p;
  double seen = -1;
  p.InitDouble("g", 0.5, 0, 1, 0.01, "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom,
               [&seen](double v, KIT_String& text) {
                 seen = v;
                 text.Set(v < 1 ? "short" : "---");
               });
  // The text is stored but stays hidden behind the function until the function is removed below.
  p.SetDisplayText(0.5, "never shown");
  EXPECT_EQ(Display(p, 0.5), "short");
  EXPECT_EQ(Display(p, 1.0, true), "---");
  EXPECT_EQ(seen, 1.0);
  EXPECT_EQ(Display(p, kDisplayNaN), "short");
  EXPECT_EQ(seen, 0.5);  // the function sees the mended value, not NaN

  // A new InitDouble leaves the display texts in place, so the one set earlier comes back into
  // view.
  p.InitDouble("g", 0.5, 0, 1, 0.01);  // an empty function removes it
  EXPECT_EQ(Display(p, 0.5), "never shown");
}

TEST(IParamDisplay, LabelIsHiddenWhereTheValueShowsAText)
{
  IParam p;
  p.InitInt("i", 0, 0, 10, "st");
  p.SetDisplayText(1, "one");
  // An empty text counts as none: at 2 both the number and the label show.
  p.SetDisplayText(2, "");

  KIT_String s;
  p.Set(1);
  p.GetDisplayWithLabel(s);
  EXPECT_STREQ(s.Get(), "one");
  EXPECT_STREQ(p.GetLabel(), "");

  p.Set(2);
  p.GetDisplayWithLabel(s);
  EXPECT_STREQ(s.Get(), "2 st");

  p.Set(3);
  p.GetDisplayWithLabel(s);
  EXPECT_STREQ(s.Get(), "3 st");

  // Without display texts the number shows, but the label still follows GetLabel.
  p.Set(1);
  p.GetDisplayWithLabel(s, false);
  EXPECT_STREQ(s.Get(), "1");

  // GetLabel truncates the value toward zero before looking for a text.
  IParam q;
  // 1.7 becomes 1 for the label and finds "one", so the label is empty, though GetDisplay matches
  // exactly and would show the number. -0.7 becomes 0 in the same way, and 2.2 becomes 2, which
  // has no text.
  q.InitDouble("d", 1.7, -5, 5, 0.1, "Hz");
  q.SetDisplayText(1, "one");
  EXPECT_STREQ(q.GetLabel(), "");
  q.Set(-0.7);
  q.SetDisplayText(0, "zero");
  EXPECT_STREQ(q.GetLabel(), "");
  q.Set(2.2);
  EXPECT_STREQ(q.GetLabel(), "Hz");
}

TEST(IParamDisplay, BoolShowsItsTextsWithoutLabel)
{
  IParam p;
  p.InitBool("Skip", true, "lbl", 0, "", "off", "on");
  KIT_String s;
  p.GetDisplayWithLabel(s);
  EXPECT_STREQ(s.Get(), "on");
  // 0.2 rounds to 0 when it is set, so it finds the off text exactly.
  p.Set(0.2);
  p.GetDisplayWithLabel(s);
  EXPECT_STREQ(s.Get(), "off");
}

TEST(IParamDisplay, DisplayTextLookups)
{
  IParam p;
  // "a" stands at 0 and 2; the search by text below answers with the first, 0.
  p.InitEnum("e", 0, {"a", "b", "a"});
  double v = -1;
  EXPECT_STREQ(p.GetDisplayTextAtIdx(1, &v), "b");
  EXPECT_EQ(v, 1.0);
  // The -1 is a marker: a lookup that finds nothing must leave the caller's variable as it was.
  v = -1;
  EXPECT_STREQ(p.GetDisplayTextAtIdx(3, &v), "");
  EXPECT_STREQ(p.GetDisplayTextAtIdx(-1, &v), "");
  EXPECT_EQ(v, -1.0);
  EXPECT_TRUE(p.MapDisplayText("a", &v));
  EXPECT_EQ(v, 0.0);
  EXPECT_FALSE(p.MapDisplayText("A", &v));
  EXPECT_FALSE(p.MapDisplayText(nullptr, &v));
  EXPECT_STREQ(p.GetDisplayText(7), "");
  EXPECT_STREQ(p.GetDisplayText(kDisplayNaN), "");
}

TEST(IParamParse, TypedTextsBecomeValues)
{
  IParam num;
  // With a minimum of 2, a text without a number (0, clamped to 2) can be told from the default 5,
  // which NaN gives.
  num.InitInt("n", 5, 2, 10);
  num.SetDisplayText(7, "seven");
  IParam neg;
  // The typed number is taken as it is displayed, so its sign is turned: -3.3 becomes 3.3, and the
  // step of 0.5 makes it 3.5.
  neg.InitDouble("g", 0, -20, 20, 0.5, "", IParam::kFlagNegateDisplay | IParam::kFlagStepped);
  IParam sw;
  sw.InitBool("b", true, "", 0, "", "off", "on");
  IParam en;
  // The default is 2, so the 0 expected for a text without a match cannot come from it. A typed
  // "2" is not taken as an index.
  en.InitEnum("e", 2, {"Fwd", "Rev", "Rnd"});

  const struct
  {
    const IParam* p;
    const char* text;
    double value;
  } cases[] = {
    {&num, "seven", 7},
    {&num, "Seven", 2},  // case-sensitive; no number, 0 clamped to the minimum
    {&num, "3.6", 4},
    {&num, "6abc", 6},  // a leading number with letters behind it
    {&num, "  8", 8},
    {&num, "abc", 2},
    {&num, "", 2},
    {&num, "-", 2},
    {&num, "99999999999999999999", 10},
    {&num, "1e999", 10},  // overflows to +inf: the maximum
    {&num, "-1e999", 2},
    {&num, "inf", 10},
    {&num, "-infinity", 2},
    {&num, "nan", 5},  // NaN stands for the default
    {&num, "0x8", 8},
    {&neg, "3", -3},
    {&neg, "-3.3", 3.5},
    {&neg, "nan", 0},
    {&sw, "on", 1},
    {&sw, "1", 0},  // no text matches: bool answers 0
    {&sw, "ON", 0},
    {&en, "Rev", 1},
    {&en, "2", 0},
    {&en, "\xff\xfe garbage", 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.p->StringToValue(c.text), c.value);
  }
  EXPECT_EQ(num.StringToValue(nullptr), 2.0);
  EXPECT_EQ(sw.StringToValue(nullptr), 0.0);
}

TEST(IParamJSON, DescribesTheParameter)
{
  IParam p;
  p.InitInt("Tempo", 120, 1, 960);
  KIT_String json;
  // GetJSON appends, so the bracket must still be in front afterwards.
  json.Set("[");
  p.GetJSON(json, 7);
  EXPECT_STREQ(json.Get(), "[{\"id\":7, \"name\":\"Tempo\", \"type\":\"int\", \"min\":1.000000, \"max\":960.000000, "
                           "\"default\":120.000000, \"display_type\":0, \"rate\":\"control\"}");
  IParam none;
  KIT_String j2;
  none.GetJSON(j2, 0);
  // A parameter that was not initialised has no kind, and the type key is left out instead of
  // being written empty.
  EXPECT_EQ(strstr(j2.Get(), "\"type\""), nullptr);
}

}  // namespace
