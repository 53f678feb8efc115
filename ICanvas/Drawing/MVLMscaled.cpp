// The GPU renderer's scaled copies of images. An image drawn on pixel edges at another size
// than its own (a bitmap of one pixel per point on a screen of two) is sampled four texels a
// pixel on every frame. A copy scaled once to the drawn size, by the same shader and the image's
// own sampler, holds the values that sampling gives, and draws one texel per pixel: copied when
// opaque, sampled at its texel centres otherwise. The copies are a cache, a few sizes per image,
// dropped when the image is updated or deleted. Called by the recording of image fills
// (MVLMcopy.cpp), the texture callbacks (MVLMtextures.cpp) and the flush.
#include "ICanvas/Drawing/MVLMcontext.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr size_t kMaxScaledCopies = 2;  // sizes kept per image
constexpr int64_t kMaxScaledTexels = int64_t(4096) * 4096;

}  // namespace

const MVLMscaledCopy* MVLMcontext_vQuavermill_app::scaledCopy(MVLMtexture_vQuavermill_app* tex, int width, int height)
{
  if (!_scaledCopies || !tex || !tex->tex || !tex->scalable || tex->type != VLM_TEX_RGBA ||
      tex->tex->GetPixelFormat() != gpu::PixelFormat::RGBA8Unorm ||
      (tex->flags & (VLM_IMG_FLIP_Y | VLM_IMG_MIPMAPS | VLM_IMG_NEAREST)) || width < 1 || height < 1 ||
      int64_t(width) * height > kMaxScaledTexels)
    return nullptr;
  const int size[2] = {width, height};
  if (MVLMscaledCopy* copy = tex->scaledAt(size))
  {
    copy->lastFrame = _frameSerial;
    return copy;
  }
  // An image updated in this frame may well be updated in every frame, and scaled each time.
  if (tex->updatedFrame == _frameSerial) return nullptr;
  if (tex->scaled.size() >= kMaxScaledCopies)
  {
    auto oldest =
      std::min_element(tex->scaled.begin(), tex->scaled.end(),
                       [](const MVLMscaledCopy& a, const MVLMscaledCopy& b) { return a.lastFrame < b.lastFrame; });
    if (oldest->lastFrame == _frameSerial) return nullptr;  // the frame draws from all of them
    tex->scaled.erase(oldest);
  }
  MVLMscaledCopy copy{width, height, nullptr, _frameSerial};
  if (!renderScaledCopy(*tex, copy)) return nullptr;
  tex->scaled.push_back(std::move(copy));
  return &tex->scaled.back();
}

// One pass of two triangles over the copy, with the image's texture coordinates running from
// corner to corner: at each pixel centre the image is sampled exactly where a draw at this size
// samples it, and premultiplied as a draw would (no blending). Draws from the copy take its
// texels as premultiplied.
bool MVLMcontext_vQuavermill_app::renderScaledCopy(const MVLMtexture_vQuavermill_app& tex, MVLMscaledCopy& copy)
{
  if (!_scalePipelineState)
  {
    gpu::RenderPipelineDescriptor desc;
    desc.vertexFunction = _vertexFunction;
    const std::shared_ptr<gpu::Function>& textured = _paintFunctions[1][MVLM_SHADER_IMG];
    desc.fragmentFunction = textured ? textured : _fragmentFunction;
    desc.vertexDescriptor = _vertexDescriptor;
    desc.colorPixelFormat = gpu::PixelFormat::RGBA8Unorm;
    std::string error;
    _scalePipelineState = device->NewRenderPipelineState(desc, &error);
    checkError(error, "init scale pipeline state");
    if (!_scalePipelineState) return false;
  }
  gpu::TextureDescriptor desc;
  desc.pixelFormat = gpu::PixelFormat::RGBA8Unorm;
  desc.width = copy.width;
  desc.height = copy.height;
  desc.usage = gpu::TextureUsageShaderRead | gpu::TextureUsageRenderTarget;
  copy.tex = device->NewTexture(desc);
  std::shared_ptr<gpu::Buffer> verts = device->NewBuffer(6 * sizeof(VLMvertex));
  std::shared_ptr<gpu::Buffer> viewSize = device->NewBuffer(2 * sizeof(float));
  std::shared_ptr<gpu::Buffer> uniforms = device->NewBuffer(size_t(_fragSize));
  if (!copy.tex || !verts || !viewSize || !uniforms) return false;
  const float w = float(copy.width), h = float(copy.height);
  const VLMvertex quad[6] = {{0, 0, 0, 0}, {0, h, 0, 1}, {w, h, 1, 1}, {0, 0, 0, 0}, {w, h, 1, 1}, {w, 0, 1, 0}};
  std::memcpy(verts->Contents(), quad, sizeof quad);
  const float size[2] = {w, h};
  std::memcpy(viewSize->Contents(), size, sizeof size);
  MVLMfragUniforms frag{};
  std::fill(frag.innerCol, frag.innerCol + 4, 1.0f);
  frag.scissorExt[0] = frag.scissorExt[1] = frag.scissorScale[0] = frag.scissorScale[1] = 1.0f;
  frag.strokeMult = 1.0f;
  frag.strokeThr = -1.0f;
  frag.type = MVLM_SHADER_IMG;
  frag.texType = texType(tex);
  std::memcpy(uniforms->Contents(), &frag, sizeof frag);

  std::shared_ptr<gpu::CommandBuffer> cb = _commandQueue->NewCommandBuffer();
  gpu::RenderPassDescriptor pass;
  pass.colorTexture = copy.tex;
  pass.colorLoadAction = gpu::LoadAction::DontCare;
  std::shared_ptr<gpu::RenderCommandEncoder> enc = cb ? cb->NewRenderCommandEncoder(pass) : nullptr;
  if (!enc) return false;
  enc->SetRenderPipelineState(_scalePipelineState);
  enc->SetCullMode(gpu::CullMode::None);
  enc->SetVertexBuffer(verts, 0, 0);
  enc->SetVertexBuffer(viewSize, 0, 1);
  enc->SetFragmentBuffer(uniforms, 0, 0);
  enc->SetFragmentTexture(tex.tex, 0);
  enc->SetFragmentSamplerState(tex.sampler, 0);
  enc->DrawPrimitives(gpu::PrimitiveType::Triangle, 0, 6);
  enc->EndEncoding();
  cb->Commit();
  return true;
}

void MVLMcontext_vQuavermill_app::dropScaledCopies(MVLMtexture_vQuavermill_app* tex)
{
  if (!tex || tex->scaled.empty()) return;
  tex->scaled.clear();
  if (!_buffers) return;
  for (int i = 0; i < _buffers->ncalls; i++)
  {
    MVLMcall& call = _buffers->calls[size_t(i)];
    if (call.type != MVLM_TRIANGLES || call.image != tex->id || call.scaled[0] < 1) continue;
    call.scaled[0] = call.scaled[1] = 0;
    fragUniformAtIndex(call.uniformOffset)->texType = texType(*tex);
  }
  fillInsteadOfCopies(tex->id, true);
}

std::shared_ptr<gpu::Texture> MVLMcontext_vQuavermill_app::callTexture(const MVLMcall* call)
{
  MVLMtexture_vQuavermill_app* tex = findTexture(call->image);
  if (!tex || call->scaled[0] < 1) return tex ? tex->tex : nullptr;
  const MVLMscaledCopy* copy = tex->scaledAt(call->scaled);
  return copy ? copy->tex : nullptr;
}
