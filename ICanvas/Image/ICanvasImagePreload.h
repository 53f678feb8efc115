// Image files decoded ahead of their use, on a worker thread of their own. The application
// names the editor's bitmaps at its start, so that they decode while the display opens and
// the audio connects; DecodeImageFile takes each one from here when the layout loads it,
// and the end of the layout joins the worker and drops what nobody took.
//
// PreloadImageFiles and EndImagePreload: the main thread. TakePreloadedImage: any thread
// (DecodeImageFile's callers).
#pragma once

#include <string>
#include <vector>

#include "ICanvas/Image/ICanvasImage.h"

namespace ideck::icanvas {

// Starts decoding the files, in their order. Nothing happens while an earlier preload still
// runs or holds images, or for an empty list.
void PreloadImageFiles(const std::vector<std::string>& paths);

// When path (the same file by its real path) was preloaded and not yet taken: waits for its
// decode and moves it into out; decoded says whether it decoded (as DecodeImageFile would
// answer). False for any other file: the caller decodes it itself.
bool TakePreloadedImage(const char* path, DecodedImage& out, bool& decoded);

// Stops the worker after the file it decodes, joins it and drops the images not taken.
// Safe to call when nothing was preloaded, and again.
void EndImagePreload();

namespace testing {
// Waits until the running preload's worker has been through its list (at once without one).
void WaitForImagePreload();
}  // namespace testing

}  // namespace ideck::icanvas
