// Fonts of the graphics context: the sfnt reader (IFontInfo) of a font file's faces, names
// and metrics; the font bytes handed to Vellum (IFontData); the platform font found as a
// resource file, an installed family and style (through fontconfig, a lookup that can fail)
// or bytes in memory (LinuxFont); and the two process-wide caches: the font data Vellum draws
// from, counted by the drawing back ends, and the font descriptors the native text field uses,
// counted by the platform classes.
//
// Main thread, except that each cache may be reached from any thread under its own lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ICanvas/ICanvasBitmap.h"
#include "ICanvas/ICanvasStaticStorage.h"
#include "ICanvas/ICanvasTypes.h"
#include "KIT/KIT_String.h"

namespace ideck::icanvas {

// Reads one face of an sfnt font (TrueType or OpenType, single or collection). Every read is
// checked against the size: a face whose tables do not fit is not valid.
class IFontInfo
{
public:
  enum EStringID
  {
    kStringMac = 0,
    kStringWindows = 1
  };

  IFontInfo() = default;
  IFontInfo(const unsigned char* data, size_t size, int faceIdx);

  // data set and the 'head', 'name' and 'hhea' tables present.
  bool IsValid() const { return mData && mHeadLocation && mNameLocation && mHheaLocation; }
  const char* GetFamily() const { return mFamily.Get(); }
  const char* GetStyle() const { return mStyle.Get(); }
  uint16_t GetMacStyle() const { return mMacStyle; }
  uint16_t GetUnitsPerEM() const { return mUnitsPerEM; }
  int16_t GetAscender() const { return mAscender; }
  int16_t GetDescender() const { return mDescender; }
  int16_t GetLineGap() const { return mLineGap; }
  // The face's name string: the Windows-platform one, else the Macintosh one.
  KIT_String SearchFontString(int nameID) const;
  KIT_String GetFontString(int nameID, EStringID kind) const;

private:
  bool FindFace(int faceIdx);
  uint32_t FindTable(const char* tag) const;
  // Big-endian reads from the start of the font data; 0 past its end.
  uint16_t U16(size_t at) const;
  uint32_t U32(size_t at) const;
  bool Fits(size_t at, size_t n) const { return at <= mSize && n <= mSize - at; }

  const unsigned char* mFontData = nullptr;  // the whole file
  size_t mSize = 0;
  const unsigned char* mData = nullptr;  // the chosen face's table directory
  uint32_t mHeadLocation = 0, mNameLocation = 0, mHheaLocation = 0, mFDscLocation = 0;
  KIT_String mFamily, mStyle;
  uint16_t mMacStyle = 0, mUnitsPerEM = 0;
  int16_t mAscender = 0, mDescender = 0, mLineGap = 0;
};

// A font's bytes (an owned copy) with the face to use and that face's information.
class IFontData
{
public:
  IFontData(const unsigned char* data, size_t size, int faceIdx);
  IFontData(const IFontData&) = delete;
  IFontData& operator=(const IFontData&) = delete;

  bool IsValid() const { return !mBytes.empty() && mFaceIdx >= 0 && mInfo.IsValid(); }
  unsigned char* Bytes() { return mBytes.data(); }
  int Size() const { return (int)mBytes.size(); }
  int GetFaceIdx() const { return mFaceIdx; }
  const IFontInfo& Info() const { return mInfo; }

private:
  std::vector<unsigned char> mBytes;
  int mFaceIdx;
  IFontInfo mInfo;
};

// What the native text field needs to show text in a loaded font.
struct FontDescriptor
{
  std::string family;  // the fontconfig family name
  std::string style;  // the style name, empty for "Regular"
  double emRatio = 1.;  // units per em / (ascender - descender)
};

// A font found by the platform: its bytes, the requested style of an installed font (empty
// for a file or memory font) and the file it came from (empty for memory).
class LinuxFont : public PlatformFont
{
public:
  LinuxFont(std::vector<unsigned char> bytes, std::string styleName, std::string path, bool system);

  bool IsSystem() const { return mSystem; }
  const std::string& GetPath() const { return mPath; }
  // Family and style names as fontconfig knows the file, for the text field.
  FontDescriptor GetDescriptor() const;
  // A new copy of the bytes with the face matching the style (face 0 without one).
  std::unique_ptr<IFontData> GetFontData() const;
  // The first face whose style name equals styleName (the first named face when styleName
  // is empty), or -1.
  static int GetFaceIdx(const unsigned char* data, size_t size, const char* styleName);

private:
  std::vector<unsigned char> mBytes;
  std::string mStyleName;
  std::string mPath;
  bool mSystem;
};

// The process-wide caches, entries by font id at scale 1.
StaticStorage<IFontData>& FontDataCache();
StaticStorage<FontDescriptor>& FontDescriptorCache();

namespace FontHelpers {
// A font from a ".ttf" resource file; null when not found or not a font.
std::unique_ptr<LinuxFont> LoadPlatformFont(const char* fontID, const char* fileName, const char* bundleID,
                                            const char* sharedResourcesSubPath);
// An installed font of that exact family and style; null when none is installed.
std::unique_ptr<LinuxFont> LoadPlatformFont(const char* fontID, const char* familyName, ETextStyle style);
// A font from a copy of the bytes; null when they are not a font.
std::unique_ptr<LinuxFont> LoadPlatformFont(const char* fontID, const void* data, int size);
// Puts the font's descriptor into the cache unless the id has one.
void CachePlatformFont(const char* fontID, const PlatformFontPtr& font, StaticStorage<FontDescriptor>& cache);
// The cached descriptor of the text's font, or null.
FontDescriptor* GetFontDescriptor(const IText& text, StaticStorage<FontDescriptor>& cache);
}  // namespace FontHelpers

}  // namespace ideck::icanvas
