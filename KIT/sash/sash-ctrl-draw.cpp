// Text of the standard controls: labels, edit lines with their selection and caret, and
// multi-line text, in the label font through the platform's text lines.
#include "KIT/sash/sash-ctrl-draw.h"

#include "KIT/KIT_Utf8.h"
#include "platform/Font.h"

#include <algorithm>
#include <cmath>
#include <map>

using platform::Color;
using platform::Graphics;
using platform::Rect;
namespace theme = platform::theme;

namespace {

// The label font of a size, matched once: a font match per text drawn made lists slow.
platform::Ref<platform::Font> LabelFont(double size)
{
  // Kept for the process: nothing is torn down at exit after the font libraries.
  static auto& cache = *new std::map<double, platform::Ref<platform::Font>>;
  // The exact size is the key. A failed match is kept as well, so callers have to test for null.
  auto it = cache.find(size);
  if (it == cache.end()) it = cache.emplace(size, platform::Font::LabelFont(size)).first;
  return it->second;
}

Color ColorOf(int c, double alpha)
{
  // The colour is packed with red in the high byte: 0xFF8000 gives red 1, green about 0.5 and blue
  // 0.
  return {((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, alpha};
}

// What a field shows: bullets in place of a password's characters.
std::string Shown(const std::string& text, bool password)
{
  if (!password) return text;
  std::string out;
  for (size_t i = 0; i < text.size(); i += KIT_Utf8ShownCharLength(text.data(), text.size(), i)) out += "\xE2\x80\xA2";
  return out;
}

// Turns a byte offset in the real text into one in the shown text. A bullet takes three bytes, so
// an offset after two password characters becomes 6, whatever their own length.
size_t ShownOffset(const std::string& text, size_t offset, bool password)
{
  if (!password) return offset;
  return KIT_Utf8ShownCharCount(text.data(), text.size(), offset) * 3;
}

double WidthOf(const platform::Font& f, const std::string& text)
{
  if (text.empty()) return 0;
  platform::TextLine line(f, text);
  return line.Width();
}

void DrawLine(Graphics& g, const platform::Font& f, const std::string& text, double x, double midY, const Color& c)
{
  if (text.empty()) return;
  platform::TextLine line(f, text);
  // Centres the line's height on midY and rounds to a whole unit. With ascent 12, descent 4 and
  // midY 20 the baseline is 24, and the line spans 12 to 28.
  const double baseline = std::floor(midY + (line.Ascent() - line.Descent()) / 2 + 0.5);
  g.DrawText(line, x, baseline, &c);
}

// Splits at each newline and returns at least one line: empty text gives one empty line, and "a\n"
// gives "a" and an empty one.
std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> out(1);
  for (char c : text)
    if (c == '\n')
      out.emplace_back();
    else
      out.back() += c;
  return out;
}

}  // namespace

double SashTextWidth(const std::string& text, double size)
{
  auto f = LabelFont(size);
  return f ? WidthOf(*f, text) : 0;
}

// Draws one line clipped to r. Align 0 is left, 1 centred and 2 right, and inset counts only for
// left and right. A negative color takes the theme's text colour.
void SashDrawLabel(Graphics& g, const std::string& text, const Rect& r, double size, int align, const theme::State& s,
                   int color, double inset)
{
  auto f = LabelFont(size);
  if (!f || text.empty()) return;
  // Left-aligned text doesn't depend on its width, so it isn't measured.
  const double w = align == 0 ? 0 : WidthOf(*f, text);
  double x = r.x + inset;
  if (align == 1) x = r.x + (r.w - w) / 2;
  if (align == 2) x = r.x + r.w - inset - w;
  g.SaveState();
  g.ClipToRect(r);
  DrawLine(g, *f, text, std::floor(x), r.y + r.h / 2, color < 0 ? theme::TextColor(s) : ColorOf(color, 1));
  g.RestoreState();
}

// Finds the caret position nearest to x, measured from the start of the text. The result is a byte
// offset in the real text, on a character boundary, even for a password.
size_t SashOffsetAt(const std::string& text, double x, double size, bool password)
{
  auto f = LabelFont(size);
  if (!f || x <= 0) return 0;
  size_t best = 0;
  double prev = 0;
  for (size_t i = 0; i < text.size();)
  {
    i += KIT_Utf8ShownCharLength(text.data(), text.size(), i);
    // Measures the whole beginning of the text each time, as it is drawn, since single character
    // widths need not add up to the width of the line.
    const double w = WidthOf(*f, Shown(text.substr(0, i), password));
    // The border between two positions is the middle of the character. If the first two end at 10
    // and 20, x 14 is below 15 and gives the position after the first; 16 gives the one after the
    // second.
    if (x < (prev + w) / 2) return best;
    best = i;
    prev = w;
  }
  return text.size();
}

void SashDrawEditText(Graphics& g, const SashTextEditor& ed, const Rect& r, double size, int align,
                      const theme::State& s, int color, double alpha, bool editing, bool password, bool wraps)
{
  (void)wraps;
  auto f = LabelFont(size);
  if (!f) return;
  // Width, selection and drawing all use the shown text, while the editor's offsets belong to the
  // real one and go through ShownOffset first.
  const std::string shown = Shown(ed.Text(), password);
  const double w = WidthOf(*f, shown);
  double x = r.x;
  if (align == 1) x = r.x + (r.w - w) / 2;
  if (align == 2) x = r.x + r.w - w;
  const double mid = r.y + r.h / 2;
  g.SaveState();
  g.ClipToRect(r);
  if (editing)
  {
    const double x0 = x + WidthOf(*f, shown.substr(0, ShownOffset(ed.Text(), ed.SelStart(), password)));
    const double x1 = x + WidthOf(*f, shown.substr(0, ShownOffset(ed.Text(), ed.SelEnd(), password)));
    const double lineH = std::ceil(size * 1.3);
    // The highlight is filled before the text so that the text stays visible on it. With no width
    // selected, a caret one unit wide is drawn instead.
    if (x1 > x0)
    {
      g.SetFillColor(theme::SelectionBackground());
      g.FillRect({std::floor(x0), std::floor(mid - lineH / 2), std::ceil(x1 - x0), lineH});
    }
    else
    {
      g.SetFillColor(theme::TextColor(s));
      g.FillRect({std::floor(x0), std::floor(mid - lineH / 2), 1, lineH});
    }
  }
  DrawLine(g, *f, shown, std::floor(x), mid, color < 0 ? [&] {
    Color c = theme::TextColor(s);
    // Alpha scales the theme colour's own alpha, but for an explicit colour it is the alpha
    // itself.
    c.a *= alpha;
    return c;
  }()
                                                        : ColorOf(color, alpha));
  g.RestoreState();
}

size_t SashMultiLineOffsetAt(const std::string& text, double x, double y, double size, int topLine)
{
  const double lineH = std::ceil(size * 1.3);
  const int want = std::max(0, (int)std::floor(y / lineH) + topLine);
  size_t start = 0;
  for (int line = 0; line < want; line++)
  {
    const size_t nl = text.find('\n', start);
    // A point below the last line gives the end of the text.
    if (nl == std::string::npos) return text.size();
    start = nl + 1;
  }
  // The last line has no newline, so find returns npos and the minimum brings it back to the
  // text's size.
  const size_t end = std::min(text.find('\n', start), text.size());
  return start + SashOffsetAt(text.substr(start, end - start), x, size, false);
}

// Draws the lines from topLine on, one row each without wrapping, together with the part of the
// selection or the caret that falls on each.
void SashDrawMultiLineText(Graphics& g, const SashTextEditor& ed, const Rect& r, double size, const theme::State& s,
                           bool editing, int topLine)
{
  auto f = LabelFont(size);
  if (!f) return;
  const double lineH = std::ceil(size * 1.3);
  const std::vector<std::string> lines = Lines(ed.Text());
  g.SaveState();
  g.ClipToRect({r.x + 2, r.y + 2, r.w - 4, r.h - 4});
  size_t lineStart = 0;
  for (int i = 0; i < (int)lines.size(); i++)
  {
    const std::string& line = lines[(size_t)i];
    const size_t lineEnd = lineStart + line.size();
    const double top = r.y + 2 + (i - topLine) * lineH;
    if (i >= topLine && top < r.y + r.h)
    {
      if (editing)
      {
        // Cuts the selection to this line. In "ab\ncd" a selection from 1 to 4 gives 1 to 2 on the
        // first line and 3 to 4 on the second.
        const size_t a = std::clamp(ed.SelStart(), lineStart, lineEnd), b = std::clamp(ed.SelEnd(), lineStart, lineEnd);
        const double x0 = r.x + 4 + WidthOf(*f, line.substr(0, a - lineStart));
        const double x1 = r.x + 4 + WidthOf(*f, line.substr(0, b - lineStart));
        if (b > a)
        {
          g.SetFillColor(theme::SelectionBackground());
          // Starts at the cut selection's left edge, so a line wholly inside the selection is
          // marked just as wide as its text.
          g.FillRect({std::floor(x0), top, std::ceil(x1 - x0), lineH});
        }
        else if (ed.SelStart() == ed.SelEnd() && ed.Caret() >= lineStart && ed.Caret() <= lineEnd)
        {
          g.SetFillColor(theme::TextColor(s));
          g.FillRect({std::floor(x0), top, 1, lineH});
        }
      }
      DrawLine(g, *f, line, r.x + 4, top + lineH / 2, theme::TextColor(s));
    }
    // Skips the newline as well. This runs for lines out of view too, or the offsets of later
    // lines would be wrong.
    lineStart = lineEnd + 1;
  }
  g.RestoreState();
}
