// Files dragged between windows: what a drop target view is told (DragInfo), the entry
// points that route a drag over a window's views, and starting a drag of files out of a
// window. On a display drags are XDND with the "text/uri-list" type: realised windows take
// file drops and route them here; without one tests call the entry points directly.
// Main thread only.
#pragma once

#include "platform/Geometry.h"
#include "platform/Image.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

class View;
class Window;

// A drag operation a view answers: none, or the generic operation (take it).
enum : unsigned
{
  kDragOperationNone = 0,
  kDragOperationGeneric = 4,
};

struct DragInfo
{
  std::vector<std::string> paths;  // local files, absolute
  Point location;  // in the window's base coordinates
  Point screenLocation;
  const View* source = nullptr;  // the dragging view when the drag started in this process
};

// The drag moved over w (it entered when the view under it changed): the view under the
// point is told and answers the operation.
unsigned DragUpdated(Window* w, const DragInfo& info);
// The drag left w.
void DragExited(Window* w);
// The drag was dropped on w: the view under the point takes it or not.
bool DragPerformed(Window* w, const DragInfo& info);

// Starts dragging files out of the window from a point (base coordinates), shown with the
// icon (or the theme's file icon). files() is asked for the paths when a target wants them,
// so files can be written only then. False without a display, for a window never shown,
// or when GTK refuses.
bool StartFileDrag(Window* w, Point from, Image* icon, std::function<std::vector<std::string>()> files);
// Whether a drag started here is still running.
bool IsDragging();

}  // namespace platform
