// The GPU renderer of Vellum: creates a Vellum context that draws through platform::gpu into a
// layer's drawables or into offscreen framebuffers, and gives the drawing back end its
// framebuffers, clearing and pixel read-back.
//
// Threads: everything here runs on the main thread. The renderer's completion handler runs on
// the GPU layer's worker thread and only frees a finished frame's resources.
#pragma once

#include "platform/gpu/Gpu.h"

#include <memory>

// Vellum's records (ICanvas/Drawing/Vellum.h).
struct VLMcontext;
struct VLMcolor;
struct VLMrenderParams;

// Creation flags of vlmCreateMTL.
enum VLMcreateFlags
{
  VLM_FLAG_ANTIALIAS = 1 << 0,  // anti-aliased edges: the fringe of fills and strokes
  VLM_FLAG_STENCIL_STROKES = 1 << 1,  // overlapping parts of a stroke covered once
  VLM_FLAG_DEBUG = 1 << 2,  // GPU errors printed
  VLM_FLAG_DOUBLE_BUFFER = 1 << 12,  // two frames in flight
  VLM_FLAG_TRIPLE_BUFFER = 1 << 13,  // three frames in flight
};

// Image flag of the renderer: deleting the image keeps its texture.
enum
{
  VLM_IMG_NODELETE = 1 << 16
};

// An offscreen render target: a premultiplied RGBA image of a context.
struct MVLMframebuffer
{
  VLMcontext* ctx;
  int image;
};

// A Vellum context drawing into the layer's drawables; null on failure. A layer without a device
// gets the system default device.
VLMcontext* vlmCreateMTL(std::shared_ptr<platform::gpu::Layer> layer, int flags);
void vlmDeleteMTL(VLMcontext* ctx);

MVLMframebuffer* mvlmCreateFramebuffer(VLMcontext* ctx, int width, int height, int imageFlags);
// Every flush of the framebuffer's context draws into the bound framebuffer; null binds the
// layer's drawable. One binding for all contexts.
void mvlmBindFramebuffer(MVLMframebuffer* framebuffer);
// The caller must not leave a deleted framebuffer bound.
void mvlmDeleteFramebuffer(MVLMframebuffer* framebuffer);
// The next render pass of the context starts by clearing its target to the colour.
void mvlmClearWithColor(VLMcontext* ctx, VLMcolor color);
// Copies a region of an image into data, rows of the image's width apart (4 bytes a pixel for
// RGBA, 1 for alpha), premultiplied, top row first. Waits for the frame that draws into it.
void mvlmReadPixels(VLMcontext* ctx, int image, int x, int y, int width, int height, void* data);

std::shared_ptr<platform::gpu::Texture> mvlmImageHandle(VLMcontext* ctx, int image);
// True when the frame being recorded would leave every pixel of the bound framebuffer as it
// is: it repeats the last frame flushed into it, nothing has written a texture since, and its
// first draws cover each place it draws on opaquely. The caller may cancel it instead.
bool mvlmFrameRepeats(VLMcontext* ctx);
// The image's texture to read from, at once: reads through the GPU layer come after the drawing
// committed before them. Null when there is none.
std::shared_ptr<const platform::gpu::Texture> mvlmImageTexture(VLMcontext* ctx, int image);
int mvlmCreateImageFromHandle(VLMcontext* ctx, std::shared_ptr<platform::gpu::Texture> texture, int imageFlags);
std::shared_ptr<platform::gpu::CommandQueue> mvlmCommandQueue(VLMcontext* ctx);
std::shared_ptr<platform::gpu::Device> mvlmDevice(VLMcontext* ctx);
int mvlmTarget();

// The first steps of vlmCreateMTL: a new renderer and its record, without a Vellum context.
// The record's renderDelete releases the renderer, also when renderCreate failed.
void mtlvlm__renderParams(std::shared_ptr<platform::gpu::Layer> layer, int flags, VLMrenderParams* params);
