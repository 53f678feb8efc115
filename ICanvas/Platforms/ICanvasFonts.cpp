// Font loading for the graphics context (ICanvasFonts.h): the sfnt reader, the font data and
// platform font objects, the two shared caches, the three ways of finding a font, and the
// back end's registration of a font's bytes with Vellum (ICanvasVellum::LoadAPIFont).
//
// Sections: sfnt reader; font data; platform font; caches; finding fonts; Vellum registration.
#include "ICanvas/Platforms/ICanvasFonts.h"

#include <cstring>
#include <strings.h>

#include "ICanvas/Drawing/Vellum.h"
#include "ICanvas/Platforms/ICanvasVellum.h"
#include "IDeck/IDeckPaths.h"
#include "platform/Files.h"
#include "platform/FontFiles.h"

namespace ideck::icanvas {

namespace {
// 67,108,864 bytes. The cap applies to fonts read through ReadFontFile; bytes given in memory do
// not pass through it.
constexpr size_t kMaxFontFileSize = 64u << 20;

// Reads four bytes without a bounds check, so callers check the range first. memcmp is needed
// because a tag such as "\0\1\0\0" holds zero bytes, at which a string compare would stop.
bool HasTag(const unsigned char* p, const char* tag) { return memcmp(p, tag, 4) == 0; }

// Picks the length by range and appends nothing for a value above 0x10FFFF.
void AppendUTF8(std::string& out, uint32_t c)
{
  if (c < 0x80)
    out += (char)c;
  else if (c < 0x800)
  {
    out += (char)(0xC0 | (c >> 6));
    out += (char)(0x80 | (c & 0x3F));
  }
  else if (c < 0x10000)
  {
    // Three bytes carry 4, 6 and 6 bits: 0x20AC gives E2 82 AC.
    out += (char)(0xE0 | (c >> 12));
    out += (char)(0x80 | ((c >> 6) & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  }
  else if (c <= 0x10FFFF)
  {
    out += (char)(0xF0 | (c >> 18));
    out += (char)(0x80 | ((c >> 12) & 0x3F));
    out += (char)(0x80 | ((c >> 6) & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  }
}

// Big-endian UTF-16 code units to UTF-8, cut at the first zero.
std::string DecodeUTF16BE(const unsigned char* p, size_t units)
{
  std::string out;
  for (size_t i = 0; i < units; ++i)
  {
    uint32_t c = (uint32_t)(p[2 * i] << 8 | p[2 * i + 1]);
    if (c == 0) break;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units)
    {
      const uint32_t lo = (uint32_t)(p[2 * i + 2] << 8 | p[2 * i + 3]);
      if (lo >= 0xDC00 && lo < 0xE000)
      {
        // Each half carries 10 bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        // Steps over the low half, which the loop would otherwise decode again as a character of
        // its own.
        ++i;
      }
    }
    AppendUTF8(out, c);
  }
  return out;
}
}  // namespace

// ---- sfnt reader ----

IFontInfo::IFontInfo(const unsigned char* data, size_t size, int faceIdx) : mFontData(data), mSize(size)
{
  // On this return the table locations are still 0, so IsValid is false and the names and metrics
  // keep their empty defaults.
  if (!data || !FindFace(faceIdx)) return;
  mHeadLocation = FindTable("head");
  mNameLocation = FindTable("name");
  mHheaLocation = FindTable("hhea");
  mFDscLocation = FindTable("fdsc");
  // The sizes cover the fixed parts read below. One table that does not fit clears all three
  // locations, which makes the whole face invalid. A missing table has location 0, which IsValid
  // refuses even where Fits accepts it.
  if (!Fits(mHeadLocation, 54) || !Fits(mHheaLocation, 36) || !Fits(mNameLocation, 6))
    mHeadLocation = mNameLocation = mHheaLocation = 0;
  if (!IsValid()) return;
  mUnitsPerEM = U16(mHeadLocation + 18);
  mMacStyle = U16(mHeadLocation + 44);
  mFamily = SearchFontString(1);
  mStyle = SearchFontString(2);
  // The metrics are signed 16-bit values, and the descender is usually negative: 0xFF38 becomes
  // -200.
  mAscender = (int16_t)U16(mHheaLocation + 4);
  mDescender = (int16_t)U16(mHheaLocation + 6);
  mLineGap = (int16_t)U16(mHheaLocation + 8);
}

uint16_t IFontInfo::U16(size_t at) const
{
  return Fits(at, 2) ? (uint16_t)(mFontData[at] << 8 | mFontData[at + 1]) : 0;
}

// The four bytes are checked together, so a value cut by the end of the data reads as 0 and not as
// half a number.
uint32_t IFontInfo::U32(size_t at) const { return Fits(at, 4) ? (uint32_t)U16(at) << 16 | U16(at + 2) : 0; }

// Sets mData only once the whole table directory is known to fit, so a non-null mData is what lets
// FindTable run over the records.
bool IFontInfo::FindFace(int faceIdx)
{
  mData = nullptr;
  if (!Fits(0, 12) || faceIdx < 0) return false;
  const unsigned char* p = mFontData;
  const bool single = HasTag(p, "\0\1\0\0") || HasTag(p, "1\0\0\0") || HasTag(p, "OTTO") || HasTag(p, "typ1");
  size_t dir = 0;
  if (single)
  {
    if (faceIdx != 0) return false;
  }
  else if (HasTag(p, "ttcf") && (U32(4) == 0x00010000 || U32(4) == 0x00020000))
  {
    // The collection's face count. Refusing an index at or past it is also what ends the search in
    // GetFaceIdx.
    if ((uint32_t)faceIdx >= U32(8)) return false;
    // The face offsets follow the 12-byte header, four bytes each: face 2 has its offset at byte
    // 20.
    dir = U32(12 + 4 * (size_t)faceIdx);
  }
  else
    return false;
  // A 12-byte header, then 16 bytes for each table: 10 tables need 172 bytes from dir. FindTable
  // compares tags without further checks and depends on this.
  if (!Fits(dir, 12) || !Fits(dir + 12, (size_t)U16(dir + 4) * 16)) return false;
  mData = mFontData + dir;
  return true;
}

// The result counts from the start of the file, in a collection too, and 0 means the table is
// absent. The table's length is not looked at, so callers check the range they read.
uint32_t IFontInfo::FindTable(const char* tag) const
{
  const size_t dir = (size_t)(mData - mFontData);
  const int n = U16(dir + 4);
  for (int i = 0; i < n; ++i)
  {
    const size_t rec = dir + 12 + 16 * (size_t)i;
    if (HasTag(mFontData + rec, tag)) return U32(rec + 8);
  }
  return 0;
}

KIT_String IFontInfo::SearchFontString(int nameID) const
{
  KIT_String s = GetFontString(nameID, kStringWindows);
  return s.GetLength() ? s : GetFontString(nameID, kStringMac);
}

// Takes the first record that matches platform, encoding, language and name. Windows strings are
// looked up in US English (1033) only, Macintosh ones with encoding and language 0.
KIT_String IFontInfo::GetFontString(int nameID, EStringID kind) const
{
  KIT_String result;
  if (!mNameLocation) return result;
  const size_t table = mNameLocation;
  const int count = U16(table + 2);
  // String offsets in the records count from this storage area, not from the table or the file.
  const size_t storage = table + U16(table + 4);
  const uint16_t platformID = kind == kStringMac ? 1 : 3, encoding = kind == kStringMac ? 0 : 1,
                 language = kind == kStringMac ? 0 : 1033;
  for (int i = 0; i < count; ++i)
  {
    const size_t rec = table + 6 + 12 * (size_t)i;
    if (!Fits(rec, 12)) break;
    if (U16(rec) != platformID || U16(rec + 2) != encoding || U16(rec + 4) != language || U16(rec + 6) != nameID)
      continue;
    const size_t length = U16(rec + 8), at = storage + U16(rec + 10);
    if (!Fits(at, length)) return result;  // a string outside the file: none
    const unsigned char* p = mFontData + at;
    // The string in the file has no terminating zero, so strnlen keeps the read within the
    // record's length. The bytes are taken over without conversion.
    if (kind == kStringMac)
      result.Set(std::string((const char*)p, strnlen((const char*)p, length)).c_str());
    else
      result.Set(DecodeUTF16BE(p, length / 2).c_str());
    return result;
  }
  return result;
}

// ---- font data ----

IFontData::IFontData(const unsigned char* data, size_t size, int faceIdx)
    : mBytes(data, data + size), mFaceIdx(faceIdx), mInfo(mBytes.data(), mBytes.size(), faceIdx)
{}

// ---- platform font ----

LinuxFont::LinuxFont(std::vector<unsigned char> bytes, std::string styleName, std::string path, bool system)
    : mBytes(std::move(bytes)), mStyleName(std::move(styleName)), mPath(std::move(path)), mSystem(system)
{}

// Parses face after face until one is invalid; a single font ends at face 1, which FindFace
// refuses. An invalid face therefore hides those behind it in a collection.
int LinuxFont::GetFaceIdx(const unsigned char* data, size_t size, const char* styleName)
{
  for (int i = 0;; ++i)
  {
    const IFontInfo info(data, size, i);
    if (!info.IsValid()) return -1;
    if (!*info.GetStyle()) continue;
    if (!styleName || !*styleName || strcmp(info.GetStyle(), styleName) == 0) return i;
  }
}

std::unique_ptr<IFontData> LinuxFont::GetFontData() const
{
  // Without a style, face 0 is taken directly, even if it has no style name. A style that matches
  // no face gives -1, which leaves the IFontData invalid.
  const int face = mStyleName.empty() ? 0 : GetFaceIdx(mBytes.data(), mBytes.size(), mStyleName.c_str());
  return std::make_unique<IFontData>(mBytes.data(), mBytes.size(), face);
}

FontDescriptor LinuxFont::GetDescriptor() const
{
  FontDescriptor d;
  const std::unique_ptr<IFontData> data = GetFontData();
  // With face -1 the names are read from face 0, while the metrics below stay 0 and emRatio
  // becomes 1.
  const int face = std::max(0, data->GetFaceIdx());
  platform::ReadFontNames(mBytes.data(), mBytes.size(), face, d.family, d.style);
  const IFontInfo& info = data->Info();
  const int height = info.GetAscender() - info.GetDescender();
  // For example, 2048 units with ascender 1900 and descender -500 give 2048 / 2400, about 0.853.
  d.emRatio = height != 0 ? (double)info.GetUnitsPerEM() / (double)height : 1.;
  return d;
}

// ---- caches ----

StaticStorage<IFontData>& FontDataCache()
{
  // Constructed on the first call, so it is ready for use even during the start-up of other static
  // objects.
  static StaticStorage<IFontData> cache;
  return cache;
}

StaticStorage<FontDescriptor>& FontDescriptorCache()
{
  static StaticStorage<FontDescriptor> cache;
  return cache;
}

// ---- finding fonts ----

namespace FontHelpers {

namespace {
std::unique_ptr<LinuxFont> FontFromBytes(std::vector<unsigned char> bytes, std::string style, std::string path,
                                         bool system)
{
  if (platform::CountFontFaces(bytes.data(), bytes.size()) < 1) return nullptr;
  return std::make_unique<LinuxFont>(std::move(bytes), std::move(style), std::move(path), system);
}

bool ReadFontFile(const std::string& path, std::vector<unsigned char>& bytes)
{
  // ReadFile asks for a buffer of n bytes through the callback, so the file is read straight into
  // the vector.
  return platform::ReadFile(path, kMaxFontFileSize, [&](size_t n) -> void* {
    bytes.resize(n);
    return bytes.data();
  });
}
}  // namespace

std::unique_ptr<LinuxFont> LoadPlatformFont(const char*, const char* fileName, const char* bundleID,
                                            const char* sharedResourcesSubPath)
{
  if (!fileName) return nullptr;
  const char* dot = strrchr(fileName, '.');
  // The extension may be in any case, but other font formats are refused by name before the
  // resource is looked up.
  if (!dot || strcasecmp(dot + 1, "ttf") != 0) return nullptr;
  KIT_String path;
  if (!LocateResource(fileName, "ttf", path, bundleID, nullptr, sharedResourcesSubPath)) return nullptr;
  std::vector<unsigned char> bytes;
  if (!ReadFontFile(path.Get(), bytes)) return nullptr;
  return FontFromBytes(std::move(bytes), "", path.Get(), false);
}

std::unique_ptr<LinuxFont> LoadPlatformFont(const char*, const char* familyName, ETextStyle style)
{
  if (!familyName) return nullptr;
  const char* styleName = style == kStyleBold ? "Bold" : style == kStyleItalic ? "Italic" : "Regular";
  // Tries the candidates in the order given; a file that cannot be read or holds no font face
  // passes the turn to the next.
  for (const platform::FontFile& f : platform::FindInstalledFonts(familyName, styleName))
  {
    std::vector<unsigned char> bytes;
    if (!ReadFontFile(f.path, bytes)) continue;
    // The style name goes along so that GetFontData can later find the matching face in a
    // collection.
    if (auto font = FontFromBytes(std::move(bytes), styleName, f.path, true)) return font;
  }
  return nullptr;
}

std::unique_ptr<LinuxFont> LoadPlatformFont(const char*, const void* data, int size)
{
  if (!data || size <= 0) return nullptr;
  const auto* p = static_cast<const unsigned char*>(data);
  return FontFromBytes(std::vector<unsigned char>(p, p + size), "", "", false);
}

void CachePlatformFont(const char* fontID, const PlatformFontPtr& font, StaticStorage<FontDescriptor>& cache)
{
  const auto* f = dynamic_cast<const LinuxFont*>(font.get());
  if (!f) return;
  // Held from the lookup through the Add, so that no other thread can add the same id in between.
  StaticStorage<FontDescriptor>::Accessor lock(cache);
  FontDescriptor d = f->GetDescriptor();  // read even when cached, as the first load did
  if (!cache.Find(fontID, 1.)) cache.Add(new FontDescriptor(std::move(d)), fontID, 1.);
}

FontDescriptor* GetFontDescriptor(const IText& text, StaticStorage<FontDescriptor>& cache)
{
  StaticStorage<FontDescriptor>::Accessor lock(cache);
  return cache.Find(text.mFont, 1.);
}

}  // namespace FontHelpers

// ---- Vellum registration ----

bool ICanvasVellum::LoadAPIFont(const char* fontID, const PlatformFontPtr& font)
{
  StaticStorage<IFontData>::Accessor lock(FontDataCache());
  // With an entry in the cache, font is not looked at: the cached bytes are registered with this
  // context's mVG.
  if (IFontData* cached = FontDataCache().Find(fontID, 1.))
  {
    vlmCreateFontFaceMem(mVG, fontID, cached->Bytes(), cached->Size(), cached->GetFaceIdx(), 0);
    return true;
  }
  const auto* f = dynamic_cast<const LinuxFont*>(font.get());
  if (!f) return false;
  std::unique_ptr<IFontData> data = f->GetFontData();
  if (!data->IsValid()) return false;
  // On failure the unique_ptr frees the bytes and nothing enters the cache.
  if (vlmCreateFontFaceMem(mVG, fontID, data->Bytes(), data->Size(), data->GetFaceIdx(), 0) == -1) return false;
  // The cache takes over the same object, so the bytes Vellum was given stay at their address.
  // Letting data go out of scope here would free them while Vellum draws from them.
  FontDataCache().Add(data.release(), fontID, 1.);
  return true;
}

}  // namespace ideck::icanvas
