// Text drawing and hit testing shared by the standard controls: labels, single-line edit
// text with selection and caret, multi-line text; all in the interface's label font.
#pragma once

#include "KIT/sash/sash-ctrl-edit.h"
#include "platform/Graphics.h"
#include "platform/Theme.h"

#include <string>

double SashTextWidth(const std::string& text, double size);
// A line of text in r, vertically centred; align 0 left, 1 centre, 2 right; color -1 the
// theme's text colour; inset from the sides.
void SashDrawLabel(platform::Graphics& g, const std::string& text, const platform::Rect& r, double size, int align,
                   const platform::theme::State& s, int color, double inset);
// The byte offset (on a character boundary) nearest to x along a line of text.
size_t SashOffsetAt(const std::string& text, double x, double size, bool password);
void SashDrawEditText(platform::Graphics& g, const SashTextEditor& ed, const platform::Rect& r, double size, int align,
                      const platform::theme::State& s, int color, double alpha, bool editing, bool password,
                      bool wraps);
size_t SashMultiLineOffsetAt(const std::string& text, double x, double y, double size, int topLine);
void SashDrawMultiLineText(platform::Graphics& g, const SashTextEditor& ed, const platform::Rect& r, double size,
                           const platform::theme::State& s, bool editing, int topLine);
