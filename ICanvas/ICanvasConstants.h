// The GUI toolkit's named colours, blends and text styles. Colours and blends are constant
// initialised, so every source sees them before any code runs; the text styles copy them.
#pragma once

#include "ICanvas/ICanvasTypes.h"

namespace ideck::icanvas {

// Supplies the toolkit's shared palette, blend weights and text styles. Arguments run alpha, red,
// green, blue, so COLOR_RED is 255, 255, 0, 0. Several later constants copy earlier ones, so a
// changed named colour also reaches the defaults, text styles and keyboard colours built from it,
// and must stay declared above them.
inline constexpr IColor COLOR_TRANSPARENT(0, 0, 0, 0);
// Black at alpha 10 of 255, about 4 % opaque: it tints what lies beneath without hiding it.
inline constexpr IColor COLOR_TRANSLUCENT(10, 0, 0, 0);
inline constexpr IColor COLOR_BLACK(255, 0, 0, 0);
inline constexpr IColor COLOR_BLACK_DROP_SHADOW(128, 0, 0, 0);
inline constexpr IColor COLOR_GRAY(255, 127, 127, 127);
inline constexpr IColor COLOR_LIGHT_GRAY(255, 240, 240, 240);
inline constexpr IColor COLOR_MID_GRAY(255, 200, 200, 200);
inline constexpr IColor COLOR_DARK_GRAY(255, 70, 70, 70);
inline constexpr IColor COLOR_WHITE(255, 255, 255, 255);
inline constexpr IColor COLOR_RED(255, 255, 0, 0);
inline constexpr IColor COLOR_GREEN(255, 0, 255, 0);
inline constexpr IColor COLOR_BLUE(255, 0, 0, 255);
inline constexpr IColor COLOR_YELLOW(255, 255, 255, 0);
inline constexpr IColor COLOR_ORANGE(255, 255, 127, 0);
inline constexpr IColor COLOR_INDIGO(255, 75, 0, 130);
inline constexpr IColor COLOR_VIOLET(255, 148, 0, 211);

inline constexpr IColor DEFAULT_BGCOLOR = COLOR_TRANSPARENT;
inline constexpr IColor DEFAULT_FGCOLOR = COLOR_MID_GRAY;
inline constexpr IColor DEFAULT_PRCOLOR = COLOR_LIGHT_GRAY;
inline constexpr IColor DEFAULT_FRCOLOR = COLOR_DARK_GRAY;
// Takes the translucent black, so painting it over a control darkens the control slightly instead
// of lightening it.
inline constexpr IColor DEFAULT_HLCOLOR = COLOR_TRANSLUCENT;
// Black at alpha 60 of 255, about 24 %. It is a literal of its own, so no named colour changes it.
inline constexpr IColor DEFAULT_SHCOLOR(60, 0, 0, 0);
inline constexpr IColor DEFAULT_X1COLOR = COLOR_BLACK;
inline constexpr IColor DEFAULT_X2COLOR = COLOR_GREEN;
inline constexpr IColor DEFAULT_X3COLOR = COLOR_BLUE;
inline constexpr IColor DEFAULT_TEXT_FGCOLOR = COLOR_BLACK;
inline constexpr IColor DEFAULT_TEXTENTRY_BGCOLOR = COLOR_WHITE;
inline constexpr IColor DEFAULT_TEXTENTRY_FGCOLOR = COLOR_BLACK;

inline constexpr IColor LED1(255, 36, 157, 16);
inline constexpr IColor LED2(255, 153, 191, 28);
inline constexpr IColor LED3(255, 215, 222, 37);
inline constexpr IColor LED4(255, 247, 153, 33);

// The suffix is the weight in percent: BLEND_05 is 0.05, not 0.5.
inline constexpr IBlend BLEND_75(kBlendDefault, 0.75f);
inline constexpr IBlend BLEND_50(kBlendDefault, 0.5f);
inline constexpr IBlend BLEND_25(kBlendDefault, 0.25f);
inline constexpr IBlend BLEND_10(kBlendDefault, 0.1f);
inline constexpr IBlend BLEND_05(kBlendDefault, 0.05f);
inline constexpr IBlend BLEND_01(kBlendDefault, 0.01f);
inline constexpr IBlend BLEND_DST_IN(kBlendDestIn, 1.f);
inline constexpr IBlend BLEND_DST_OVER(kBlendDestOver, 1.f);

// Const and not constexpr, so unlike the colours the text styles cannot be used in constant
// expressions.
inline const IText DEFAULT_TEXT(14.f, COLOR_BLACK, "Roboto-Regular", kAlignCenter, kVAlignMiddle, 0.f, COLOR_WHITE,
                                COLOR_BLACK);
// Top-aligned, where DEFAULT_VALUE_TEXT is bottom-aligned: a label and a value drawn in one tall
// enough rectangle stay apart.
inline const IText DEFAULT_LABEL_TEXT(19.f, COLOR_BLACK, "Roboto-Regular", kAlignCenter, kVAlignTop, 0.f, COLOR_WHITE,
                                      COLOR_BLACK);
inline const IText DEFAULT_VALUE_TEXT(14.f, COLOR_BLACK, "Roboto-Regular", kAlignCenter, kVAlignBottom, 0.f,
                                      COLOR_WHITE, COLOR_BLACK);

// The colours of the keyboard control; the class has no other part in this program.
class IVKeyboardControl
{
public:
  // This and the next two are literals. The first equals COLOR_DARK_GRAY today but does not follow
  // it if that changes.
  static constexpr IColor DEFAULT_BK_COLOR{255, 70, 70, 70};
  static constexpr IColor DEFAULT_WK_COLOR{255, 240, 240, 240};
  static constexpr IColor DEFAULT_PK_COLOR{60, 0, 0, 0};
  static constexpr IColor DEFAULT_FR_COLOR = COLOR_BLACK;
  static constexpr IColor DEFAULT_HK_COLOR = COLOR_ORANGE;
};

}  // namespace ideck::icanvas
