// Installed font files through fontconfig and face names through FreeType (FontFiles.h).
#include "platform/FontFiles.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace platform {

namespace {

// One FreeType library per call: font loading is rare and this keeps no global state.
struct FreeTypeFace
{
  // On any failure face stays null, which is what callers test. FreeType does not copy the bytes,
  // so data must outlive this object.
  FreeTypeFace(const void* data, size_t size, int faceIndex)
  {
    if (!data || size == 0 || FT_Init_FreeType(&lib) != 0) return;
    if (FT_New_Memory_Face(lib, static_cast<const FT_Byte*>(data), (FT_Long)size, faceIndex, &face) != 0)
      face = nullptr;
  }
  ~FreeTypeFace()
  {
    // The face goes first, because closing the library also frees the faces still open in it.
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
  // A copy would release the same handles twice.
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
};

}  // namespace

std::vector<FontFile> FindInstalledFonts(const std::string& family, const std::string& style)
{
  std::vector<FontFile> found;
  if (family.empty()) return found;
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(p, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
  FcFontSet* fs = FcFontList(nullptr, p, os);
  for (int i = 0; fs && i < fs->nfont; ++i)
  {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(fs->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(fs->fonts[i], FC_INDEX, 0, &index);
    // Fontconfig keeps a variable font's named instance in the upper 16 bits of the index, so
    // 0x20001 becomes face 1.
    found.push_back({reinterpret_cast<const char*>(file), index & 0xFFFF});
  }
  if (fs) FcFontSetDestroy(fs);
  FcObjectSetDestroy(os);
  FcPatternDestroy(p);
  return found;
}

int CountFontFaces(const void* data, size_t size)
{
  // Index -1 asks FreeType only to recognise the format and fill in num_faces, without choosing a
  // face.
  FreeTypeFace f(data, size, -1);
  return f.face ? (int)f.face->num_faces : 0;
}

bool ReadFontNames(const void* data, size_t size, int faceIndex, std::string& family, std::string& style)
{
  FreeTypeFace f(data, size, faceIndex);
  // On failure family and style keep their old values; on success a name the face lacks becomes
  // "".
  if (!f.face) return false;
  family = f.face->family_name ? f.face->family_name : "";
  style = f.face->style_name ? f.face->style_name : "";
  return true;
}

}  // namespace platform
