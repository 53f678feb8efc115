// ICanvas resources: finding the scale variant of an image, reading resource bytes, the
// base bitmap, SVG and font loaders with the process-wide caches they share, and the
// layer push and pop that bitmap scaling draws through.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ICanvas/ICanvas.h"
#include "ICanvas/ICanvasStaticStorage.h"
#include "IDeck/IDeckPaths.h"
#include "platform/Files.h"

namespace ideck::icanvas {

StaticStorage<APIBitmap>& BitmapCache()
{
  // The static is created on the first call, so the cache is ready however early it is asked for,
  // and its initialisation is thread safe.
  static StaticStorage<APIBitmap> cache;
  return cache;
}

StaticStorage<SVGHolder>& SVGCache()
{
  static StaticStorage<SVGHolder> cache;
  return cache;
}

namespace {

// A resource larger than this is no bitmap, SVG or font of an editor's.
constexpr size_t kMaxResourceBytes = (size_t)1 << 30;

// The scales to try for a target scale: the target, then 3, then 2 down to 1.
std::vector<int> ScaleSearchOrder(int target)
{
  // A larger image is preferred to a smaller one, because shrinking loses less than enlarging.
  // Target 1 gives 1, 3, 2; target 2 gives 2, 3, 1; target 4 gives 4, 3, 2, 1. No scale is tried
  // twice.
  std::vector<int> order{target};
  if (target != 3) order.push_back(3);
  for (int s = 2; s >= 1; --s)
    if (s != target) order.push_back(s);
  return order;
}

// The name with "@<scale>x" before its extension (the part from the last '.' after the
// last path separator), cut to strlen(name) + 3 characters.
std::string ScaledName(const char* name, int scale)
{
  const char* sep = std::max(strrchr(name, '/'), strrchr(name, '\\'));
  const char* dot = strrchr(sep ? sep : name, '.');
  const std::string base = dot ? std::string(name, (size_t)(dot - name)) : std::string(name);
  std::string result = base + "@" + std::to_string(scale) + "x" + (dot ? dot : "");
  if (result.size() > strlen(name) + 3) result.resize(strlen(name) + 3);
  return result;
}

// The text after the last '.', or the whole name.
const char* Extension(const char* name)
{
  const char* dot = strrchr(name, '.');
  return dot ? dot + 1 : name;
}

}  // namespace

EResourceLocation ICanvas::SearchImageResource(const char* name, const char* type, KIT_String& result, int targetScale,
                                               int& sourceScale)
{
  for (int s : ScaleSearchOrder(targetScale))
  {
    // A target of zero or less comes first in the order and ends the search at once, with
    // sourceScale set to 0. Otherwise sourceScale tells the caller which variant was found, and
    // scale 1 is looked up under the plain name.
    if (s <= 0) break;
    sourceScale = s;
    const std::string candidate = s == 1 ? std::string(name) : ScaledName(name, s);
    if (LocateResource(candidate.c_str(), type, result, GetBundleID(), GetWinModuleHandle(),
                       mSharedResourcesSubPath.Get()))
      return kAbsolutePath;
  }
  sourceScale = 0;
  return kNotFound;
}

std::vector<unsigned char> ICanvas::LoadResource(const char* name, const char* type)
{
  std::vector<unsigned char> bytes;
  KIT_String path;
  if (!name || !*name ||
      !LocateResource(name, type, path, GetBundleID(), GetWinModuleHandle(), mSharedResourcesSubPath.Get()))
    return bytes;
  platform::ReadFile(path.Get(), bytes, kMaxResourceBytes);
  return bytes;
}

// The last step of both loaders: an image at the target scale is answered (and cached when
// it was just loaded); another one is answered as a scaled copy, and a source image that
// was just loaded for it is then deleted.
IBitmap ICanvas::UseImage(APIBitmap* image, bool loaded, int nStates, bool framesAreHorizontal, const char* name,
                          int targetScale)
{
  const IBitmap bitmap(image, nStates, framesAreHorizontal, name);
  if (image->GetScale() == (float)targetScale)
  {
    if (loaded) RetainBitmap(bitmap, name);
    return bitmap;
  }
  // An image that came from the cache still belongs to it, so the pointer stays null and nothing
  // is deleted. A freshly loaded one lives until this function returns, since ScaleBitmap draws
  // from it.
  std::unique_ptr<APIBitmap> source(loaded ? image : nullptr);
  return ScaleBitmap(bitmap, name, targetScale);
}

IBitmap ICanvas::LoadBitmap(const char* name, int nStates, bool framesAreHorizontal, int targetScale)
{
  if (!name || !*name) return IBitmap();
  if (targetScale == 0) targetScale = GetRoundedScreenScale();
  // The accessor is held from the first lookup until the result is cached, so the steps act as
  // one. SearchBitmapInCache and the data overload's path take a further accessor on the same
  // cache meanwhile, so nesting on one thread has to keep working.
  StaticStorage<APIBitmap>::Accessor lock(BitmapCache());
  if (APIBitmap* cached = BitmapCache().Find(name, targetScale))
    return IBitmap(cached, nStates, framesAreHorizontal, name);
  const char* ext = Extension(name);
  if (!BitmapExtSupported(ext)) return IBitmap();

  KIT_String path;
  int sourceScale = 0;
  APIBitmap* image = nullptr;
  bool loaded = false;
  const EResourceLocation location = SearchImageResource(name, ext, path, targetScale, sourceScale);
  if (location != kNotFound)
  {
    // The file search may settle on another scale whose image was decoded earlier, and reusing it
    // saves a second decode. When the scales are equal, the lookup above has already missed.
    image = sourceScale != targetScale ? BitmapCache().Find(name, sourceScale) : nullptr;
    if (!image)
    {
      image = LoadAPIBitmap(path.Get(), sourceScale, location, ext);
      loaded = image != nullptr;
    }
  }
  else
    image = SearchBitmapInCache(name, targetScale, sourceScale);
  if (!image) return IBitmap();  // found neither as a file nor in the cache, or undecodable
  return UseImage(image, loaded, nStates, framesAreHorizontal, name, targetScale);
}

IBitmap ICanvas::LoadBitmap(const char* name, const void* data, int dataSize, int nStates, bool framesAreHorizontal,
                            int targetScale)
{
  if (!name || !*name) return IBitmap();
  if (targetScale == 0) targetScale = GetRoundedScreenScale();
  StaticStorage<APIBitmap>::Accessor lock(BitmapCache());
  if (APIBitmap* cached = BitmapCache().Find(name, targetScale))
    return IBitmap(cached, nStates, framesAreHorizontal, name);
  if (!BitmapExtSupported(Extension(name))) return IBitmap();
  int sourceScale = 0;
  APIBitmap* image = SearchBitmapInCache(name, targetScale, sourceScale);
  bool loaded = false;
  if (!image && data && dataSize > 0)
  {
    // The data is decoded as a scale 1 image, and just when no variant of the name is cached. For
    // target 2, UseImage then caches a scaled copy and drops this original.
    image = LoadAPIBitmap(name, data, dataSize, 1);
    loaded = image != nullptr;
  }
  if (!image) return IBitmap();
  return UseImage(image, loaded, nStates, framesAreHorizontal, name, targetScale);
}

APIBitmap* ICanvas::SearchBitmapInCache(const char* name, int targetScale, int& sourceScale)
{
  StaticStorage<APIBitmap>::Accessor lock(BitmapCache());
  for (int s : ScaleSearchOrder(targetScale))
  {
    if (s <= 0) break;
    sourceScale = s;
    if (APIBitmap* b = BitmapCache().Find(name, s)) return b;
  }
  sourceScale = 0;
  return nullptr;
}

void ICanvas::RetainBitmap(const IBitmap& bitmap, const char* cacheName)
{
  // The key is the name with the bitmap's own scale, which is how the loaders look it up again.
  if (bitmap.GetAPIBitmap()) BitmapCache().Add(bitmap.GetAPIBitmap(), cacheName, bitmap.GetScale());
}

void ICanvas::ReleaseBitmap(const IBitmap& bitmap)
{
  if (bitmap.GetAPIBitmap()) BitmapCache().Remove(bitmap.GetAPIBitmap());
}

IBitmap ICanvas::ScaleBitmap(const IBitmap& src, const char* cacheName, int targetScale)
{
  const float screenScale = mScreenScale, drawScale = mDrawScale;
  const float d = src.GetDrawScale();
  // The canvas scales are switched before the layer is sized and drawn, so the copy is made for
  // the target scale and not for the current screen. Both are put back at the end, including when
  // no bitmap could be created.
  mScreenScale = (float)targetScale;
  mDrawScale = d;
  const IRECT bounds(0.f, 0.f, (float)src.W() / d, (float)src.H() / d);
  const float s = GetBackingPixelScale();
  const IRECT layerRect = bounds.GetPixelAligned(s);
  APIBitmap* api = CreateAPIBitmap((int)std::ceil(std::ceil(layerRect.W()) * s),
                                   (int)std::ceil(std::ceil(layerRect.H()) * s), mScreenScale, mDrawScale, true);
  IBitmap answer;
  if (api)
  {
    // The layer owns the new bitmap while it is drawn into. It is a local object, so it must be
    // popped before it goes out of scope; after that, its bitmap is taken out and handed to the
    // cache.
    ILayer layer(std::unique_ptr<APIBitmap>(api), layerRect, nullptr, bounds);
    PushLayer(&layer);
    DrawBitmap(src, bounds, 0, 0, nullptr);
    PopLayer();
    answer = IBitmap(layer.TakeAPIBitmap().release(), src.N(), src.GetFramesAreHorizontal(), cacheName);
    RetainBitmap(answer, cacheName);
  }
  mScreenScale = screenScale;
  mDrawScale = drawScale;
  return answer;
}

IBitmap ICanvas::GetScaledBitmap(IBitmap& src)
{
  // Scaling goes through the resource name, so a copy made earlier comes straight from the cache,
  // and a bitmap without a name yields an empty one.
  return LoadBitmap(src.GetResourceName(), src.N(), src.GetFramesAreHorizontal(), GetRoundedScreenScale());
}

// ---- SVG documents ----

ISVG ICanvas::LoadSVG(const char* name, const char* units, float dpi)
{
  if (!name || !*name) return ISVG();
  StaticStorage<SVGHolder>::Accessor lock(SVGCache());
  if (SVGHolder* cached = SVGCache().Find(name, 1.0)) return ISVG(cached->Get());
  const std::vector<unsigned char> bytes = LoadResource(name, "svg");
  if (bytes.empty()) return ISVG();
  return LoadSVG(name, bytes.data(), (int)bytes.size(), units, dpi);
}

ISVG ICanvas::LoadSVG(const char* name, const void* data, int dataSize, const char* units, float dpi)
{
  if (!name || !data) return ISVG();
  StaticStorage<SVGHolder>::Accessor lock(SVGCache());
  // Documents are cached by name with a fixed scale of 1.0, so units and dpi take effect just on
  // the load that parses the document.
  if (SVGHolder* cached = SVGCache().Find(name, 1.0)) return ISVG(cached->Get());
  const char* bytes = (const char*)data;
  // A size of zero or less means the text is null-terminated; otherwise reading stops at the first
  // null or at dataSize. The copy below gives the parser a terminated string even if the data has
  // no terminator.
  const size_t n = dataSize <= 0 ? strlen(bytes) : strnlen(bytes, (size_t)dataSize);
  const std::string text(bytes, n);
  std::unique_ptr<SVGImage> image = ParseSVG(text.c_str(), units, dpi);
  if (!image) return ISVG();
  auto* holder = new SVGHolder(std::move(image));
  // Adding comes after a successful parse, so a document that failed is parsed again on the next
  // call.
  SVGCache().Add(holder, name, 1.0);
  return ISVG(holder->Get());
}

// ---- fonts ----

namespace {
template <class Load>
bool LoadAndCacheFont(ICanvas& g, const char* fontID, Load load)
{
  PlatformFontPtr font = load();
  if (!font) return false;
  // The font is cached after the back end has accepted it, so a rejected font leaves no entry
  // under fontID.
  const bool ok = g.LoadAPIFont(fontID, font);
  if (ok) g.CachePlatformFont(fontID, font);
  return ok;
}
}  // namespace

bool ICanvas::LoadFont(const char* fontID, const char* fileNameOrResID)
{
  return LoadAndCacheFont(*this, fontID, [&] { return LoadPlatformFont(fontID, fileNameOrResID); });
}

bool ICanvas::LoadFont(const char* fontID, void* data, int dataSize)
{
  return LoadAndCacheFont(*this, fontID, [&] { return LoadPlatformFont(fontID, data, dataSize); });
}

bool ICanvas::LoadFont(const char* fontID, const char* fontName, ETextStyle style)
{
  return LoadAndCacheFont(*this, fontID, [&] { return LoadPlatformFont(fontID, fontName, style); });
}

}  // namespace ideck::icanvas
