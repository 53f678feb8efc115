// Font objects and text on device contexts: fonts from Win32-style parameters with a cache
// of face names, DrawText, metrics, face names, glyph indexes and font files.
#include "KIT/KIT_Mutex.h"
#include "KIT/sash/sash-gdi.h"
#include "platform/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using platform::Font;
using platform::Ref;
using platform::TextLine;

namespace {

// Requested face name (with " Bold" and " Italic") to the platform name to use.
KIT_Mutex& FontNameMutex()
{
  // Created on first use, so it does not depend on the order in which globals are initialised.
  static KIT_Mutex s_fontnamecache_mutex;
  return s_fontnamecache_mutex;
}

std::map<std::string, std::string>& FontNameCache()
{
  static std::map<std::string, std::string> s_fontnamecache;
  return s_fontnamecache;
}

// Counts names resolved through the platform, not cache hits; guarded by FontNameMutex.
int g_lookups = 0;

Font* DefaultFont()
{
  static Ref<Font> f = Font::LabelFont(10);
  return f.get();
}

// The lock is dropped while the platform font is created, so a slow lookup does not block others.
// Two threads may both miss the same name; each then stores its result and counts a lookup.
std::string PlatformName(const std::string& requested)
{
  {
    KIT_MutexLock lock(&FontNameMutex());
    auto it = FontNameCache().find(requested);
    if (it != FontNameCache().end()) return it->second;
  }
  // A name the platform cannot resolve maps to itself and is cached too, so the lookup is not
  // repeated.
  std::string name = requested;
  if (Ref<Font> f = Font::Create(requested, 10); f && !f->PostScriptName().empty()) name = f->PostScriptName();
  KIT_MutexLock lock(&FontNameMutex());
  g_lookups++;
  FontNameCache()[requested] = name;
  return name;
}

// The pointer is borrowed from the selected font object or from the static default. The caller
// must have checked dc.
Font* FontOf(HDC dc)
{
  if (SASH_IsValidObject(dc->curfont, SASH_GDI_FONT) && dc->curfont->font) return dc->curfont->font.get();
  return DefaultFont();
}

// The text as it is drawn: '&' markers and carriage returns removed, newlines kept or
// turned into blanks, at most 4,095 characters.
std::string PrepareText(const char* text, int len, int flags)
{
  std::string out;
  // A negative len reads up to the terminator; otherwise reading ends at len or the terminator,
  // whichever comes first.
  for (int i = 0; (len < 0 || i < len) && text[i] && out.size() < 4095; i++)
  {
    char c = text[i];
    // The marker is dropped and the character after it is copied, so "&File" gives "File" and
    // "A&&B" gives "A&B".
    if (c == '&' && !(flags & DT_NOPREFIX))
    {
      // A marker in the last counted position ends the text, because the next character lies
      // beyond len.
      if (len >= 0 && i + 1 >= len) break;
      c = text[++i];
      if (!c) break;
    }
    else if (c == '\r')
      continue;
    else if (c == '\n' && (flags & DT_SINGLELINE))
      c = ' ';
    out += c;
  }
  return out;
}

// The result has at least one entry, and a trailing newline adds an empty one: "a\n" gives "a" and
// "".
std::vector<std::string> SplitLines(const std::string& s)
{
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(s.substr(start, nl - start));
  lines.push_back(s.substr(start));
  return lines;
}

}  // namespace

int SASH_Internal_FontNameLookups()
{
  KIT_MutexLock lock(&FontNameMutex());
  return g_lookups;
}

HFONT CreateFont(int height, int width, int, int orientation, int weight, char italic, char, char, char, char, char,
                 char, char, const char* face)
{
  HGDIOBJ o = GDP_OBJECT_NEW();
  if (!o) return nullptr;
  o->type = SASH_GDI_FONT;
  // The orientation is in tenths of a degree, so 900 is stored as 90.
  o->rotation = orientation / 10.0f;
  // Height wins over width, and its sign is ignored: -12 gives size 12. Sizes outside 2 to 8192
  // fall back to 10.
  double size = std::abs((double)(height ? height : width));
  if (size < 2 || size > 8192) size = 10;
  std::string name = face ? std::string(face, strnlen(face, 899)) : std::string();
  // The style becomes part of the name and so of the cache key: "Arial" at weight 700 with italic
  // asks for "Arial Bold Italic". Without a face the label font is used and weight and italic have
  // no effect.
  if (!name.empty())
  {
    if (weight >= 700) name += " Bold";
    if (italic) name += " Italic";
  }
  Ref<Font> f = name.empty() ? Font::LabelFont(size) : Font::Create(PlatformName(name), size);
  o->font = f ? f : Font::LabelFont(size);
  return o;
}

HFONT CreateFontIndirect(const LOGFONT* lf)
{
  if (!lf) return nullptr;
  // The extra zero byte terminates a face name that fills the whole field.
  char face[sizeof lf->lfFaceName + 1] = {};
  memcpy(face, lf->lfFaceName, sizeof lf->lfFaceName);
  return CreateFont(lf->lfHeight, lf->lfWidth, lf->lfEscapement, lf->lfOrientation, lf->lfWeight, lf->lfItalic, 0, 0, 0,
                    0, 0, 0, 0, face);
}

platform::Font* SASH_GetNSFont(HGDIOBJ font)
{
  return SASH_IsValidObject(font, SASH_GDI_FONT) ? font->font.get() : nullptr;
}

int GetTextFace(HDC dc, int size, char* buf)
{
  if (!SASH_IsValidDC(dc) || size <= 0 || !buf) return 0;
  Font* f = FontOf(dc);
  if (!f) return 0;
  const std::string& name = f->DisplayName();
  // One byte is reserved for the terminator: with size 5, "Helvetica" is cut to "Helv" and 4 is
  // returned.
  const size_t n = std::min(name.size(), (size_t)size - 1);
  memcpy(buf, name.data(), n);
  buf[n] = 0;
  return (int)n;
}

int GetTextMetrics(HDC dc, TEXTMETRIC* tm)
{
  if (!tm) return 0;
  *tm = {16, 12, 4, 3, 10};
  if (!SASH_IsValidDC(dc)) return 0;
  Font* f = FontOf(dc);
  // Reports success with the default metrics set above.
  if (!f) return 1;
  tm->tmInternalLeading = (int)f->Leading();
  tm->tmAscent = (int)f->Ascent();
  tm->tmDescent = (int)f->Descent();
  tm->tmHeight = tm->tmDescent + tm->tmInternalLeading + tm->tmAscent;
  // The width is derived before the height gets its extra point. With ascent 10, descent 3 and
  // leading 1 the height is 14, the width 9, and the reported height 15.
  tm->tmAveCharWidth = tm->tmHeight * 2 / 3;
  if (tm->tmHeight) tm->tmHeight++;
  return 1;
}

int GetGlyphIndicesW(HDC dc, const unsigned short* chars, int count, unsigned short* glyphs, int flags)
{
  if (!glyphs || count <= 0) return 0;
  // Needs a font selected into the context; the default font is not used as a substitute here.
  if (SASH_IsValidDC(dc) && chars && SASH_IsValidObject(dc->curfont, SASH_GDI_FONT) && dc->curfont->font &&
      dc->curfont->font->GlyphsForCharacters(chars, glyphs, count))
    return count;
  // On failure the whole output is still filled, with 0xFFFF when flags is 1 and with 0 otherwise.
  for (int i = 0; i < count; i++) glyphs[i] = flags == 1 ? 0xFFFF : 0;
  return 0;
}

int SASH_DrawText(HDC dc, const char* text, int len, RECT* rect, int flags)
{
  if (!SASH_IsValidDC(dc) || !text || !rect) return 0;
  // Measuring works without a graphics context, but drawing needs one, so a GPU context can only
  // be used with DT_CALCRECT.
  if (!dc->ctx && !(flags & DT_CALCRECT)) return 0;
  const std::string prepared = PrepareText(text, len, flags);
  if (prepared.empty()) return 0;
  Font* font = FontOf(dc);
  if (!font) return 0;
  std::vector<std::unique_ptr<TextLine>> lines;
  for (const std::string& l : SplitLines(prepared)) lines.push_back(std::make_unique<TextLine>(*font, l));
  int width = 0, height = 0;
  for (auto& l : lines)
  {
    width = std::max(width, (int)std::floor(l->Width() + 0.5));
    // Rounds the line height and adds one point: 12.3 counts as 13. Two such lines give 26, and
    // the increment after the loop makes it 27.
    height += (int)std::floor(l->Ascent() + l->Descent() + l->Leading() + 1.5);
  }
  if (height) height++;
  // Only the right and bottom edges change; the alignment flags play no part in measuring.
  if (flags & DT_CALCRECT)
  {
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return height;
  }
  int x = rect->left, y = rect->top;
  // Right alignment wins when both flags are set. Centring a width of 30 in a rectangle from 0 to
  // 100 gives x = 50 - 15 = 35.
  if (flags & DT_RIGHT)
    x = rect->right - width;
  else if (flags & DT_CENTER)
    x = rect->left + (rect->right - rect->left) / 2 - width / 2;
  if (flags & DT_BOTTOM)
    y = rect->bottom - height;
  else if (flags & DT_VCENTER)
    y = rect->top + (rect->bottom - rect->top) / 2 - height / 2;
  platform::Graphics* g = dc->ctx;
  // Pairs with RestoreState below, which removes the clip again.
  g->SaveState();
  if (!(flags & DT_NOCLIP))
    g->ClipToRect(
      {(double)rect->left, (double)rect->top, (double)(rect->right - rect->left), (double)(rect->bottom - rect->top)});
  const platform::Color bk{((dc->curbkcol >> 16) & 255) / 255.0, ((dc->curbkcol >> 8) & 255) / 255.0,
                           (dc->curbkcol & 255) / 255.0, 1};
  const platform::Color* fg = dc->textColorSet ? &dc->curtextcolor : nullptr;
  double top = y;
  for (auto& l : lines)
  {
    const double lineHeight = l->Ascent() + l->Descent() + l->Leading();
    if (dc->curbkmode == OPAQUE)
    {
      g->SetFillColor(bk);
      // A single line fills the whole measured box; with several lines each gets a band of its own
      // width.
      g->FillRect(lines.size() == 1 ? platform::Rect{(double)x, (double)y, (double)width, (double)height}
                                    : platform::Rect{(double)x, top, l->Width(), lineHeight});
    }
    g->DrawText(*l, x, top + l->Ascent(), fg);
    // The step is a whole number, 12 for a height of 12.3, so every line starts on a whole point.
    top += std::floor(lineHeight + 0.5);
  }
  g->RestoreState();
  return height;
}

int AddFontResourceEx(const char* path, unsigned, void*) { return path && *path && Font::RegisterFile(path) ? 1 : 0; }
