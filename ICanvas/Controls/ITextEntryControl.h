// ITextEntryControl: a one-line text editor that the graphics context draws itself over a
// prompted rectangle, in place of the platform's text field, once the context has one
// (ICanvas::AttachTextEntryControl). Cursor, selection, insertion, deletion, undo and redo are
// stb_textedit's; this control keeps the UTF-16 text and the width of each character, maps
// keys to stb_textedit's codes, keeps numeric parameters to their characters, draws the text,
// selection and blinking caret, and commits (Return, a click outside) or dismisses (Escape)
// the edit through the graphics context. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ICanvas/IControl.h"

namespace ideck::icanvas {

class ITextEntryControl : public IControl
{
public:
  ITextEntryControl();
  ~ITextEntryControl() override;

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  bool OnKeyDown(float x, float y, const IKeyPress& key) override;
  // The edit menu's choice (Cut, Copy, Paste), from a drawn or a platform menu alike.
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
  void Draw(ICanvas& g) override;
  void OnEndAnimation() override;

  // Opens the editor over bounds with str selected. The parameter and length are not used.
  void CreateTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length, const char* str);
  // Ends the edit and hands the text to the graphics context.
  void CommitEdit();
  // Ends the edit without handing anything over.
  void DismissEdit();
  bool IsEditing() const { return mEditing; }

  // Replaces the text (empties the width cache).
  void SetStr(const char* str);
  std::string GetStr() const;
  void SelectAll();
  void CopySelection();
  void Cut();
  void Paste();
  // Selection [start, end) with start <= end, and the cursor, in UTF-16 units.
  int SelectionStart() const;
  int SelectionEnd() const;
  int Cursor() const;
  bool CaretVisible() const { return mDrawCursor; }
  // The x of the text's left end, as laid out in the drawing rectangle.
  float TextLeft();

  // The binding to stb_textedit (called by its functions only).
  struct Binding;

private:
  struct Row
  {
    float x0, x1, ymin, ymax;
  };
  Row Layout();
  void OnTextChange();
  void FillCharWidthCache();
  float MeasureCharWidth(char16_t c, char16_t prev);
  float WidthBefore(int index);
  void Close();
  // Runs edit on the state and redraws when the text or state changed; answers whether so.
  template <typename Edit>
  bool EditAndRedraw(Edit&& edit);
  uint32_t KeyCode(const IKeyPress& key, char32_t c) const;
  void StartBlink();

  struct State;
  std::unique_ptr<State> mState;
  std::u16string mChars;  // the text being edited
  std::vector<float> mCharWidths;
  IPopupMenu mEditMenu{"", {"Cut", "Copy", "Paste"}, nullptr};
  bool mDrawCursor = false;
  bool mEditing = false;
};

}  // namespace ideck::icanvas
