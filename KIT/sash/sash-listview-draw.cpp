// Drawing of the list view with the theme's look: the rows' background, the selection
// (the theme's highlight, or the owner's selection colours), grid lines, the cells (text
// cells vertically centred, status cells with their image-list image, owner-drawn
// list-box rows through WM_DRAWITEM), the column header with sort arrows, and the
// scroll bars. Only the rows inside the dirty area are drawn, so an owner-data list asks
// its owner for the cells on screen and no others.
#include "KIT/sash/sash-listview.h"

#include "KIT/sash/sash-ctrl-draw.h"
#include "KIT/sash/sash-shell.h"
#include "KIT/sash/sash-treeview.h"
#include "platform/Image.h"
#include "platform/Theme.h"

#include <algorithm>
#include <cmath>

using platform::Color;
using platform::Graphics;
using platform::Rect;
namespace theme = platform::theme;

namespace {

// The result is an all-zero rectangle when the two do not overlap or only share an edge, so
// callers need test just the width.
Rect Intersect(const Rect& a, const Rect& b)
{
  const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const double x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return x1 > x0 && y1 > y0 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

}  // namespace

Color SASH_ColorFromRGB(int c)
{
  return {((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, 1};
}

int SASH_RGBFromColor(const Color& c)
{
  // Rounding instead of truncating makes a colour from SASH_ColorFromRGB come back unchanged; 0.5
  // gives lround(127.5) = 128. Alpha is dropped.
  auto byte = [](double v) { return std::clamp((int)std::lround(v * 255), 0, 255); };
  return (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// ---------------------------------------------------------------------------------------
// The whole control

void Sash_vQuavermill_listview::Draw(Graphics& g, const Rect& dirty)
{
  const Rect v = VisibleRect();
  g.SaveState();
  g.SetFillColor(m_bgColor ? SASH_ColorFromRGB(*m_bgColor) : theme::ViewBackground());
  g.FillRect(Bounds());
  // The rows, in the list's own coordinates, clipped to the visible part.
  g.SaveState();
  // The clip is set before the translation, while coordinates are still the control's own; it
  // keeps rows scrolled part way up from painting over the header.
  g.ClipToRect({0, HeaderHeight(), v.w, v.h});
  g.Translate(-m_scroll.x, HeaderHeight() - m_scroll.y);
  // The inverse of the translation above: with a header of 20 and a scroll of 100, a dirty y of 50
  // is list y 50 - 20 + 100 = 130.
  const Rect clip = Intersect({dirty.x + m_scroll.x, dirty.y - HeaderHeight() + m_scroll.y, dirty.w, dirty.h}, v);
  if (clip.w > 0) DrawRows(g, clip);
  g.RestoreState();
  if (m_header) DrawHeader(g);
  DrawScrollers(g);
  theme::DrawGroupFrame(g, Bounds(), 0, 0);
  g.RestoreState();
}

// ---------------------------------------------------------------------------------------
// Rows and selection

void Sash_vQuavermill_listview::DrawRows(Graphics& g, const Rect& clip)
{
  const int n = RowCount();
  if (n == 0) return;
  const int first = std::max(0, (int)std::floor(clip.y / kRowHeight));
  // The end is exclusive. With rows 20 high, a clip from 45 to 95 gives first 2 and last
  // ceil(4.75) - 1 = 4, and a clip ending exactly at 100 also stops at row 4.
  const int last = std::min(n - 1, (int)std::ceil((clip.y + clip.h) / kRowHeight) - 1);
  const bool focused = GetFocus() == SASH_HandleOf(this);
  // m_selColors is laid out as background and text with the focus, then background and text
  // without it. The backgrounds are read here at 0 and 2, the texts in SASH_ListCellColor at 1 and
  // 3. A list too short for the entry falls back to the theme.
  const size_t entry = focused ? 0 : 2;
  const bool ownColor = m_hasSelColors && m_selColors.size() > entry;
  for (int row = first; row <= last; row++)
  {
    if (!IsSelected(row)) continue;
    const Rect fill = Intersect(RowRect(row), clip);
    if (fill.w <= 0) continue;
    g.SetFillColor(ownColor ? SASH_ColorFromRGB(m_selColors[entry]) : theme::ViewSelection(focused));
    g.FillRect(fill);
  }
  // Cells are a second pass, so that no selection fill can cover text already drawn.
  for (int row = first; row <= last; row++)
    for (int d = 0; d < (int)m_displayOrder.size(); d++)
    {
      const Rect f = CellFrame(d, row);
      // Columns outside the clip are skipped before DrawCell, which would otherwise ask the owner
      // for their values.
      if (f.w <= 0 || f.x >= clip.x + clip.w || f.x + f.w <= clip.x) continue;
      DrawCell(g, row, d, f, IsSelected(row));
    }
  if (!m_gridLines) return;
  g.SetFillColor(m_gridColor ? SASH_ColorFromRGB(*m_gridColor) : theme::GridColor());
  for (int row = first; row <= last; row++) g.FillRect({clip.x, (row + 1) * kRowHeight - 1, clip.w, 1});
  for (int d = 0; d < (int)m_displayOrder.size(); d++)
  {
    const Rect f = CellFrame(d, 0);
    if (f.w > 0) g.FillRect({f.x + f.w - 1, clip.y, 1, clip.h});
  }
}

// ---------------------------------------------------------------------------------------
// Cells

void Sash_vQuavermill_listview::DrawCell(Graphics& g, int row, int display, const Rect& frame, bool selected)
{
  const int logical = getColumnIdx(display);
  const SASH_ListView_Column* col = Column(logical);
  if (col && col->ownerDrawn && m_lbMode) return DrawOwnerRow(g, row, frame);
  const CellValue value = ValueOf(row, display);
  Rect text = frame;
  if (col && col->statusCell && !m_lbMode)
  {
    HGDIOBJ icon = value.image > 0 ? ImageList_GetImage(m_status_imagelist, value.image - 1) : nullptr;
    platform::Image* image = icon ? GetNSImageFromHICON(icon) : nullptr;
    if (image)
    {
      // The image goes into a square no taller than the row: 16 high in a row of 20 gives s 16 and
      // an offset of 2 on the left and top. In a column narrower than s it starts at the left edge
      // and its width is limited to the column's.
      const double s = std::min(image->GetSize().h, frame.h);
      const double o = (frame.h - s) / 2;
      const double x = frame.w < s ? frame.x : frame.x + o;
      g.DrawImage(*image, {x, frame.y + o, std::min(frame.w, s), s}, Graphics::Composite::SourceOver, true);
    }
    if (image || col->alwaysIndent)
    {
      // The indent follows the row height, not the image's size, so texts line up down the column;
      // alwaysIndent keeps that for rows without an image.
      text.x += frame.h + 2;
      text.w -= frame.h + 2;
    }
  }
  const bool focused = GetFocus() == SASH_HandleOf(this);
  int color = SASH_ListCellColor(this, row, logical, selected);
  // The theme's selected-text colour belongs with the theme's selection background. The size test
  // mirrors the one in DrawRows, so a background from the owner does not get the theme's text
  // colour on top.
  if (color < 0 && selected && !(m_hasSelColors && m_selColors.size() > (focused ? 0u : 2u)))
    color = SASH_RGBFromColor(theme::ViewSelectedText(focused));
  if (text.w <= 0) return;
  SashDrawLabel(g, value.text, text, m_fontSize, col ? col->align : 0, theme::State{}, color, 4);
}

// A list-box row drawn by the owner, through WM_DRAWITEM to the parent window.
void Sash_vQuavermill_listview::DrawOwnerRow(Graphics& g, int row, const Rect& frame)
{
  HWND parent = GetParent(SASH_HandleOf(this));
  HDC dc = SASH_CreateGfxContext(&g);
  if (!dc) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = (UINT)Tag();
  dis.itemID = (UINT)row;
  dis.hwndItem = SASH_HandleOf(this);
  dis.hDC = dc;
  // Each edge is rounded by itself, so neighbouring rows share a border: y 10.4 with height 20.2
  // ends at 31, and the next row, from 30.6, starts at 31.
  dis.rcItem = {(int)std::floor(frame.x + 0.5), (int)std::floor(frame.y + 0.5),
                (int)std::floor(frame.x + frame.w + 0.5), (int)std::floor(frame.y + frame.h + 0.5)};
  if (const SASH_ListView_Row* r = Row(row)) dis.itemData = (ULONG_PTR)r->m_lparam;
  SendMessage(parent, WM_DRAWITEM, (WPARAM)Tag(), (LPARAM)&dis);
  SASH_DeleteGfxContext(dc);
}

// ---------------------------------------------------------------------------------------
// Header and scroll bars

void Sash_vQuavermill_listview::DrawHeader(Graphics& g)
{
  const Rect hr = HeaderRect();
  g.SaveState();
  g.ClipToRect(hr);
  theme::DrawColumnHeader(g, {hr.x - 1, hr.y, hr.w + 2, hr.h}, theme::State{});
  for (int d = 0; d < (int)m_displayOrder.size(); d++)
  {
    const SASH_ListView_Column* c = Column(m_displayOrder[(size_t)d]);
    const Rect f = CellFrame(d, 0);
    if (f.w <= 0) continue;
    const Rect r{f.x - m_scroll.x, hr.y, f.w, hr.h};
    theme::DrawColumnHeader(g, r, theme::State{});
    Rect label = r;
    if (c->sortIndicator)
    {
      label.w -= 16;
      theme::DrawSortArrow(g, {r.x + r.w - 18, r.y, 14, r.h}, c->sortIndicator == HDF_SORTUP);
    }
    SashDrawLabel(g, c->title, label, m_fontSize, c->align, theme::State{}, -1, 6);
  }
  g.RestoreState();
}

void Sash_vQuavermill_listview::DrawScrollers(Graphics& g)
{
  const Rect v = VisibleRect();
  const double docH = RowCount() * kRowHeight, docW = DocumentWidth();
  if (docH > v.h && v.h > 0)
  {
    const Rect trough{v.w, HeaderHeight(), kScrollerWidth, v.h};
    // With 200 visible of 1000, the thumb is 200 * 200 / 1000 = 40; at scroll 400 of a possible
    // 800 it sits at (200 - 40) * 0.5 = 80. The minimum of 24 keeps it visible in long lists, and
    // pos uses the final len, so the thumb still stops at the trough's end.
    const double len = std::max(24.0, trough.h * v.h / docH);
    const double pos = (trough.h - len) * (m_scroll.y / std::max(1.0, docH - v.h));
    theme::DrawScrollbar(g, trough, {trough.x, trough.y + pos, kScrollerWidth, len}, true);
  }
  if (!m_lbMode && docW > v.w && v.w > 0)
  {
    const Rect trough{0, HeaderHeight() + v.h, v.w, kScrollerWidth};
    const double len = std::max(24.0, trough.w * v.w / docW);
    const double pos = (trough.w - len) * (m_scroll.x / std::max(1.0, docW - v.w));
    theme::DrawScrollbar(g, trough, {trough.x + pos, trough.y, len, kScrollerWidth}, false);
  }
}

// ---------------------------------------------------------------------------------------
// Selection colours (list and tree views)

void ListView_SetSelColors(HWND h, int* colors, int count)
{
  std::vector<int> list;
  // Masking keeps every entry non-negative, which matters because DrawCell reads a negative colour
  // as none given. A null array gives count black entries.
  for (int i = 0; i < count; i++) list.push_back(colors ? colors[i] & 0xFFFFFF : 0);
  if (Sash_vQuavermill_listview* lv = SASH_ListViewOf(h))
  {
    lv->m_selColors = std::move(list);
    lv->m_hasSelColors = true;
    lv->Invalidate();
  }
  else
    SASH_TreeViewSetSelColors(h, std::move(list));
}
