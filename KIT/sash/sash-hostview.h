// Hosting views for editors of other plug-in formats. Linux has neither the platform
// plug-in format whose views these entry points embed nor the foreign window kind they
// wrap, so the embedding entry point finds no view (NULL, the parent left as it was) and
// the hosting view is an ordinary hidden 300 x 200 child view whose hosted window is
// always NULL. Nothing in the application calls these.
//
// Main thread only.
#pragma once

#include "KIT/sash/sash-wnd.h"

// The view information of a foreign editor: where its bundle is and the names of the
// classes that make its view.
struct SASH_AudioUnitCocoaViewInfo
{
  const char* bundleLocation;
  const char* const* viewClassNames;
  int viewClassCount;
};

// Always NULL here: there is no such view to embed. The parent and rect are not touched.
void* SASH_GetAudioUnitCocoaView(HWND parent, void* unit, const SASH_AudioUnitCocoaViewInfo* info, RECT* rect);
// A hidden 300 x 200 child view of parent (WM_CREATE through the default window
// procedure); *windowRef (when given) is set to NULL. The rectangle and the compositing
// flag are not used.
HWND SASH_CreateCarbonWindowView(HWND parent, void** windowRef, const RECT* rect, bool compositing);
// The hosted window of a hosting view: always NULL.
void* SASH_GetWindowFromCarbonWindowView(HWND view);
// Whether the view is a live hosting view made by SASH_CreateCarbonWindowView.
bool SASH_IsCarbonHostingView(HWND view);
