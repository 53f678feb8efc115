// Fonts through fontconfig and Pango; text lines drawn with PangoCairo.
#include "platform/Font.h"

#include "KIT/KIT_Utf8.h"
#include "platform/Graphics.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cmath>

namespace platform {
namespace {

// Finds installed fonts by exact name through fontconfig, loads them with Pango, and measures and
// paints single lines of text. Font::Create looks a name up with ListOne and hands the pattern to
// the constructor, which turns it into a Pango description and loads the font. TextLine lays text
// out from that description, and DrawText paints the finished layout. Loading, layout and
// registration all share the one Pango context made here on first use and kept from then on.
PangoContext* Context()
{
  static PangoContext* ctx = [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* c = pango_font_map_create_context(map);
    pango_cairo_context_set_resolution(c, 72);
    cairo_font_options_t* o = cairo_font_options_create();
    // With metric and outline hinting off, advances stay fractional, so a measured width scales
    // evenly instead of jumping to whole pixels.
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, o);
    cairo_font_options_destroy(o);
    return c;
  }();
  return ctx;
}

// The installed font whose property equals value exactly (normal width preferred), or null.
FcPattern* ListOne(const char* property, const char* value, int weight = -1, bool italic = false)
{
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, property, reinterpret_cast<const FcChar8*>(value));
  // Without a weight the pattern limits neither weight nor slant, and the slant test in the loop
  // is off as well.
  if (weight >= 0) FcPatternAddInteger(p, FC_WEIGHT, weight);
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_POSTSCRIPT_NAME,
                                     FC_FULLNAME, FC_FILE, nullptr);
  FcFontSet* fs = FcFontList(nullptr, p, os);
  FcPattern* found = nullptr;
  bool foundNormalWidth = false;
  // The first usable face is kept as a fallback, and the first one of normal width replaces it and
  // ends the loop. With a condensed face listed before a normal one, the condensed is duplicated,
  // then destroyed and replaced.
  for (int i = 0; fs && i < fs->nfont && !foundNormalWidth; i++)
  {
    int slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(fs->fonts[i], FC_SLANT, 0, &slant);
    FcPatternGetInteger(fs->fonts[i], FC_WIDTH, 0, &width);
    // Oblique counts as italic here, since any slant other than roman does.
    if (weight >= 0 && italic != (slant != FC_SLANT_ROMAN)) continue;
    if (found && width != FC_WIDTH_NORMAL) continue;
    if (found) FcPatternDestroy(found);
    // The set owns its patterns and is destroyed below, so the result is a duplicate that the
    // caller must destroy.
    found = FcPatternDuplicate(fs->fonts[i]);
    foundNormalWidth = width == FC_WIDTH_NORMAL;
  }
  if (fs) FcFontSetDestroy(fs);
  FcObjectSetDestroy(os);
  FcPatternDestroy(p);
  return found;
}

// Cuts the suffix off s when it is there. Something must remain in front of it: " Bold" alone
// gives false and stays whole.
bool EndsWith(std::string& s, const char* suffix)
{
  const size_t n = strlen(suffix);
  if (s.size() <= n || s.compare(s.size() - n, n, suffix) != 0) return false;
  s.resize(s.size() - n);
  return true;
}

// The face of a name as "Family[ Bold][ Italic]" when no font has the name itself.
FcPattern* FindStyled(std::string name)
{
  // Italic has to be cut first, because it stands last: "X Bold Italic" becomes "X Bold", then
  // "X". In the other order " Bold" would not be at the end and would stay in the family name.
  const bool italic = EndsWith(name, " Italic");
  const bool bold = EndsWith(name, " Bold");
  if (!italic && !bold) return nullptr;
  return ListOne(FC_FAMILY, name.c_str(), bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR, italic);
}

// The text fontconfig returns belongs to the pattern, so it is copied; a missing property gives
// "".
std::string PatternString(FcPattern* p, const char* property)
{
  FcChar8* s = nullptr;
  return FcPatternGetString(p, property, 0, &s) == FcResultMatch && s ? reinterpret_cast<const char*>(s) : "";
}

}  // namespace

// Only reads the pattern, which stays the caller's to destroy. A pattern without weight or slant
// counts as regular and upright.
Font::Font(void* pattern, double size) : mSize(size)
{
  auto* p = static_cast<FcPattern*>(pattern);
  int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(p, FC_SLANT, 0, &slant);
  mPsName = PatternString(p, FC_POSTSCRIPT_NAME);
  mDisplayName = PatternString(p, FC_FULLNAME);
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, PatternString(p, FC_FAMILY).c_str());
  // Fontconfig and Pango use different weight scales: fontconfig's bold, 200, becomes 700 here.
  pango_font_description_set_weight(d, (PangoWeight)(int)FcWeightToOpenTypeDouble(weight));
  pango_font_description_set_style(d, slant == FC_SLANT_ITALIC    ? PANGO_STYLE_ITALIC
                                      : slant == FC_SLANT_OBLIQUE ? PANGO_STYLE_OBLIQUE
                                                                  : PANGO_STYLE_NORMAL);
  // An absolute size is in Pango units, 1024 to a pixel, so size 12 is passed as 12288.
  pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
  mDesc = d;
  // When loading fails, mFont stays null and the metrics stay 0; Create and LabelFont test mFont
  // and return null.
  PangoFont* f = pango_font_map_load_font(pango_context_get_font_map(Context()), Context(), d);
  mFont = f;
  if (f)
  {
    PangoFontMetrics* m = pango_font_get_metrics(f, nullptr);
    mAscent = pango_units_to_double(pango_font_metrics_get_ascent(m));
    mDescent = pango_units_to_double(pango_font_metrics_get_descent(m));
    // Leading is what the line height has beyond ascent and descent: 15 - 11 - 3 gives 1. A font
    // reporting a smaller height gets 0, never a negative gap.
    mLeading = std::max(0.0, pango_units_to_double(pango_font_metrics_get_height(m)) - mAscent - mDescent);
    pango_font_metrics_unref(m);
  }
  if (mDisplayName.empty()) mDisplayName = PatternString(p, FC_FAMILY);
}

Font::~Font()
{
  if (mFont) g_object_unref(mFont);
  pango_font_description_free(static_cast<PangoFontDescription*>(mDesc));
}

Ref<Font> Font::Create(const std::string& name, double size)
{
  // Written as !(size > 0) so that NaN is refused too.
  if (name.empty() || !(size > 0)) return nullptr;
  FcPattern* p = ListOne(FC_POSTSCRIPT_NAME, name.c_str());
  if (!p) p = ListOne(FC_FULLNAME, name.c_str());
  // A bare family name should give its regular upright face; only when there is none does the next
  // lookup accept any face of the family.
  if (!p) p = ListOne(FC_FAMILY, name.c_str(), FC_WEIGHT_REGULAR, false);
  if (!p) p = ListOne(FC_FAMILY, name.c_str());
  if (!p) p = FindStyled(name);
  if (!p) return nullptr;
  Ref<Font> f(new Font(p, size));
  FcPatternDestroy(p);
  return f->mFont ? f : nullptr;
}

Ref<Font> Font::LabelFont(double size)
{
  FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>("Sans"));
  // FcFontMatch expects both substitutions to have been applied to the pattern first.
  FcConfigSubstitute(nullptr, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  FcResult r;
  FcPattern* p = FcFontMatch(nullptr, want, &r);  // the label font may be any sans face
  FcPatternDestroy(want);
  if (!p) return nullptr;
  Ref<Font> f(new Font(p, size > 0 ? size : 10));
  FcPatternDestroy(p);
  return f->mFont ? f : nullptr;
}

bool Font::RegisterFile(const std::string& path)
{
  if (!FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path.c_str()))) return false;
  // Pango caches what it learnt from fontconfig, so it must be told of the change before it can
  // load the new fonts.
  pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(pango_context_get_font_map(Context())));
  return true;
}

bool Font::GlyphsForCharacters(const uint16_t* chars, uint16_t* glyphs, int count) const
{
  if (!mFont || !chars || !glyphs || count <= 0) return false;
  hb_font_t* hb = pango_font_get_hb_font(static_cast<PangoFont*>(mFont));
  if (!hb) return false;
  // Results are gathered here and copied out only after the last character succeeds, which leaves
  // glyphs untouched on failure.
  std::basic_string<uint16_t> out(count, 0);
  for (int i = 0; i < count; i++)
  {
    hb_codepoint_t g = 0;
    // Glyph 0 is the missing-glyph box, and larger ids would not fit 16 bits. Units are looked up
    // singly, so surrogate pairs are not joined.
    if (!hb_font_get_nominal_glyph(hb, chars[i], &g) || g == 0 || g > 0xFFFF) return false;
    out[i] = (uint16_t)g;
  }
  for (int i = 0; i < count; i++) glyphs[i] = out[i];
  return true;
}

TextLine::TextLine(const Font& font, const std::string& text)
    : mAscent(font.Ascent()), mDescent(font.Descent()), mLeading(font.Leading())
{
  PangoLayout* l = pango_layout_new(Context());
  pango_layout_set_font_description(l, static_cast<const PangoFontDescription*>(font.NativeDescription()));
  pango_layout_set_single_paragraph_mode(l, TRUE);
  std::string scratch;
  pango_layout_set_text(l, KIT_Utf8Shown(text.c_str(), scratch), -1);
  PangoRectangle logical;
  // The logical extents include spaces at the ends, which the ink extents would leave out.
  pango_layout_get_extents(l, nullptr, &logical);
  mWidth = pango_units_to_double(logical.width);
  mLayout = l;
}

TextLine::~TextLine() { g_object_unref(mLayout); }

// y is the baseline, not the top of the line. A null color means opaque black, not the fill
// colour.
void Graphics::DrawText(const TextLine& line, double x, double y, const Color* color)
{
  auto* cr = static_cast<cairo_t*>(mCr);
  cairo_save(cr);
  const Color c = color ? *color : Color{0, 0, 0, 1};
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(static_cast<PangoLayout*>(line.NativeLayout()), 0));
  // Cairo's save and restore do not cover the path, so the current point set above must be cleared
  // by hand.
  cairo_new_path(cr);
  cairo_restore(cr);
}

}  // namespace platform
