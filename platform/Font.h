// Fonts and lines of text on Pango over fontconfig, at 72 dpi so that a point is a pixel
// at scale 1. A font is found by its exact PostScript name, full name or family
// (FcFontList, never a substituting match); a name that no installed font has gives null.
#pragma once

#include "platform/Ref.h"

#include <cstdint>
#include <string>

namespace platform {

class Font : public RefCounted
{
public:
  static Ref<Font> Create(const std::string& name, double size);
  // The interface's label font (the "Sans" family) at size points.
  static Ref<Font> LabelFont(double size);
  // Adds the fonts of a file for this process; false when fontconfig refuses it.
  static bool RegisterFile(const std::string& path);

  const std::string& PostScriptName() const { return mPsName; }
  const std::string& DisplayName() const { return mDisplayName; }
  double Size() const { return mSize; }
  double Ascent() const { return mAscent; }
  double Descent() const { return mDescent; }
  double Leading() const { return mLeading; }
  // Glyph ids for UTF-16 units; false (glyphs untouched) when any character has none.
  bool GlyphsForCharacters(const uint16_t* chars, uint16_t* glyphs, int count) const;
  // The PangoFontDescription* behind it, for the rest of platform/.
  void* NativeDescription() const { return mDesc; }

private:
  Font(void* pattern, double size);
  ~Font() override;
  void* mDesc = nullptr;
  void* mFont = nullptr;  // PangoFont*
  std::string mPsName, mDisplayName;
  double mSize, mAscent = 0, mDescent = 0, mLeading = 0;
};

// One line of text laid out in a font: its typographic width and the font's ascent,
// descent and leading. Text that is not UTF-8 is laid out as KIT_Utf8Shown shows it.
class TextLine
{
public:
  TextLine(const Font& font, const std::string& text);
  ~TextLine();
  TextLine(const TextLine&) = delete;
  TextLine& operator=(const TextLine&) = delete;
  double Width() const { return mWidth; }
  double Ascent() const { return mAscent; }
  double Descent() const { return mDescent; }
  double Leading() const { return mLeading; }
  void* NativeLayout() const { return mLayout; }  // PangoLayout*

private:
  void* mLayout;
  double mWidth, mAscent, mDescent, mLeading;
};

}  // namespace platform
