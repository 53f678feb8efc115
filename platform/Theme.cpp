// Theme drawing of control parts: GtkStyleContext nodes built from CSS node paths (cached,
// one per path) and rendered with gtk_render_*; plain cairo shapes without a display.
#include "platform/Theme.h"

#include "platform/Display.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace platform::theme {

namespace {

// Draws the parts of controls in one of two ways, and hands out colours to go with them. With a
// display, the functions take style contexts from Node, set a state and let gtk_render_* paint on
// the cairo context behind Graphics. Without one, they paint plain shapes in the fixed colours
// below. The contexts are shared through Node's cache and keep the last state set on them, so each
// drawing sets its own state before it renders.
cairo_t* Cr(Graphics& g) { return static_cast<cairo_t*>(g.Native()); }

// A new style context attaches to the default screen, so Node may be called only when this is
// true.
bool UseGtk() { return IsDisplayOpen() && gdk_screen_get_default() != nullptr; }

// A style context for a node path such as "button.default" under a parent context;
// "name.class1.class2" names one node.
GtkStyleContext* Node(GtkStyleContext* parent, const std::string& selector)
{
  // Entries are never released. A parent's address can therefore be part of the key: it is not
  // reused for another context while the process runs.
  static std::map<std::pair<GtkStyleContext*, std::string>, GtkStyleContext*> cache;
  auto key = std::make_pair(parent, selector);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // The path starts as the parent's whole path, so theme rules that depend on ancestors match.
  GtkWidgetPath* path = parent ? gtk_widget_path_copy(gtk_style_context_get_path(parent)) : gtk_widget_path_new();
  // No widget type: the element is matched by the name and classes set below.
  gtk_widget_path_append_type(path, G_TYPE_NONE);
  size_t start = 0;
  bool first = true;
  // For "button.default" the first round takes "button" as the name and moves start to 7; the
  // second adds the class "default" and moves start to 15, past the size of 14, which ends the
  // loop.
  while (start <= selector.size())
  {
    size_t dot = selector.find('.', start);
    if (dot == std::string::npos) dot = selector.size();
    const std::string part = selector.substr(start, dot - start);
    if (first)
      gtk_widget_path_iter_set_object_name(path, -1, part.c_str());
    else if (!part.empty())
      gtk_widget_path_iter_add_class(path, -1, part.c_str());
    first = false;
    start = dot + 1;
  }
  GtkStyleContext* ctx = gtk_style_context_new();
  gtk_style_context_set_path(ctx, path);
  // The path serves rule matching; the parent link lets inherited values such as the text colour
  // come through.
  gtk_style_context_set_parent(ctx, parent);
  gtk_widget_path_unref(path);
  cache[key] = ctx;
  return ctx;
}

// The states are bits and add up: pressed and focused together give ACTIVE | FOCUSED. The ring
// member has no bit here; Ring and DrawSlider look at it themselves.
GtkStateFlags Flags(const State& s)
{
  int f = GTK_STATE_FLAG_NORMAL;
  if (s.pressed) f |= GTK_STATE_FLAG_ACTIVE;
  if (s.checked) f |= GTK_STATE_FLAG_CHECKED;
  if (s.mixed) f |= GTK_STATE_FLAG_INCONSISTENT;
  if (s.disabled) f |= GTK_STATE_FLAG_INSENSITIVE;
  if (s.focused) f |= GTK_STATE_FLAG_FOCUSED;
  return (GtkStateFlags)f;
}

// Leaves the state set on the context, so a gtk_render_* call that follows for a check or radio
// mark draws in the same state. The frame goes over the background.
void Box(GtkStyleContext* ctx, Graphics& g, const Rect& r, GtkStateFlags flags)
{
  gtk_style_context_set_state(ctx, flags);
  gtk_render_background(ctx, Cr(g), r.x, r.y, r.w, r.h);
  gtk_render_frame(ctx, Cr(g), r.x, r.y, r.w, r.h);
}

int MinSize(GtkStyleContext* ctx, const char* prop, int fallback)
{
  int v = 0;
  gtk_style_context_get(ctx, gtk_style_context_get_state(ctx), prop, &v, nullptr);
  // A theme that sets no size yields 0, which counts as not given.
  return v > 0 ? v : fallback;
}

Color Of(const GdkRGBA& c) { return {c.red, c.green, c.blue, c.alpha}; }

// A node's background colour in a state; the fallback where the theme gives none.
Color BackgroundOf(GtkStyleContext* ctx, int flags, const Color& fallback)
{
  // GTK hands back an allocated copy, to be freed here; it stays null when there is no value.
  GdkRGBA* c = nullptr;
  gtk_style_context_get(ctx, (GtkStateFlags)flags, "background-color", &c, nullptr);
  Color out = c ? Of(*c) : fallback;
  if (c) gdk_rgba_free(c);
  return out;
}

// A node's text colour in a state.
Color ForegroundOf(GtkStyleContext* ctx, int flags)
{
  GdkRGBA c;
  gtk_style_context_get_color(ctx, (GtkStateFlags)flags, &c);
  return Of(c);
}

// The headless look: light theme colours.
const Color kFace{0.965, 0.961, 0.957, 1}, kBorder{0.804, 0.780, 0.761, 1}, kAccent{0.208, 0.518, 0.894, 1},
  kText{0.180, 0.204, 0.212, 1}, kDisabledText{0.573, 0.584, 0.584, 1}, kWhite{1, 1, 1, 1};

void PlainBox(Graphics& g, const Rect& r, const Color& fill, const Color& border)
{
  g.SetFillColor(fill);
  g.FillRect(r);
  g.SetStrokeColor(border);
  g.SetLineWidth(1);
  // A stroke is centred on its path. The half-pixel inset makes a line of width 1 fill whole
  // pixels: for x 10 and w 20 it runs from 10.5 to 29.5 and covers 10 to 30, inside the rectangle.
  g.StrokeRect({r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1});
}

// The keyboard focus ring of a control drawn as a box.
void Ring(GtkStyleContext* ctx, Graphics& g, const Rect& r, const State& s)
{
  if (!s.ring) return;
  if (ctx)
  {
    // FOCUSED is added even when s.focused is not set, so that the theme's focus outline applies
    // whenever the ring is wanted.
    gtk_style_context_set_state(ctx, (GtkStateFlags)(Flags(s) | GTK_STATE_FLAG_FOCUSED));
    gtk_render_focus(ctx, Cr(g), r.x, r.y, r.w, r.h);
    return;
  }
  g.SetStrokeColor({kAccent.r, kAccent.g, kAccent.b, 0.6});
  g.SetLineWidth(1);
  // Lies 3 pixels inside the rectangle's edge, clear of the border that PlainBox draws.
  g.StrokeRect({r.x + 3.5, r.y + 3.5, r.w - 7, r.h - 7});
}

}  // namespace

void DrawPushButton(Graphics& g, const Rect& r, const State& s, bool isDefault)
{
  // Null stands for the plain look, both in the choice below and in Ring.
  GtkStyleContext* ctx = UseGtk() ? Node(nullptr, isDefault ? "button.default" : "button") : nullptr;
  if (ctx)
    Box(ctx, g, r, Flags(s));
  else
    PlainBox(g, r, s.pressed ? kBorder : kFace, s.focused || isDefault ? kAccent : kBorder);
  Ring(ctx, g, r, s);
}

void DrawFocusRing(Graphics& g, const Rect& r)
{
  // The push button's ring (its node carries the text colour the ring is drawn in), moved out
  // by the theme's inset so that it lies just inside the rectangle.
  if (GtkStyleContext* ctx = UseGtk() ? Node(nullptr, "button") : nullptr)
  {
    gtk_style_context_set_state(ctx, GTK_STATE_FLAG_FOCUSED);
    gtk_render_focus(ctx, Cr(g), r.x - 2, r.y - 2, r.w + 4, r.h + 4);
    return;
  }
  g.SetStrokeColor({kAccent.r, kAccent.g, kAccent.b, 0.6});
  g.SetLineWidth(1);
  g.StrokeRect({r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1});
}

// The side of the check or radio square. The check node's minimum width serves for both, and 14 is
// the plain size as well as the fallback.
double IndicatorSize()
{
  if (!UseGtk()) return 14;
  return MinSize(Node(Node(nullptr, "checkbutton"), "check"), "min-width", 14);
}

void DrawCheck(Graphics& g, const Rect& r, const State& s)
{
  if (UseGtk())
  {
    GtkStyleContext* ctx = Node(Node(nullptr, "checkbutton"), "check");
    Box(ctx, g, r, Flags(s));
    // Draws the tick or the mixed bar from the state Box has just set; unchecked, the theme shows
    // the empty box.
    gtk_render_check(ctx, Cr(g), r.x, r.y, r.w, r.h);
    return;
  }
  PlainBox(g, r, s.checked || s.mixed ? kAccent : kWhite, s.checked || s.mixed ? kAccent : kBorder);
  if (!s.checked && !s.mixed) return;
  g.SetStrokeColor(kWhite);
  g.SetLineWidth(2);
  g.BeginPath();
  // Tested before checked, so a state with both shows the bar.
  if (s.mixed)
  {
    g.MoveTo(r.x + 3, r.y + r.h / 2);
    g.LineTo(r.x + r.w - 3, r.y + r.h / 2);
  }
  else
  {
    // In a 14 by 14 box at the origin the tick runs from (3, 7) down to (5.88, 10) and up to (11,
    // 3), as y grows downward here.
    g.MoveTo(r.x + 3, r.y + r.h / 2);
    g.LineTo(r.x + r.w * 0.42, r.y + r.h - 4);
    g.LineTo(r.x + r.w - 3, r.y + 3);
  }
  g.DrawPath(Graphics::PathMode::Stroke);
}

void DrawRadio(Graphics& g, const Rect& r, const State& s)
{
  if (UseGtk())
  {
    GtkStyleContext* ctx = Node(Node(nullptr, "radiobutton"), "radio");
    Box(ctx, g, r, Flags(s));
    // As with the check, the mark follows the state that Box left on the context.
    gtk_render_option(ctx, Cr(g), r.x, r.y, r.w, r.h);
    return;
  }
  g.SetFillColor(s.checked ? kAccent : kWhite);
  g.FillEllipseInRect(r);
  g.SetStrokeColor(s.checked ? kAccent : kBorder);
  g.SetLineWidth(1);
  g.StrokeEllipseInRect({r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1});
  if (!s.checked) return;
  g.SetFillColor(kWhite);
  // A dot 6 wide about the centre: in a circle of 14 it covers 4 to 10 both ways.
  g.FillEllipseInRect({r.x + r.w / 2 - 3, r.y + r.h / 2 - 3, 6, 6});
}

void DrawEntry(Graphics& g, const Rect& r, const State& s)
{
  if (UseGtk()) return Box(Node(nullptr, "entry"), g, r, Flags(s));
  // Disabled changes the fill and focus changes the border, so both can show at once.
  PlainBox(g, r, s.disabled ? kFace : kWhite, s.focused ? kAccent : kBorder);
}

void DrawArrowDown(Graphics& g, const Rect& r, const State& s)
{
  const double size = 12;
  // Centres the 12-pixel arrow: in an area 20 wide and 30 high it starts 4 in and 9 down.
  const double x = r.x + (r.w - size) / 2, y = r.y + (r.h - size) / 2;
  if (UseGtk())
  {
    // The chain repeats the nodes of a GTK combo box, so that the theme's rules for its arrow
    // apply.
    GtkStyleContext* button = Node(Node(Node(nullptr, "combobox"), "box"), "button.combo");
    GtkStyleContext* arrow = Node(Node(button, "box"), "arrow");
    gtk_style_context_set_state(arrow, Flags(s));
    // The angle turns an arrow that points up at 0, so G_PI points it down.
    gtk_render_arrow(arrow, Cr(g), G_PI, x, y, size);
    return;
  }
  g.SetFillColor(s.disabled ? kDisabledText : kText);
  g.BeginPath();
  g.MoveTo(x + 2, y + 4);
  g.LineTo(x + size - 2, y + 4);
  g.LineTo(x + size / 2, y + size - 3);
  g.DrawPath(Graphics::PathMode::Fill);
}

void DrawDropDown(Graphics& g, const Rect& r, const State& s)
{
  // Not in a linked box: the theme takes a linked button for one with a neighbour on its
  // right, and cuts its right border and corners.
  GtkStyleContext* ctx = UseGtk() ? Node(Node(Node(nullptr, "combobox"), "box"), "button.combo") : nullptr;
  if (ctx)
    Box(ctx, g, r, Flags(s));
  else
    PlainBox(g, r, s.pressed ? kBorder : kFace, s.focused ? kAccent : kBorder);
  Ring(ctx, g, r, s);
  // The arrow's area is 20 wide and ends 2 before the right edge: in a button 100 wide it covers
  // 78 to 98. It is drawn last, on top of the box and ring.
  DrawArrowDown(g, {r.x + r.w - 22, r.y, 20, r.h}, s);
}

void DrawGroupFrame(Graphics& g, const Rect& r, double gapStart, double gapEnd)
{
  if (UseGtk())
    Box(Node(Node(nullptr, "frame"), "border"), g, r, GTK_STATE_FLAG_NORMAL);
  else
  {
    g.SetStrokeColor(kBorder);
    g.SetLineWidth(1);
    g.StrokeRect({r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1});
  }
  // The gap makes room for a title in the top border. Its ends are in the drawing's coordinates,
  // not relative to r; equal or reversed ends leave the border whole.
  if (gapEnd > gapStart)
  {
    g.SetFillColor(WindowBackground());
    // Covers from 1 above the frame's top to 2 below it, which takes in the plain border's
    // one-pixel line.
    g.FillRect({gapStart, r.y - 1, gapEnd - gapStart, 3});
  }
}

void DrawSeparator(Graphics& g, const Rect& r, bool vertical)
{
  // Rounding down keeps the line on whole pixels: x 10 and width 5 give the middle 12.5, so the
  // line fills pixel 12.
  const Rect line =
    vertical ? Rect{std::floor(r.x + r.w / 2), r.y, 1, r.h} : Rect{r.x, std::floor(r.y + r.h / 2), r.w, 1};
  if (UseGtk()) return Box(Node(nullptr, vertical ? "separator.vertical" : "separator.horizontal"), g, line, {});
  g.SetFillColor(kBorder);
  g.FillRect(line);
}

void DrawSlider(Graphics& g, const Rect& r, double fraction, const State& s)
{
  fraction = std::clamp(fraction, 0.0, 1.0);
  const double knob = std::min(20.0, r.h), troughH = 4;
  // The knob's left edge travels this far, so the knob stays inside r at both ends; when r is
  // narrower than the knob, it does not travel.
  const double usable = std::max(0.0, r.w - knob);
  const Rect trough{r.x + knob / 2, r.y + (r.h - troughH) / 2, usable, troughH};
  const Rect fill{trough.x, trough.y, usable * fraction, troughH};
  // With r 200 wide and 24 high and a fraction of 0.5, the knob is 20 and the travel 180: the
  // handle covers 90 to 110, and its centre at 100 is where the fill ends.
  const Rect handle{r.x + usable * fraction, r.y + (r.h - knob) / 2, knob, knob};
  if (UseGtk())
  {
    GtkStyleContext* scale = Node(nullptr, "scale.horizontal");
    GtkStyleContext* troughCtx = Node(Node(scale, "contents"), "trough");
    Box(troughCtx, g, trough, Flags(s));
    // Skipped at zero width, where a theme's border could still leave a mark.
    if (fill.w > 0) Box(Node(troughCtx, "highlight.top"), g, fill, Flags(s));
    Box(Node(troughCtx, "slider"), g, handle, Flags(s));
    // The ring goes round the whole control, not just the knob.
    if (s.ring) DrawFocusRing(g, r);
    return;
  }
  g.SetFillColor(kBorder);
  g.FillRect(trough);
  g.SetFillColor(s.disabled ? kDisabledText : kAccent);
  g.FillRect(fill);
  g.SetFillColor(kWhite);
  g.FillEllipseInRect(handle);
  g.SetStrokeColor(kBorder);
  g.SetLineWidth(1);
  g.StrokeEllipseInRect({handle.x + 0.5, handle.y + 0.5, handle.w - 1, handle.h - 1});
  if (s.ring) DrawFocusRing(g, r);
}

void DrawTab(Graphics& g, const Rect& r, bool active)
{
  if (UseGtk())
  {
    GtkStyleContext* tabs = Node(Node(Node(nullptr, "notebook.frame"), "header.top"), "tabs");
    // The theme knows the active tab by the CHECKED state.
    return Box(Node(tabs, "tab"), g, r, active ? GTK_STATE_FLAG_CHECKED : GTK_STATE_FLAG_NORMAL);
  }
  g.SetFillColor(active ? kWhite : kFace);
  g.FillRect(r);
  if (!active) return;
  g.SetFillColor(kAccent);
  // The active tab's accent bar lies along its bottom edge, 3 high.
  g.FillRect({r.x, r.y + r.h - 3, r.w, 3});
}

void DrawTabPanel(Graphics& g, const Rect& r)
{
  if (UseGtk()) return Box(Node(nullptr, "notebook.frame"), g, r, GTK_STATE_FLAG_NORMAL);
  PlainBox(g, r, kWhite, kBorder);
}

void DrawProgress(Graphics& g, const Rect& r, double fraction)
{
  // A fraction outside 0 to 1 is pulled to the nearer end, so the bar cannot leave its trough.
  fraction = std::clamp(fraction, 0.0, 1.0);
  const double h = std::min(6.0, r.h);
  const Rect trough{r.x, r.y + (r.h - h) / 2, r.w, h};
  const Rect bar{trough.x, trough.y, trough.w * fraction, h};
  if (UseGtk())
  {
    GtkStyleContext* troughCtx = Node(Node(nullptr, "progressbar.horizontal"), "trough");
    Box(troughCtx, g, trough, GTK_STATE_FLAG_NORMAL);
    // As in the slider, an empty bar is not drawn at all, so that no border of it shows.
    if (bar.w > 0) Box(Node(troughCtx, "progress"), g, bar, GTK_STATE_FLAG_NORMAL);
    return;
  }
  g.SetFillColor(kBorder);
  g.FillRect(trough);
  g.SetFillColor(kAccent);
  g.FillRect(bar);
}

void DrawColumnHeader(Graphics& g, const Rect& r, const State& s)
{
  // The header's button sits below the tree view's nodes, since themes style it differently from a
  // push button.
  if (UseGtk()) return Box(Node(Node(Node(nullptr, "treeview.view"), "header"), "button"), g, r, Flags(s));
  g.SetFillColor(s.pressed ? kBorder : kWhite);
  g.FillRect(r);
  g.SetFillColor(kBorder);
  // The bottom line spans the column; the divider at the right edge stops 4 short of the top and
  // bottom.
  g.FillRect({r.x, r.y + r.h - 1, r.w, 1});
  g.FillRect({r.x + r.w - 1, r.y + 4, 1, r.h - 8});
}

void DrawExpander(Graphics& g, const Rect& r, bool expanded)
{
  if (UseGtk())
  {
    GtkStyleContext* ctx = Node(Node(nullptr, "treeview.view"), "expander");
    // The theme turns the expander by the CHECKED state: set is open, clear is closed.
    gtk_style_context_set_state(ctx, expanded ? GTK_STATE_FLAG_CHECKED : GTK_STATE_FLAG_NORMAL);
    gtk_render_expander(ctx, Cr(g), r.x, r.y, r.w, r.h);
    return;
  }
  // In a 16 by 16 area a is 4: the open triangle has its base from (4, 6) to (12, 6) and its tip
  // at (8, 12), and the closed one points right with its tip at (12, 8).
  const double cx = r.x + r.w / 2, cy = r.y + r.h / 2, a = std::min(r.w, r.h) / 4;
  g.SetFillColor(kText);
  g.BeginPath();
  if (expanded)
  {
    g.MoveTo(cx - a, cy - a / 2);
    g.LineTo(cx + a, cy - a / 2);
    g.LineTo(cx, cy + a);
  }
  else
  {
    g.MoveTo(cx - a / 2, cy - a);
    g.LineTo(cx + a, cy);
    g.LineTo(cx - a / 2, cy + a);
  }
  g.DrawPath(Graphics::PathMode::Fill);
}

void DrawSortArrow(Graphics& g, const Rect& r, bool up)
{
  // At most 10, and less where the area is smaller, so the arrow stays inside it.
  const double size = std::min({r.w, r.h, 10.0});
  const double x = r.x + (r.w - size) / 2, y = r.y + (r.h - size) / 2;
  if (UseGtk())
  {
    GtkStyleContext* ctx = Node(Node(Node(Node(nullptr, "treeview.view"), "header"), "button"), "arrow");
    gtk_style_context_set_state(ctx, GTK_STATE_FLAG_NORMAL);
    gtk_render_arrow(ctx, Cr(g), up ? 0 : G_PI, x, y, size);
    return;
  }
  g.SetFillColor(kText);
  g.BeginPath();
  // The base and the tip swap heights with the direction: at size 10, up puts the base at 7.5 and
  // the tip at 2.5, and down the reverse.
  g.MoveTo(x, up ? y + size * 0.75 : y + size * 0.25);
  g.LineTo(x + size, up ? y + size * 0.75 : y + size * 0.25);
  g.LineTo(x + size / 2, up ? y + size * 0.25 : y + size * 0.75);
  g.DrawPath(Graphics::PathMode::Fill);
}

void DrawScrollbar(Graphics& g, const Rect& trough, const Rect& slider, bool vertical)
{
  if (UseGtk())
  {
    GtkStyleContext* bar = Node(nullptr, vertical ? "scrollbar.vertical" : "scrollbar.horizontal");
    // The trough's context is the slider's parent, so both take their look from the bar's
    // direction.
    GtkStyleContext* troughCtx = Node(Node(bar, "contents"), "trough");
    Box(troughCtx, g, trough, GTK_STATE_FLAG_NORMAL);
    Box(Node(troughCtx, "slider"), g, slider, GTK_STATE_FLAG_NORMAL);
    return;
  }
  g.SetFillColor(kFace);
  g.FillRect(trough);
  g.SetFillColor(kBorder);
  // The plain slider is narrowed by 3 on each side across the bar and by 2 at each end along it,
  // whichever way the bar runs.
  g.FillRect(vertical ? Rect{slider.x + 3, slider.y + 2, slider.w - 6, slider.h - 4}
                      : Rect{slider.x + 2, slider.y + 3, slider.w - 4, slider.h - 6});
}

Color ViewBackground()
{
  if (!UseGtk()) return kWhite;
  // A theme may leave the view's background unset; white then matches the plain look.
  return BackgroundOf(Node(nullptr, "treeview.view"), GTK_STATE_FLAG_NORMAL, kWhite);
}

Color ViewSelection(bool focused)
{
  if (!UseGtk()) return focused ? kAccent : kBorder;
  // A view without the focus uses the BACKDROP look, which themes give to inactive windows.
  // ViewSelectedText uses the same flags, so text and background come from the same state.
  const int flags = GTK_STATE_FLAG_SELECTED | (focused ? GTK_STATE_FLAG_FOCUSED : GTK_STATE_FLAG_BACKDROP);
  return BackgroundOf(Node(nullptr, "treeview.view"), flags, kAccent);
}

Color ViewSelectedText(bool focused)
{
  // White reads on the accent colour; the unfocused selection is light, so its text stays dark.
  if (!UseGtk()) return focused ? kWhite : kText;
  const int flags = GTK_STATE_FLAG_SELECTED | (focused ? GTK_STATE_FLAG_FOCUSED : GTK_STATE_FLAG_BACKDROP);
  return ForegroundOf(Node(nullptr, "treeview.view"), flags);
}

// A fixed colour, with or without a display; the theme is not asked.
Color GridColor() { return kBorder; }

Color WindowBackground()
{
  if (!UseGtk()) return kFace;
  // DrawGroupFrame also fills its gap with this colour, so the gap blends in only where the frame
  // lies on the window's own background.
  return BackgroundOf(Node(nullptr, "window.background"), GTK_STATE_FLAG_NORMAL, kFace);
}

Color TextColor(const State& s)
{
  if (!UseGtk()) return s.disabled ? kDisabledText : kText;
  // The label sits under the window node so that it inherits the window's text colour where the
  // theme gives labels none of their own.
  return ForegroundOf(Node(Node(nullptr, "window.background"), "label"),
                      s.disabled ? GTK_STATE_FLAG_INSENSITIVE : GTK_STATE_FLAG_NORMAL);
}

// The fixed accent colour in both looks, unlike ViewSelection, which asks the theme.
Color SelectionBackground() { return kAccent; }

}  // namespace platform::theme
