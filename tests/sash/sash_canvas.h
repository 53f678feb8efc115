// A white memory context of the window layer with pixel access, shared by the drawing tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KIT/sash/sash-gdi.h"

namespace sashtest {

struct WhiteCanvas
{
  HDC dc;
  int w, h;
  WhiteCanvas(int w_, int h_) : dc(SASH_CreateMemContext(nullptr, w_, h_)), w(w_), h(h_)
  {
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    RECT all = {0, 0, w, h};
    SASH_FillRect(dc, &all, white);
    DeleteObject(white);
  }
  ~WhiteCanvas() { SASH_DeleteGfxContext(dc); }
  WhiteCanvas(const WhiteCanvas&) = delete;
  WhiteCanvas& operator=(const WhiteCanvas&) = delete;
  // The pixel's colour as 0xRRGGBB.
  uint32_t At(int x, int y) const
  {
    return static_cast<const uint32_t*>(SASH_GetCtxFrameBuffer(dc))[(size_t)y * w + x] & 0xFFFFFF;
  }
};

}  // namespace sashtest
