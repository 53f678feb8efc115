// Drawing of standard control parts with the desktop theme's look: through GtkStyleContext
// and gtk_render_* once a display is open (the theme's own widget nodes), and with plain
// cairo shapes in the theme's light colours without one, so headless drawing stays
// deterministic. Rectangles are in the context's current user space (top-down).
//
// Main thread only.
#pragma once

#include "platform/Graphics.h"

#include <string>

namespace platform {

namespace theme {

struct State
{
  bool pressed = false;
  bool checked = false;
  bool mixed = false;
  bool disabled = false;
  bool focused = false;
  bool ring = false;  // the keyboard focus ring
};

void DrawPushButton(Graphics& g, const Rect& r, const State& s, bool isDefault);
// The check mark or radio circle, in a square of the theme's indicator size at r.
void DrawCheck(Graphics& g, const Rect& r, const State& s);
void DrawRadio(Graphics& g, const Rect& r, const State& s);
double IndicatorSize();
// The keyboard focus ring around a control that is not one box (a check box or radio button
// with its label, a slider).
void DrawFocusRing(Graphics& g, const Rect& r);
void DrawEntry(Graphics& g, const Rect& r, const State& s);
// A drop-down button with its arrow (combo: the arrow part beside an entry).
void DrawDropDown(Graphics& g, const Rect& r, const State& s);
void DrawArrowDown(Graphics& g, const Rect& r, const State& s);
// A frame around a group, with a gap in its top edge for the title from gapStart to gapEnd.
void DrawGroupFrame(Graphics& g, const Rect& r, double gapStart, double gapEnd);
void DrawSeparator(Graphics& g, const Rect& r, bool vertical);
void DrawSlider(Graphics& g, const Rect& r, double fraction, const State& s);
void DrawTab(Graphics& g, const Rect& r, bool active);
void DrawTabPanel(Graphics& g, const Rect& r);
void DrawProgress(Graphics& g, const Rect& r, double fraction);
// Lists and trees: a column header button, a tree's expander triangle, a sort arrow (up
// or down) and a scroll bar's trough with its slider (the slider's band across the whole
// trough; the theme insets it).
void DrawColumnHeader(Graphics& g, const Rect& r, const State& s);
void DrawExpander(Graphics& g, const Rect& r, bool expanded);
void DrawSortArrow(Graphics& g, const Rect& r, bool up);
void DrawScrollbar(Graphics& g, const Rect& trough, const Rect& slider, bool vertical);
// Colours of list and tree views: the rows' background, a selected row's background and
// text (focused: the view has the keyboard focus), grid lines.
Color ViewBackground();
Color ViewSelection(bool focused);
Color ViewSelectedText(bool focused);
Color GridColor();
// Colours: the window background, labels' text, selected text's background.
Color WindowBackground();
Color TextColor(const State& s);
Color SelectionBackground();

}  // namespace theme

}  // namespace platform
