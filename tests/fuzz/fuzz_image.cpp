// Images from untrusted bytes through the graphics context's loader: a load either gives a
// bitmap of a size within the decoder's limit, which draws, or the empty bitmap; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ICanvas/ICanvasStaticStorage.h"
#include "tests/common/recording_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace ideck::icanvas;
  static qmtest::NullPlug plug;
  static qmtest::RecordingCanvas g(plug);
  // Both scales: the second makes the loader scale what it decoded.
  for (int scale : {1, 2})
  {
    const IBitmap b = g.LoadBitmap("fuzz.png", data, (int)size, 3, false, scale);
    if (b.IsValid())
    {
      if (b.W() <= 0 || b.H() <= 0 || b.W() > kMaxImageSide || b.H() > kMaxImageSide) abort();
      g.DrawBitmap(b, IRECT(0, 0, 10, 10), 2);
    }
  }
  BitmapCache().Clear();
  g.log.clear();
  return 0;
}
