// The desktop toolkit's own list (a tree view over a list store), for the benchmark that
// compares the window layer's list view with it: fill it with rows of text and draw one
// screen of it into pixels. Needs an open display (OpenDisplay); Ok() says whether it was
// made.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform::reference {

class ToolkitList
{
public:
  ToolkitList(int width, int height, int columns);
  ~ToolkitList();
  ToolkitList(const ToolkitList&) = delete;
  ToolkitList& operator=(const ToolkitList&) = delete;

  bool Ok() const { return mImpl != nullptr; }
  // Empties the list, then appends one row per `columns` texts (row-major).
  void Fill(const std::vector<std::string>& texts);
  int RowCount() const;
  // Draws the visible part (the top of the list) into 32-bit pixels of width x height.
  void DrawScreen(void* pixels, int stride);

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

}  // namespace platform::reference
