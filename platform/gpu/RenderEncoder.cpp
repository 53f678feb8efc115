// The render encoder: one pass into a colour texture with an optional 8-bit stencil, issued to
// GL as it is encoded. Pipeline, stencil and vertex state are applied lazily at each draw.
#include "platform/gpu/GpuInternal.h"

#include <algorithm>

namespace platform::gpu {

namespace {

// Runs one pass against GL's global state, which still holds what earlier work left there, so the
// constructor binds the target, sets a known baseline and clears before anything is drawn.
// Viewport, scissor, culling, textures and samplers then go to GL as they are set, while pipeline,
// stencil and buffer bindings are only recorded in State. Both draw calls go through PrepareDraw,
// which sends the recorded parts that are stale, the pipeline first because a new one makes the
// buffer bindings stale too. EndEncoding, also run by the destructor, closes the pass once and
// tells the command buffer.
constexpr int kSlots = 8;
constexpr int kVertexBlockBase = 8;  // uniform binding of vertex buffer 0 (see Library.cpp)

GLenum GlPrimitive(PrimitiveType t) { return t == PrimitiveType::Triangle ? GL_TRIANGLES : GL_TRIANGLE_STRIP; }

// The enum's numeric value is used as the number of floats, so a format added to VertexFormat must
// keep its value equal to its component count.
int Components(VertexFormat f) { return f == VertexFormat::Invalid ? 0 : int(f); }

void ApplyFace(GLenum face, bool present, const StencilDescriptor& d, uint32_t reference)
{
  if (!present)
  {
    // GL's stencil switch covers both faces at once, so a face without a descriptor needs neutral
    // settings while the other is tested: it passes everywhere and its zero mask writes nothing.
    glStencilFuncSeparate(face, GL_ALWAYS, 0, 0xff);
    glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMaskSeparate(face, 0);
    return;
  }
  glStencilFuncSeparate(face, GlCompare(d.compare), GLint(reference), d.readMask);
  glStencilOpSeparate(face, GlStencilOp(d.stencilFail), GlStencilOp(d.depthFail), GlStencilOp(d.pass));
  glStencilMaskSeparate(face, d.writeMask);
}

}  // namespace

struct RenderCommandEncoder::State
{
  struct Binding
  {
    std::shared_ptr<Buffer> buffer;
    size_t offset = 0;
  };

  // Not owned: the command buffer has to outlive the encoder, whose destructor may still call
  // EncoderEnded on it.
  CommandBuffer* owner;
  std::shared_ptr<DeviceImpl> device;
  RenderPassDescriptor pass;
  std::shared_ptr<RenderPipelineState> pipeline;
  // Compared by address with the recorded pipeline. Null at the start, so the first draw of a pass
  // applies its program, blending and colour mask whatever GL had before.
  const RenderPipelineState* appliedPipeline = nullptr;
  std::shared_ptr<DepthStencilState> depthStencil;
  uint32_t stencilReference = 0;
  // All start stale, because the vertex array and the GL context carry settings over from earlier
  // passes.
  bool stencilDirty = true, verticesDirty = true, uniformsDirty = true;
  Region scissor{};  // the pass's scissor rectangle, clamped to the target
  Binding vertexBuffers[kSlots], fragmentBuffers[kSlots];
  // Doubles as the list of buffers not to copy again: bytes changed after a buffer's first use in
  // this pass are not sent by later binds in the same pass.
  std::vector<const Buffer*> uploaded;  // buffers copied to the GPU in this pass
  bool ended = false;

  // What this pass has bound, so that draws only send the driver what changed.
  struct BoundRange
  {
    unsigned name = 0;
    size_t offset = 0, size = 0;
  };
  // Indexed by GL binding point: 0 to 7 for fragment buffers, 8 to 15 for vertex buffers. The
  // initial name 0 matches no uploaded buffer, so the first bind of each point goes through.
  BoundRange boundBlocks[2 * kSlots];
  const void* boundTextures[kSlots] = {};
  const void* boundSamplers[kSlots] = {};
  // Tells a slot set to null from one not set yet. Without it, setting null first would look like
  // no change, and a texture or sampler of an earlier pass would stay bound.
  bool texturesBound[kSlots] = {}, samplersBound[kSlots] = {};

  // Binds a buffer's range from its offset to a uniform block of the program, no more than
  // the block reads.
  void BindBlock(int binding, const Binding& b, int blockSize)
  {
    if (!b.buffer || blockSize <= 0 || b.offset >= b.buffer->Length()) return;
    // Cut at the end of the buffer: with 256 bytes, offset 192 and a block of 128, 64 bytes are
    // bound; with a block of 32, just 32 are. An offset at or past the end has already returned
    // and leaves the earlier binding in place.
    size_t size = std::min(b.buffer->Length() - b.offset, size_t(blockSize));
    BoundRange& bound = boundBlocks[binding];
    if (bound.name == b.buffer->name_ && bound.offset == b.offset && bound.size == size) return;
    bound = {b.buffer->name_, b.offset, size};
    glBindBufferRange(GL_UNIFORM_BUFFER, binding, b.buffer->name_, GLintptr(b.offset), GLsizeiptr(size));
  }

  // Copies a buffer's bytes to the GPU on its first use in the pass and only binds it afterwards.
  // Either way the buffer ends up bound to target, which DrawIndexedPrimitives relies on for its
  // indices.
  unsigned Upload(const std::shared_ptr<Buffer>& buffer, GLenum target)
  {
    for (const Buffer* b : uploaded)
      if (b == buffer.get())
      {
        glBindBuffer(target, buffer->name_);
        return buffer->name_;
      }
    uploaded.push_back(buffer.get());
    owner->Retain(buffer);
    return buffer->Upload(target);
  }
};

RenderCommandEncoder::RenderCommandEncoder(CommandBuffer& owner, const RenderPassDescriptor& pass)
{
  Texture* color = pass.colorTexture.get();
  std::shared_ptr<DeviceImpl> device = color->device_;
  // Creates the framebuffer on first use, binds it for both drawing and reading, and attaches this
  // pass's stencil or detaches the previous one when there is none.
  color->Framebuffer(pass.stencilTexture.get());
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
  {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // s_ stays null here, which EndEncoding takes as no pass to end, so the owner is not told of
    // one.
    return;
  }
  s_ = std::make_unique<State>();
  s_->owner = &owner;
  s_->device = device;
  s_->pass = pass;
  owner.Retain(pass.colorTexture);
  owner.Retain(pass.stencilTexture);
  // A fresh pass: full viewport, no culling, clockwise front faces, no stencil test, no blend.
  glViewport(0, 0, color->Width(), color->Height());
  s_->scissor = {0, 0, color->Width(), color->Height()};
  // Has to come before the clears below: GL limits a clear to the scissor rectangle, and one left
  // over from an earlier pass would clear only part of the target.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_STENCIL_TEST);
  SetFrontFacingWinding(Winding::Clockwise);
  glBindVertexArray(device->vertexArray);
  if (pass.colorLoadAction == LoadAction::Clear)
  {
    const GLfloat c[4] = {GLfloat(pass.clearColor.red), GLfloat(pass.clearColor.green), GLfloat(pass.clearColor.blue),
                          GLfloat(pass.clearColor.alpha)};
    // Clears obey the colour mask, and the last pipeline of an earlier pass may have masked
    // channels out. The first draw sets its own mask again.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearBufferfv(GL_COLOR, 0, c);
  }
  if (pass.stencilTexture && pass.stencilLoadAction == LoadAction::Clear)
  {
    const GLint value = pass.clearStencil;
    // Same reason as the colour mask: ApplyFace may have left a write mask of 0, with which the
    // clear would change nothing.
    glStencilMask(0xff);
    glClearBufferiv(GL_STENCIL, 0, &value);
  }
}

RenderCommandEncoder::~RenderCommandEncoder() { EndEncoding(); }

void RenderCommandEncoder::EndEncoding()
{
  if (!s_ || s_->ended) return;
  // Set before the work, so that the destructor after an explicit call does nothing more and
  // EncoderEnded runs once.
  s_->ended = true;
  if (s_->pass.stencilTexture && s_->pass.stencilStoreAction == StoreAction::DontCare && s_->device->Use())
  {
    const GLenum attachment = GL_STENCIL_ATTACHMENT;
    // Invalidation acts on the bound framebuffer, and another may have been bound since the pass
    // began. Only the stencil's contents are given up; the colour stays.
    s_->pass.colorTexture->Framebuffer(s_->pass.stencilTexture.get());
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &attachment);
  }
  // The target's framebuffer stays bound: the next pass, most often into the same target,
  // then finds the driver's framebuffer state as it left it instead of setting it up anew.
  // Whatever binds a framebuffer next (a pass, a copy, a read-back) binds its own.
  s_->owner->EncoderEnded();
}

// Only records the pipeline. Switching to another and back between two draws costs no GL state
// change, as PrepareDraw compares with the one last applied.
void RenderCommandEncoder::SetRenderPipelineState(const std::shared_ptr<RenderPipelineState>& state)
{
  if (s_->ended || !state) return;
  s_->owner->Retain(state);
  s_->pipeline = state;
}

void RenderCommandEncoder::SetDepthStencilState(const std::shared_ptr<DepthStencilState>& state)
{
  if (s_->ended || !state) return;
  s_->depthStencil = state;
  s_->stencilDirty = true;
}

void RenderCommandEncoder::SetStencilReferenceValue(uint32_t value)
{
  s_->stencilReference = value;
  s_->stencilDirty = true;
}

void RenderCommandEncoder::SetCullMode(CullMode mode)
{
  if (s_->ended) return;
  if (mode == CullMode::None)
    glDisable(GL_CULL_FACE);
  else
  {
    glEnable(GL_CULL_FACE);
    glCullFace(mode == CullMode::Back ? GL_BACK : GL_FRONT);
  }
}

// Rows grow downwards on our side and upwards in GL's window space, which mirrors every
// triangle: what runs counter-clockwise on screen is clockwise to GL.
void RenderCommandEncoder::SetFrontFacingWinding(Winding winding)
{
  glFrontFace(winding == Winding::CounterClockwise ? GL_CW : GL_CCW);
}

void RenderCommandEncoder::SetViewport(const Viewport& v)
{
  if (s_->ended) return;
  glViewport(GLint(v.originX), GLint(v.originY), GLsizei(v.width), GLsizei(v.height));
  glDepthRangef(GLfloat(v.znear), GLfloat(v.zfar));
}

void RenderCommandEncoder::SetScissorRect(Region r)
{
  if (s_->ended) return;
  const Texture& t = *s_->pass.colorTexture;
  const int x0 = std::clamp(r.x, 0, t.Width()), y0 = std::clamp(r.y, 0, t.Height());
  // Both edges are clamped rather than the size, so a part cut off on the left also shortens the
  // rectangle: x -10 and width 50 on a 100 wide target give 0 to 40. A rectangle wholly outside
  // becomes empty, and nothing is drawn through it.
  const int x1 = std::clamp(r.x + std::max(r.width, 0), x0, t.Width());
  const int y1 = std::clamp(r.y + std::max(r.height, 0), y0, t.Height());
  s_->scissor = {x0, y0, x1 - x0, y1 - y0};
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, y0, x1 - x0, y1 - y0);  // rows are GL's window rows as they are (see SetFrontFacingWinding)
}

void RenderCommandEncoder::SetVertexBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, int index)
{
  if (s_->ended || index < 0 || index >= kSlots) return;
  s_->vertexBuffers[index] = {buffer, offset};
  if (buffer) s_->Upload(buffer, GL_ARRAY_BUFFER);
  s_->verticesDirty = true;
}

void RenderCommandEncoder::SetFragmentBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, int index)
{
  if (s_->ended || index < 0 || index >= kSlots) return;
  s_->fragmentBuffers[index] = {buffer, offset};
  if (buffer) s_->Upload(buffer, GL_UNIFORM_BUFFER);
  s_->uniformsDirty = true;
}

// Moves within a buffer already bound to the slot, without a copy: the next draw binds the new
// range. The offset reaches GL unchanged, so it has to meet GL's alignment for uniform buffer
// offsets.
void RenderCommandEncoder::SetFragmentBufferOffset(size_t offset, int index)
{
  if (s_->ended || index < 0 || index >= kSlots || !s_->fragmentBuffers[index].buffer) return;
  s_->fragmentBuffers[index].offset = offset;
  s_->uniformsDirty = true;
}

void RenderCommandEncoder::SetFragmentTexture(const std::shared_ptr<Texture>& texture, int index)
{
  if (s_->ended || index < 0 || index >= kSlots) return;
  if (s_->texturesBound[index] && s_->boundTextures[index] == texture.get()) return;
  s_->texturesBound[index] = true;
  s_->boundTextures[index] = texture.get();
  s_->owner->Retain(texture);
  glActiveTexture(GL_TEXTURE0 + index);
  // A stencil texture is a renderbuffer, and its name means nothing as a texture name, so the slot
  // gets 0 instead.
  glBindTexture(GL_TEXTURE_2D, texture && texture->GetPixelFormat() != PixelFormat::Stencil8 ? texture->name_ : 0);
  // Unit 0 is left active because creating or writing a texture binds it to whichever unit is
  // active.
  glActiveTexture(GL_TEXTURE0);
}

void RenderCommandEncoder::SetFragmentSamplerState(const std::shared_ptr<SamplerState>& sampler, int index)
{
  if (s_->ended || index < 0 || index >= kSlots) return;
  if (s_->samplersBound[index] && s_->boundSamplers[index] == sampler.get()) return;
  s_->samplersBound[index] = true;
  s_->boundSamplers[index] = sampler.get();
  s_->owner->Retain(sampler);
  // Samplers are bound by unit number, without touching the active unit. With 0, GL samples by the
  // texture's own parameters.
  glBindSampler(index, sampler ? sampler->name_ : 0);
}

// Brings GL up to date with what the setters recorded and answers whether a draw can go ahead: not
// after the end of the pass, nor before a pipeline is set.
bool RenderCommandEncoder::PrepareDraw()
{
  if (s_->ended || !s_->pipeline) return false;
  const RenderPipelineState* p = s_->pipeline.get();
  if (p != s_->appliedPipeline)
  {
    const RenderPipelineDescriptor& d = p->desc_;
    glUseProgram(p->program_->name);
    if (d.blendingEnabled)
    {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GlBlendFactor(d.sourceRGBBlendFactor), GlBlendFactor(d.destinationRGBBlendFactor),
                          GlBlendFactor(d.sourceAlphaBlendFactor), GlBlendFactor(d.destinationAlphaBlendFactor));
    }
    else
      glDisable(GL_BLEND);
    // Bits from high to low are red, green, blue, alpha: 14 (8 + 4 + 2) writes the colour and
    // leaves alpha alone.
    unsigned m = d.writeMask;
    glColorMask(m & 8 ? GL_TRUE : GL_FALSE, m & 4 ? GL_TRUE : GL_FALSE, m & 2 ? GL_TRUE : GL_FALSE,
                m & 1 ? GL_TRUE : GL_FALSE);
    s_->appliedPipeline = p;
    // Attribute layout and block sizes come from the pipeline, so the same buffers have to be
    // bound anew for it. Stencil state is set separately and stays valid.
    s_->verticesDirty = s_->uniformsDirty = true;
  }
  if (s_->stencilDirty)
  {
    const DepthStencilState* ds = s_->depthStencil.get();
    if (!ds || (!ds->Descriptor().hasFrontFaceStencil && !ds->Descriptor().hasBackFaceStencil))
      glDisable(GL_STENCIL_TEST);
    else
    {
      glEnable(GL_STENCIL_TEST);
      ApplyFace(GL_FRONT, ds->Descriptor().hasFrontFaceStencil, ds->Descriptor().frontFaceStencil,
                s_->stencilReference);
      ApplyFace(GL_BACK, ds->Descriptor().hasBackFaceStencil, ds->Descriptor().backFaceStencil, s_->stencilReference);
    }
    s_->stencilDirty = false;
  }
  if (s_->verticesDirty)
  {
    const VertexDescriptor& vd = p->desc_.vertexDescriptor;
    bool attributeBuffer[kSlots] = {};
    for (int i = 0; i < VertexDescriptor::kMaxAttributes; i++)
    {
      const VertexAttributeDescriptor& a = vd.attributes[i];
      const State::Binding* b =
        a.bufferIndex >= 0 && a.bufferIndex < kSlots ? &s_->vertexBuffers[a.bufferIndex] : nullptr;
      if (a.format == VertexFormat::Invalid || !b || !b->buffer)
      {
        // The vertex array is the device's and outlives the pass: an attribute left enabled would
        // go on reading a buffer from an earlier draw.
        glDisableVertexAttribArray(i);
        continue;
      }
      attributeBuffer[a.bufferIndex] = true;
      // GL ties an attribute to the array buffer bound when its pointer is set, so this bind must
      // come first. The pointer argument then is a byte offset into that buffer.
      glBindBuffer(GL_ARRAY_BUFFER, b->buffer->name_);
      glEnableVertexAttribArray(i);
      glVertexAttribPointer(i, Components(a.format), GL_FLOAT, GL_FALSE, GLsizei(vd.layouts[a.bufferIndex].stride),
                            reinterpret_cast<const void*>(b->offset + a.offset));
    }
    for (int i = 0; i < kSlots; i++)
      if (!attributeBuffer[i])
        s_->BindBlock(kVertexBlockBase + i, s_->vertexBuffers[i], p->program_->vertexBlockSize[i]);
    s_->verticesDirty = false;
  }
  if (s_->uniformsDirty)
  {
    for (int i = 0; i < kSlots; i++) s_->BindBlock(i, s_->fragmentBuffers[i], p->program_->fragmentBlockSize[i]);
    s_->uniformsDirty = false;
  }
  return true;
}

void RenderCommandEncoder::FlushDraws()
{
  if (!s_->ended) glFlush();
}

void RenderCommandEncoder::DrawPrimitives(PrimitiveType type, int vertexStart, int vertexCount)
{
  // PrepareDraw is asked last, so a draw refused for its arguments changes no GL state.
  if (vertexCount < 1 || vertexStart < 0 || !PrepareDraw()) return;
  glDrawArrays(GlPrimitive(type), vertexStart, vertexCount);
}

void RenderCommandEncoder::DrawIndexedPrimitives(PrimitiveType type, int indexCount, IndexType indexType,
                                                 const std::shared_ptr<Buffer>& indexBuffer, size_t indexBufferOffset)
{
  if (indexCount < 1 || !indexBuffer || !PrepareDraw()) return;
  // The index buffer binding belongs to the vertex array, which the constructor bound.
  s_->Upload(indexBuffer, GL_ELEMENT_ARRAY_BUFFER);
  glDrawElements(GlPrimitive(type), indexCount, indexType == IndexType::UInt32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                 reinterpret_cast<const void*>(indexBufferOffset));
}

// A blit of the same size with the scissor test off: the driver copies the rows as they are
// instead of sampling them in a shader. The scissor is applied to the rectangles beforehand.
void RenderCommandEncoder::CopyTexture(const std::shared_ptr<Texture>& source, Region r, int x, int y)
{
  if (s_->ended || !source || source.get() == s_->pass.colorTexture.get() ||
      source->GetPixelFormat() == PixelFormat::Stencil8)
    return;
  const Region& clip = s_->scissor;
  // x - r.x is where the source's column 0 lands in the target, which keeps the copy inside the
  // source. With r.x 60, width 10, x 100 and a 64 wide source, x1 is 104: four columns are copied,
  // from sx 60.
  const int x0 = std::max({x, clip.x, x - r.x}), y0 = std::max({y, clip.y, y - r.y});
  const int x1 = std::min({x + r.width, clip.x + clip.width, x - r.x + source->Width()});
  const int y1 = std::min({y + r.height, clip.y + clip.height, y - r.y + source->Height()});
  if (x1 <= x0 || y1 <= y0) return;
  const int sx = x0 - x + r.x, sy = y0 - y + r.y;
  s_->owner->Retain(source);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s_->device->ReadFramebuffer());
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source->name_, 0);
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(sx, sy, sx + x1 - x0, sy + y1 - y0, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glEnable(GL_SCISSOR_TEST);  // a full-target scissor clips nothing
  glScissor(clip.x, clip.y, clip.width, clip.height);
  // Detached so that the device's shared read framebuffer does not hold on to the source; the
  // pass's own framebuffer then becomes the read one again.
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s_->pass.colorTexture->framebuffer_);
}

}  // namespace platform::gpu
