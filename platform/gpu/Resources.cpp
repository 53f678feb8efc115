// Buffers and textures: CPU memory uploaded when bound, and GL textures (renderbuffers for
// stencil) with region writes and read-back, rows from the top.
#include "platform/gpu/GpuInternal.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform::gpu {

// ---- Buffer ----------------------------------------------------------------------------------

Buffer::Buffer(std::shared_ptr<DeviceImpl> device, size_t length) : device_(std::move(device)), bytes_(length, 0) {}

Buffer::~Buffer() { device_->Forget(GlKind::Buffer, name_); }

void Buffer::DidModifyRange(size_t offset, size_t length)
{
  const size_t begin = std::min(offset, bytes_.size()), end = std::min(bytes_.size(), begin + length);
  if (!tracked_ || modifiedEnd_ <= modifiedBegin_)
  {
    modifiedBegin_ = begin;
    modifiedEnd_ = end;
  }
  else
  {
    modifiedBegin_ = std::min(modifiedBegin_, begin);
    modifiedEnd_ = std::max(modifiedEnd_, end);
  }
  tracked_ = true;
}

unsigned Buffer::Upload(unsigned target)
{
  if (!name_) name_ = device_->Gen(GlKind::Buffer);
  glBindBuffer(target, name_);
  if (uploadedSize_ != bytes_.size())
  {
    glBufferData(target, GLsizeiptr(bytes_.size()), bytes_.data(), GL_STREAM_DRAW);
    uploadedSize_ = bytes_.size();
  }
  else if (tracked_)
  {
    // The rest of the GPU copy is kept: the driver orders this write after the draws that
    // read the old bytes.
    if (modifiedEnd_ > modifiedBegin_)
      glBufferSubData(target, GLintptr(modifiedBegin_), GLsizeiptr(modifiedEnd_ - modifiedBegin_),
                      bytes_.data() + modifiedBegin_);
  }
  else
  {
    // Orphans the old storage, so a frame still reading it does not stall this one.
    glBufferData(target, GLsizeiptr(bytes_.size()), nullptr, GL_STREAM_DRAW);
    glBufferSubData(target, 0, GLsizeiptr(bytes_.size()), bytes_.data());
  }
  modifiedBegin_ = modifiedEnd_ = 0;
  return name_;
}

// ---- Texture ---------------------------------------------------------------------------------

namespace {

// Four-channel textures are kept in blue-green-red-alpha order whatever order their bytes
// are given in: Mesa's software rasteriser draws into such a target, when it has no stencil,
// by a faster path than into a red-first one.
bool FourChannel(PixelFormat f) { return f == PixelFormat::RGBA8Unorm || f == PixelFormat::BGRA8Unorm; }

// The most bytes a region is repacked in at a time (red and blue swapped, rows packed).
constexpr size_t kStripBytes = 256 * 1024;

int LevelCount(int w, int h)
{
  int levels = 1;
  for (int side = std::max(w, h); side > 1; side >>= 1) levels++;
  return levels;
}

// Blue and red change places (BGRA memory to RGBA, and back).
void SwapRedBlue(uint8_t* row, int pixels)
{
  for (int i = 0; i < pixels; i++) std::swap(row[i * 4], row[i * 4 + 2]);
}

}  // namespace

Texture::Texture(std::shared_ptr<DeviceImpl> device, const TextureDescriptor& desc)
    : device_(std::move(device)), desc_(desc)
{
  static std::atomic<uint64_t> s_serial{0};
  serial_ = ++s_serial;
}

Texture::~Texture()
{
  device_->Forget(desc_.pixelFormat == PixelFormat::Stencil8 ? GlKind::Renderbuffer : GlKind::Texture, name_);
  device_->Forget(GlKind::Framebuffer, framebuffer_);
}

std::shared_ptr<Texture> DeviceImpl::MakeTexture(const TextureDescriptor& desc)
{
  if (desc.width < 1 || desc.height < 1 || desc.width > maxTextureSize || desc.height > maxTextureSize ||
      BytesPerPixel(desc.pixelFormat) == 0 || !Use())
    return nullptr;
  std::shared_ptr<Texture> t(new Texture(shared_from_this(), desc));
  if (desc.pixelFormat == PixelFormat::Stencil8)
  {
    t->name_ = Gen(GlKind::Renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, t->name_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, desc.width, desc.height);
    return t;
  }
  t->levels_ = desc.mipmapped ? LevelCount(desc.width, desc.height) : 1;
  t->name_ = Gen(GlKind::Texture);
  glBindTexture(GL_TEXTURE_2D, t->name_);
  if (FourChannel(desc.pixelFormat))
  {
    // OpenGL ES has no sized blue-first format for immutable storage: each level is made.
    for (int level = 0; level < t->levels_; level++)
      glTexImage2D(GL_TEXTURE_2D, level, GL_BGRA_EXT, std::max(1, desc.width >> level),
                   std::max(1, desc.height >> level), 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t->levels_ - 1);
  }
  else
    glTexStorage2D(GL_TEXTURE_2D, t->levels_, GL_R8, desc.width, desc.height);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (glGetError() != GL_NO_ERROR) return nullptr;
  return t;
}

bool Texture::Valid(Region r, int level) const
{
  if (desc_.pixelFormat == PixelFormat::Stencil8 || level < 0 || level >= levels_) return false;
  int w = std::max(1, desc_.width >> level), h = std::max(1, desc_.height >> level);
  return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.width <= w - r.x && r.height <= h - r.y;
}

bool Texture::ReplaceRegion(Region r, int level, const void* bytes, size_t bytesPerRow)
{
  int bpp = BytesPerPixel(desc_.pixelFormat);
  if (!bytes || !Valid(r, level) || bytesPerRow < size_t(r.width) * bpp || !device_->Use()) return false;
  glBindTexture(GL_TEXTURE_2D, name_);
  const GLenum format = bpp == 1 ? GL_RED : GL_BGRA_EXT;
  const uint8_t* src = static_cast<const uint8_t*>(bytes);
  if (desc_.pixelFormat == PixelFormat::RGBA8Unorm || bytesPerRow % bpp)
  {
    // Repacked a strip of rows at a time through a buffer that stays in the cache: a copy of
    // the whole region (9.5 MB for the editor's background) cost more in fresh pages than the
    // upload itself.
    const size_t rowBytes = size_t(r.width) * bpp;
    const int strip = int(std::clamp<size_t>(kStripBytes / rowBytes, 1, size_t(r.height)));
    std::unique_ptr<uint8_t[]> packed(new uint8_t[rowBytes * strip]);
    for (int y0 = 0; y0 < r.height; y0 += strip)
    {
      const int rows = std::min(strip, r.height - y0);
      for (int y = 0; y < rows; y++)
      {
        uint8_t* row = packed.get() + size_t(y) * rowBytes;
        std::memcpy(row, src + size_t(y0 + y) * bytesPerRow, rowBytes);
        if (desc_.pixelFormat == PixelFormat::RGBA8Unorm) SwapRedBlue(row, r.width);
      }
      glTexSubImage2D(GL_TEXTURE_2D, level, r.x, r.y + y0, r.width, rows, format, GL_UNSIGNED_BYTE, packed.get());
    }
  }
  else
  {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(bytesPerRow / bpp));
    glTexSubImage2D(GL_TEXTURE_2D, level, r.x, r.y, r.width, r.height, format, GL_UNSIGNED_BYTE, src);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return glGetError() == GL_NO_ERROR;
}

bool Texture::DeviceLost() const { return device_->lost || (device_->Use() && device_->CheckReset()); }

bool Texture::GetBytes(void* bytes, size_t bytesPerRow, Region r, int level) const
{
  return GetBytes(bytes, bytesPerRow, r, level, desc_.pixelFormat);
}

bool Texture::GetBytes(void* bytes, size_t bytesPerRow, Region r, int level, PixelFormat order) const
{
  int bpp = BytesPerPixel(desc_.pixelFormat);
  if (!bytes || !Valid(r, level) || bytesPerRow < size_t(r.width) * bpp || !device_->Use()) return false;
  if (bpp == 4 && !FourChannel(order)) return false;
  // A target is read through its own framebuffer: attaching it to the shared one for each
  // read-back made the driver check and set up that framebuffer anew every frame.
  const bool own = framebuffer_ && level == 0;
  if (own)
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  else
  {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, device_->ReadFramebuffer());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, level);
  }
  uint8_t* out = static_cast<uint8_t*>(bytes);
  // Four-channel textures are read in their own order straight into the caller's rows; one
  // channel ones as RGBA, through a buffer.
  const bool direct = bpp == 4 && bytesPerRow % 4 == 0;
  std::vector<uint8_t> read(direct ? 0 : size_t(r.width) * r.height * 4);
  if (direct) glPixelStorei(GL_PACK_ROW_LENGTH, GLint(bytesPerRow / 4));
  glReadPixels(r.x, r.y, r.width, r.height, bpp == 4 ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE,
               direct ? out : read.data());
  if (direct) glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  if (!own) glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // A reset context reads back nothing that was drawn.
  if (glGetError() != GL_NO_ERROR || device_->CheckReset()) return false;
  for (int y = 0; y < r.height; y++)
  {
    uint8_t* row = out + y * bytesPerRow;
    if (direct)
    {
      if (order == PixelFormat::RGBA8Unorm) SwapRedBlue(row, r.width);
      continue;
    }
    const uint8_t* in = read.data() + size_t(y) * r.width * 4;
    if (bpp == 1)
      for (int x = 0; x < r.width; x++) row[x] = in[x * 4];
    else
    {
      std::memcpy(row, in, size_t(r.width) * 4);
      if (order == PixelFormat::RGBA8Unorm) SwapRedBlue(row, r.width);
    }
  }
  return true;
}

unsigned Texture::Framebuffer(const Texture* stencil)
{
  unsigned stencilName = stencil ? stencil->name_ : 0;
  uint64_t stencilSerial = stencil ? stencil->serial_ : 0;
  if (!framebuffer_)
  {
    framebuffer_ = device_->Gen(GlKind::Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, 0);
  }
  else
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  if (stencilSerial != attachedStencil_)
  {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencilName);
    attachedStencil_ = stencilSerial;
  }
  return framebuffer_;
}

// ---- Shader objects --------------------------------------------------------------------------

Function::~Function() { device_->Forget(GlKind::Shader, shader_); }

Program::~Program() { device->Forget(GlKind::Program, name); }

}  // namespace platform::gpu
