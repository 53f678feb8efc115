// Bitmap and icon objects and image lists.
#include "KIT/sash/sash-gdi.h"
#include "platform/Image.h"

#include <cstring>
#include <vector>

using platform::Image;
using platform::Ref;

// Wraps platform images in GDI-style bitmap and icon handles and keeps indexed lists of them.
// Images are loaded by name or built from 32-bit pixels and then pass through NewBitmap, which
// takes an object from the shared pool and gives it a reference to the image. Drawing, size
// queries and list insertion check the handle with HasImage first, so a handle of another type or
// without an image is turned away. A list owns its entries and releases them through DeleteObject,
// while the handles passed in stay with the caller.
struct HIMAGELIST__
{
  std::vector<HGDIOBJ> images;  // owned; a slot is null after a single removal
};

namespace {

// A null image gives a null handle, so callers can pass the result of a load or copy straight in
// without testing it.
HGDIOBJ NewBitmap(Ref<Image> image)
{
  if (!image) return nullptr;
  HGDIOBJ o = GDP_OBJECT_NEW();
  if (!o) return nullptr;
  o->type = SASH_GDI_BITMAP;
  o->wid = 1;  // owns its image
  o->image = std::move(image);
  return o;
}

bool HasImage(HGDIOBJ o) { return SASH_IsValidObject(o, SASH_GDI_BITMAP) && o->image; }

// Clears the pure magenta pixels of a copy; the copy when any was cleared, else null.
Ref<Image> WithoutMagenta(const Image& img)
{
  // Pixels are read from img and cleared in the copy, so other holders of img see no change.
  Ref<Image> copy = img.Copy();
  if (!copy) return nullptr;
  bool cleared = false;
  for (int y = 0; y < img.PixelHeight(); y++)
    for (int x = 0; x < img.PixelWidth(); x++)
      if ((img.PixelAt(x, y) & 0xFFFFFFu) == 0xFF00FFu && (img.PixelAt(x, y) >> 24) == 255)
      {
        copy->ClearPixel(x, y);
        cleared = true;
      }
  return cleared ? copy : nullptr;
}

}  // namespace

HBITMAP LoadNamedImage(const char* name, bool alphaFromMagenta)
{
  if (!name || !*name) return nullptr;
  Ref<Image> img;
  // A name with a slash is tried as a path first; if that fails it is still looked up as a named
  // image.
  if (strchr(name, '/')) img = Image::Load(name);
  if (!img) img = Image::LoadNamed(name);
  if (!img) return nullptr;
  if (alphaFromMagenta)
    if (Ref<Image> clean = WithoutMagenta(*img)) img = clean;
  return NewBitmap(img);
}

HBITMAP CreateBitmap(int width, int height, int planes, int bitsPerPixel, const unsigned char* data)
{
  (void)planes;
  // Only 32-bit pixels are accepted. The size limit keeps the row length small: 16384 * 4 is 65536
  // bytes.
  if (bitsPerPixel != 32 || width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  if (!data)
  {
    std::vector<unsigned char> zero((size_t)width * height * 4);
    return NewBitmap(Image::FromPixels(zero.data(), width, height, width * 4));
  }
  return NewBitmap(Image::FromPixels(data, width, height, width * 4));
}

// The icon takes its own reference to the colour bitmap's image, so the bitmap handle can be
// deleted independently.
HICON CreateIconIndirect(const ICONINFO* info)
{
  if (!info || !info->fIcon || !HasImage(info->hbmColor)) return nullptr;
  return NewBitmap(info->hbmColor->image);
}

void DrawImageInRect(HDC dc, HGDIOBJ bitmap, const RECT* r)
{
  platform::Graphics* g = SASH_GetCtxGC(dc);
  if (!g || !HasImage(bitmap) || !r) return;
  g->DrawImage(*bitmap->image,
               {(double)r->left, (double)r->top, (double)(r->right - r->left), (double)(r->bottom - r->top)},
               platform::Graphics::Composite::SourceOver);
}

int GetObject(HGDIOBJ bitmap, int size, void* record)
{
  // The record is cleared before any check, so a failed call leaves zeros and not stale values.
  if (record && size > 0) memset(record, 0, (size_t)size);
  if (!record || size < 8 || !HasImage(bitmap)) return 0;
  auto* bm = static_cast<BITMAP*>(record);
  bm->bmWidth = (int)(bitmap->image->GetSize().w + 0.5);
  bm->bmHeight = (int)(bitmap->image->GetSize().h + 0.5);
  // Records of 8 to 23 bytes receive only width and height; the remaining fields are written only
  // when the caller's size covers them.
  if (size > 23)
  {
    bm->bmWidthBytes = bm->bmWidth * 4;
    bm->bmPlanes = 1;
    bm->bmBitsPixel = 32;
    bm->bmBits = nullptr;
  }
  return 1;
}

platform::Image* GetNSImageFromHICON(HGDIOBJ bitmap) { return HasImage(bitmap) ? bitmap->image.get() : nullptr; }

HIMAGELIST ImageList_CreateEx() { return new HIMAGELIST__; }

// The list stores a copy of the image, unlike ImageList_ReplaceIcon, which shares it.
int ImageList_Add(HIMAGELIST list, HGDIOBJ image, HGDIOBJ)
{
  if (!list || !HasImage(image)) return -1;
  HGDIOBJ copy = NewBitmap(image->image->Copy());
  if (!copy) return -1;
  list->images.push_back(copy);
  return (int)list->images.size() - 1;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
  if (!list || !HasImage(icon)) return -1;
  HGDIOBJ shared = NewBitmap(icon->image);
  if (!shared) return -1;
  // An index outside the list, such as -1, appends. The new object already exists here, so a
  // failure above leaves the old entry in place.
  if (index >= 0 && index < (int)list->images.size())
  {
    DeleteObject(list->images[index]);
    list->images[index] = shared;
    return index;
  }
  list->images.push_back(shared);
  return (int)list->images.size() - 1;
}

// A negative index empties the list. Otherwise the slot is nulled and not erased, so later indexes
// hold: after removing 1 from a list of three, index 2 still works and the count is still 3.
int ImageList_Remove(HIMAGELIST list, int index)
{
  if (!list || index >= (int)list->images.size()) return 0;
  if (index < 0)
  {
    for (HGDIOBJ o : list->images) DeleteObject(o);
    list->images.clear();
    return 1;
  }
  DeleteObject(list->images[index]);
  list->images[index] = nullptr;
  return 1;
}

void ImageList_Destroy(HIMAGELIST list)
{
  if (!list) return;
  // The vector holds bare handles, so they must be released before the list itself is deleted.
  ImageList_Remove(list, -1);
  delete list;
}

int ImageList_GetImageCount(HIMAGELIST list) { return list ? (int)list->images.size() : 0; }

// The returned handle still belongs to the list, and is null for a slot emptied by
// ImageList_Remove.
HGDIOBJ ImageList_GetImage(HIMAGELIST list, int index)
{
  return list && index >= 0 && index < (int)list->images.size() ? list->images[index] : nullptr;
}
