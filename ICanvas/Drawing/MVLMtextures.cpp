// The GPU renderer's images: texture slots under ids that are never reused, the texture
// callbacks, offscreen framebuffers, clearing, pixel read-back and the GPU objects it exposes.
#include "ICanvas/Drawing/MVLMcontext.h"

#include <new>

// Keeps the images that drawing calls name by integer id, each in a slot that holds a texture, its
// sampler and what is known about its pixels. Every operation starts by finding the slot, and an
// unknown id ends it quietly. Code that changes pixels, or hands out a writable texture, must also
// bump _textureWrites, drop the scaled copies and give up the opaque mark, or later draws would
// rely on stale facts. The free functions at the end reach the same renderer object through the
// context's userPtr, and the bound framebuffer is shared by all contexts.
MVLMtexture_vQuavermill_app* MVLMcontext_vQuavermill_app::findTexture(int id)
{
  // Zero marks a free slot, so without this test a lookup of 0 would return a deleted image's
  // slot.
  if (id == 0) return nullptr;
  for (auto& slot : _textures)
    if (slot->id == id) return slot.get();
  return nullptr;
}

// Takes the first free slot, or adds one, and gives it a fresh id. A recycled slot still holds
// values of its former image, which is why the creating methods reset the texture, sampler, flags
// and pixel facts themselves.
MVLMtexture_vQuavermill_app* MVLMcontext_vQuavermill_app::allocTexture()
{
  MVLMtexture_vQuavermill_app* slot = nullptr;
  for (auto& s : _textures)
    if (s->id == 0)
    {
      slot = s.get();
      break;
    }
  if (!slot)
  {
    // Slots are held by pointer, so an MVLMtexture_vQuavermill_app* stays valid when the vector
    // grows and moves its elements.
    _textures.push_back(std::make_unique<MVLMtexture_vQuavermill_app>());
    slot = _textures.back().get();
  }
  // The counter only goes up: a stale id kept after a deletion finds nothing instead of the image
  // that took over the slot.
  slot->id = ++_textureId;
  return slot;
}

// Fills a slot, uploads the pixels if there are some, and builds a sampler from the flags. With
// null data the texture is made without contents, as for framebuffers. If the device gives no
// texture the id is still returned, and its size then reads as 0 by 0.
int MVLMcontext_vQuavermill_app::renderCreateTexture(int type, int width, int height, int imageFlags,
                                                     const unsigned char* data)
{
  MVLMtexture_vQuavermill_app* slot = allocTexture();
  slot->type = type;
  slot->flags = imageFlags;
  slot->opaque = false;
  // Scaled copies are allowed only for colour images whose pixels came in through this call; an
  // empty texture is likely to be drawn into, and its copies would go stale.
  slot->scalable = data && type == VLM_TEX_RGBA;
  slot->updatedFrame = 0;
  slot->scaled.clear();
  gpu::TextureDescriptor desc;
  desc.pixelFormat = type == VLM_TEX_ALPHA ? gpu::PixelFormat::R8Unorm : gpu::PixelFormat::RGBA8Unorm;
  desc.width = width;
  desc.height = height;
  desc.mipmapped = imageFlags & VLM_IMG_MIPMAPS;
  desc.usage = gpu::TextureUsageShaderRead | gpu::TextureUsageShaderWrite | gpu::TextureUsageRenderTarget;
  slot->tex = device->NewTexture(desc);
  slot->sampler.reset();
  if (slot->tex && data)
  {
    // Rows are tightly packed: an RGBA image 8 pixels wide has 32 bytes a row, an alpha one 8.
    // Widening to size_t first keeps the product from overflowing int.
    size_t bytesPerRow = size_t(width) * (type == VLM_TEX_ALPHA ? 1 : 4);
    slot->tex->ReplaceRegion({0, 0, width, height}, 0, data, bytesPerRow);
    // An alpha texture is never marked opaque, and an RGBA one only after its pixels have been
    // scanned.
    slot->opaque = type == VLM_TEX_RGBA && mvlmOpaquePixels(data, width, height, bytesPerRow);
    if (imageFlags & VLM_IMG_MIPMAPS)
    {
      std::shared_ptr<gpu::CommandBuffer> cb = _commandQueue->NewCommandBuffer();
      if (std::shared_ptr<gpu::BlitCommandEncoder> blit = cb->NewBlitCommandEncoder())
      {
        blit->GenerateMipmaps(slot->tex);
        blit->EndEncoding();
      }
      cb->Commit();
      // Waiting here means that the smaller levels are complete before the id is returned, at the
      // cost of blocking the caller. Images without mipmaps skip this.
      cb->WaitUntilCompleted();
    }
  }
  gpu::SamplerDescriptor sd;
  bool nearest = imageFlags & VLM_IMG_NEAREST;
  sd.minFilter = sd.magFilter = nearest ? gpu::SamplerFilter::Nearest : gpu::SamplerFilter::Linear;
  // The mip filter is set only when there are levels to choose from; nearest filtering then
  // applies between levels as well as within one.
  if (imageFlags & VLM_IMG_MIPMAPS)
    sd.mipFilter = nearest ? gpu::SamplerMipFilter::Nearest : gpu::SamplerMipFilter::Linear;
  sd.sAddressMode =
    imageFlags & VLM_IMG_REPEAT_X ? gpu::SamplerAddressMode::Repeat : gpu::SamplerAddressMode::ClampToEdge;
  sd.tAddressMode =
    imageFlags & VLM_IMG_REPEAT_Y ? gpu::SamplerAddressMode::Repeat : gpu::SamplerAddressMode::ClampToEdge;
  slot->sampler = device->NewSamplerState(sd);
  return slot->id;
}

// Replaces a rectangle of the image. An unknown id gives false, but a slot without a texture, or
// null data, counts as success with nothing written.
bool MVLMcontext_vQuavermill_app::renderUpdateTexture(int image, int x, int y, int width, int height,
                                                      const unsigned char* data)
{
  MVLMtexture_vQuavermill_app* slot = findTexture(image);
  if (!slot) return false;
  if (!slot->tex || !data) return true;
  _textureWrites++;
  dropScaledCopies(slot);
  // Updated between frames, it is new to the next one.
  slot->updatedFrame = _frameSerial + (_buffers ? 0 : 1);
  size_t bytesPerPixel = slot->type == VLM_TEX_ALPHA ? 1 : 4;
  size_t bytesPerRow = size_t(slot->tex->Width()) * bytesPerPixel;
  // The data describes the whole image, not just the rectangle, so the source is advanced to the
  // rectangle's first pixel. For x 2, y 3 in an RGBA image 8 pixels wide that is 3 * 32 + 2 * 4 =
  // 104 bytes.
  const unsigned char* src = data + size_t(y) * bytesPerRow + size_t(x) * bytesPerPixel;
  if (slot->tex->ReplaceRegion({x, y, width, height}, 0, src, bytesPerRow) && slot->opaque &&
      !mvlmOpaquePixels(src, width, height, bytesPerRow))
  {
    // The mark only goes from true to false here. Opaque new pixels cannot restore it, because
    // just the written rectangle was examined and the rest may still be translucent.
    slot->opaque = false;
    fillInsteadOfCopies(image);
  }
  return true;
}

bool MVLMcontext_vQuavermill_app::renderDeleteTexture(int image)
{
  MVLMtexture_vQuavermill_app* slot = findTexture(image);
  if (!slot) return false;
  _textureWrites++;
  // With VLM_IMG_NODELETE the slot keeps its reference to the texture until it is recycled;
  // otherwise the reference is dropped at once, and the texture lives on only if somebody else
  // shares it.
  if (slot->tex && !(slot->flags & VLM_IMG_NODELETE))
  {
    slot->tex.reset();
    slot->sampler.reset();
  }
  // The slot stays in _textures for reuse; id 0 is what makes it free, and findTexture no longer
  // returns it.
  slot->id = 0;
  slot->flags = 0;
  slot->scalable = false;
  slot->scaled.clear();
  return true;
}

// Either output pointer may be null. An unknown id returns false and leaves both outputs
// untouched.
bool MVLMcontext_vQuavermill_app::renderGetTextureSize(int image, int* width, int* height)
{
  MVLMtexture_vQuavermill_app* slot = findTexture(image);
  if (!slot) return false;
  if (width) *width = slot->tex ? slot->tex->Width() : 0;
  if (height) *height = slot->tex ? slot->tex->Height() : 0;
  return true;
}

// Waits for the first frame in flight that draws into the image, then copies.
void MVLMcontext_vQuavermill_app::readPixels(int image, int x, int y, int width, int height, void* data)
{
  // imageHandle comes first for its wait: reading earlier could return pixels from before the
  // frame was drawn.
  std::shared_ptr<gpu::Texture> tex = imageHandle(image);
  MVLMtexture_vQuavermill_app* slot = findTexture(image);
  if (!tex || !slot || !data) return;
  // The row step is that of the whole texture even when a narrower rectangle is read, so the
  // caller's buffer needs full-width spacing between rows. A single row, such as the warm-up's one
  // pixel, needs only its own bytes.
  size_t bytesPerRow = size_t(tex->Width()) * (slot->type == VLM_TEX_ALPHA ? 1 : 4);
  tex->GetBytes(data, bytesPerRow, {x, y, width, height}, 0);
}

// Returns the texture once a frame still drawing into it has finished. It blocks, so callers that
// only need the object should use mvlmImageTexture.
std::shared_ptr<gpu::Texture> MVLMcontext_vQuavermill_app::imageHandle(int image)
{
  MVLMtexture_vQuavermill_app* slot = findTexture(image);
  if (!slot) return nullptr;
  for (auto& frame : _cbuffers)
  {
    std::shared_ptr<gpu::CommandBuffer> cb;
    {
      // The command buffer is copied under the lock and waited for after its release. Waiting with
      // frameMutex held would stall every other user of it for as long as the GPU works.
      std::lock_guard lock(frameMutex);
      if (frame->isBusy && frame->image == image) cb = frame->commandBuffer;
    }
    if (cb)
    {
      cb->WaitUntilCompleted();
      break;
    }
  }
  return slot->tex;
}

// Wraps a texture made elsewhere and shares its ownership. Its pixels were never seen here, so it
// is neither opaque nor scalable, and the former image's sampler is dropped.
int MVLMcontext_vQuavermill_app::createImageFromHandle(std::shared_ptr<gpu::Texture> texture, int imageFlags)
{
  MVLMtexture_vQuavermill_app* slot = allocTexture();
  slot->type = VLM_TEX_RGBA;
  slot->tex = std::move(texture);
  slot->sampler.reset();
  slot->flags = imageFlags;
  slot->opaque = false;
  slot->scalable = false;
  slot->scaled.clear();
  return slot->id;
}

// ---- The functions of the drawing back end ---------------------------------------------------

MVLMcontext_vQuavermill_app* mtlvlm__renderer(VLMcontext* ctx)
{
  // The cast does not check anything: the context must have been created by this renderer, so that
  // userPtr really points to this class.
  return ctx ? static_cast<MVLMcontext_vQuavermill_app*>(vlmInternalParams(ctx)->userPtr) : nullptr;
}

// Makes an empty colour image to draw into. The premultiplied flag is added whatever the caller
// passes, since drawing leaves premultiplied pixels. Null is returned without a context or memory;
// the image id itself is not checked here.
MVLMframebuffer* mvlmCreateFramebuffer(VLMcontext* ctx, int width, int height, int imageFlags)
{
  if (!ctx) return nullptr;
  MVLMframebuffer* fb = new (std::nothrow) MVLMframebuffer{};
  if (!fb) return nullptr;
  VLMrenderParams* params = vlmInternalParams(ctx);
  fb->image = params->renderCreateTexture(params->userPtr, VLM_TEX_RGBA, width, height,
                                          imageFlags | VLM_IMG_PREMULTIPLIED, nullptr);
  fb->ctx = ctx;
  return fb;
}

// Stores the pointer without taking ownership. Null selects the layer's drawable again, as the
// warm-up does before its composite.
void mvlmBindFramebuffer(MVLMframebuffer* framebuffer) { s_framebuffer = framebuffer; }

// A deleted framebuffer left bound would be read by the next flush of every renderer: it is
// unbound here.
void mvlmDeleteFramebuffer(MVLMframebuffer* framebuffer)
{
  if (!framebuffer) return;
  if (framebuffer->image > 0 && framebuffer->ctx)
  {
    // The image is deleted through the framebuffer's own context, so framebuffers must be deleted
    // before that context is.
    VLMrenderParams* params = vlmInternalParams(framebuffer->ctx);
    params->renderDeleteTexture(params->userPtr, framebuffer->image);
  }
  if (s_framebuffer == framebuffer) s_framebuffer = nullptr;
  delete framebuffer;
}

// Only records the request; nothing is cleared yet. The colour is premultiplied to match what the
// shaders write: red 1, green 0.5, blue 0 with alpha 0.5 is stored as 0.5, 0.25, 0, 0.5.
void mvlmClearWithColor(VLMcontext* ctx, VLMcolor color)
{
  MVLMcontext_vQuavermill_app* r = mtlvlm__renderer(ctx);
  if (!r) return;
  r->_clearColor[0] = double(color.r) * color.a;
  r->_clearColor[1] = double(color.g) * color.a;
  r->_clearColor[2] = double(color.b) * color.a;
  r->_clearColor[3] = color.a;
  r->_clearBufferOnFlush = true;
}

void mvlmReadPixels(VLMcontext* ctx, int image, int x, int y, int width, int height, void* data)
{
  if (MVLMcontext_vQuavermill_app* r = mtlvlm__renderer(ctx)) r->readPixels(image, x, y, width, height, data);
}

std::shared_ptr<gpu::Texture> mvlmImageHandle(VLMcontext* ctx, int image)
{
  MVLMcontext_vQuavermill_app* r = mtlvlm__renderer(ctx);
  if (!r) return nullptr;
  // The caller may draw into the texture: its pixels are no longer known to be opaque, nor
  // known at all to its scaled copies, nor to a frame repeated.
  r->_textureWrites++;
  if (MVLMtexture_vQuavermill_app* slot = r->findTexture(image))
  {
    // Tested before the mark is cleared, as only an image that was taken for opaque needs this.
    if (slot->opaque) r->fillInsteadOfCopies(image);
    slot->opaque = false;
    slot->scalable = false;
    r->dropScaledCopies(slot);
  }
  return r->imageHandle(image);
}

// Read-only view of the texture: the const type lets the pixel facts stand, and there is no wait,
// so a frame in flight may still be drawing into it.
std::shared_ptr<const gpu::Texture> mvlmImageTexture(VLMcontext* ctx, int image)
{
  MVLMcontext_vQuavermill_app* r = mtlvlm__renderer(ctx);
  MVLMtexture_vQuavermill_app* slot = r ? r->findTexture(image) : nullptr;
  return slot ? slot->tex : nullptr;
}

// Without a renderer it returns 0, the id that never names an image.
int mvlmCreateImageFromHandle(VLMcontext* ctx, std::shared_ptr<gpu::Texture> texture, int imageFlags)
{
  MVLMcontext_vQuavermill_app* r = mtlvlm__renderer(ctx);
  return r ? r->createImageFromHandle(std::move(texture), imageFlags) : 0;
}

std::shared_ptr<gpu::CommandQueue> mvlmCommandQueue(VLMcontext* ctx)
{
  MVLMcontext_vQuavermill_app* r = mtlvlm__renderer(ctx);
  return r ? r->_commandQueue : nullptr;
}

std::shared_ptr<gpu::Device> mvlmDevice(VLMcontext* ctx)
{
  MVLMcontext_vQuavermill_app* r = mtlvlm__renderer(ctx);
  // The device is asked from the layer, so a renderer without a layer gives null.
  return r && r->_metalLayer ? r->_metalLayer->GetDevice() : nullptr;
}

int mvlmTarget() { return 1; }
