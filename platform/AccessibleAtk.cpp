// The desktop's accessibility toolkit (ATK) sees a realised window's view tree. The area
// that shows the window is a drawing area of our own type whose accessible has the content
// view as its child (or the content view's children when it is left out); every view and
// supplied element below is an ATK object of ours that answers from the view's
// accessibility answers (Accessible.h): children, the object at a point, name, role, state
// (focused from the key window's first responder) and extents. Screen readers reach them
// over AT-SPI through GTK's bridge; nothing here runs until one asks.
//
// The ATK objects are kept per view or element, for as long as the process runs, so a
// screen reader sees the same object each time; one whose view has gone answers as defunct.
#include "KIT/KIT_Utf8.h"
#include "platform/Screen.h"
#include "platform/Testing.h"
#include "platform/View.h"
#include "platform/WindowNative.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <string>
#include <unordered_map>

namespace platform {
namespace {

// --- coordinates ------------------------------------------------------------------------------

double PrimaryScreenHeight()
{
  auto s = Screens();
  return s.empty() ? 0 : s[0].frame.h;
}

// A screen rectangle (y upward) as ATK gives it: top left origin, y downward, relative to the
// screen or to the top-level window.
void ToAtkRect(const Rect& r, const Window* w, AtkCoordType type, gint* x, gint* y, gint* width, gint* height)
{
  const double top = PrimaryScreenHeight() - (r.y + r.h);
  double ox = 0, oy = 0;
  if (type == ATK_XY_WINDOW && w)
  {
    ox = w->Frame().x;
    oy = PrimaryScreenHeight() - (w->Frame().y + w->Frame().h);
  }
  *x = (gint)(r.x - ox);
  *y = (gint)(top - oy);
  *width = (gint)r.w;
  *height = (gint)r.h;
}

Point FromAtkPoint(gint x, gint y, const Window* w, AtkCoordType type)
{
  double px = x, py = y;
  if (type == ATK_XY_WINDOW && w)
  {
    px += w->Frame().x;
    py += PrimaryScreenHeight() - (w->Frame().y + w->Frame().h);
  }
  return {px, PrimaryScreenHeight() - py};
}

Rect ScreenRectOf(const View* v)
{
  Window* w = v->GetWindow();
  if (!w) return {};
  const Rect base = v->ConvertRectToView(v->Bounds(), nullptr);
  const Point origin = w->ConvertBaseToScreen({base.x, base.y});
  return {origin.x, origin.y, base.w, base.h};
}

// The object that has the keyboard focus in a key window, and the view that answered.
AccessibleObject FocusedIn(Window* w, View** responder = nullptr)
{
  if (!w || !w->IsKey()) return {};
  View* r = w->FirstResponder() ? w->FirstResponder() : w->ContentView();
  if (responder) *responder = r;
  return r ? r->AccessibilityFocusedElement() : AccessibleObject{};
}

AtkRole AtkRoleOf(AccessibleRole role)
{
  switch (role)
  {
    case AccessibleRole::Button: return ATK_ROLE_PUSH_BUTTON;
    case AccessibleRole::CheckBox: return ATK_ROLE_CHECK_BOX;
    case AccessibleRole::RadioButton: return ATK_ROLE_RADIO_BUTTON;
    case AccessibleRole::Label: return ATK_ROLE_LABEL;
    case AccessibleRole::TextField: return ATK_ROLE_TEXT;
    case AccessibleRole::ComboBox: return ATK_ROLE_COMBO_BOX;
    case AccessibleRole::Slider: return ATK_ROLE_SLIDER;
    case AccessibleRole::ProgressBar: return ATK_ROLE_PROGRESS_BAR;
    case AccessibleRole::TabList: return ATK_ROLE_PAGE_TAB_LIST;
    case AccessibleRole::List: return ATK_ROLE_LIST;
    case AccessibleRole::Tree: return ATK_ROLE_TREE;
    case AccessibleRole::Group: break;
  }
  return ATK_ROLE_PANEL;
}

// --- the ATK object of a view or an element ---------------------------------------------------

struct QmAccessible
{
  AtkObject parent;
  View* view;  // the view, or the view that supplied the element (checked with View::IsLive)
  AccessibleElement* element;
  gchar* name;
};
struct QmAccessibleClass
{
  AtkObjectClass parentClass;
};

GType qm_accessible_get_type();
void qm_accessible_component_init(AtkComponentIface* iface);
G_DEFINE_TYPE_WITH_CODE(QmAccessible, qm_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, qm_accessible_component_init))

QmAccessible* Qm(gpointer p) { return reinterpret_cast<QmAccessible*>(p); }

bool Alive(const QmAccessible* a) { return a->view && View::IsLive(a->view); }

AccessibleObject TargetOf(const QmAccessible* a)
{
  return a->element ? AccessibleObject{nullptr, a->element} : AccessibleObject{a->view, nullptr};
}

std::unordered_map<const void*, AtkObject*>& AccessibleCache()
{
  static auto* cache = new std::unordered_map<const void*, AtkObject*>();
  return *cache;
}

// The ATK object of a view, or of an element that view supplied; borrowed (the cache holds it).
AtkObject* AtkObjectFor(const AccessibleObject& o, View* supplier)
{
  const void* key = o.view ? static_cast<const void*>(o.view) : static_cast<const void*>(o.element);
  if (!key) return nullptr;
  auto& cache = AccessibleCache();
  auto it = cache.find(key);
  if (it == cache.end())
  {
    auto* made = ATK_OBJECT(g_object_new(qm_accessible_get_type(), nullptr));
    it = cache.emplace(key, made).first;
  }
  QmAccessible* a = Qm(it->second);
  if (o.view || supplier) a->view = o.view ? o.view : supplier;
  a->element = o.view ? nullptr : o.element;
  return it->second;
}

// The accessible of the area that shows the window (null when it is not realised).
AtkObject* AreaAccessible(Window* w)
{
  Window::Native* n = w && Window::IsLive(w) ? Window::Native::Of(w) : nullptr;
  return n ? gtk_widget_get_accessible(GTK_WIDGET(n->area)) : nullptr;
}

// The children a view shows assistive technology.
std::vector<AccessibleObject> ChildrenOf(const QmAccessible* a)
{
  if (!Alive(a) || a->element) return {};
  return a->view->AccessibilityChildren();
}

gint QmNChildren(AtkObject* o) { return (gint)ChildrenOf(Qm(o)).size(); }

AtkObject* QmRefChild(AtkObject* o, gint i)
{
  auto kids = ChildrenOf(Qm(o));
  if (i < 0 || i >= (gint)kids.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(AtkObjectFor(kids[(size_t)i], Qm(o)->view)));
}

// The nearest ancestor that is not left out, or the window's area.
AtkObject* QmGetParent(AtkObject* o)
{
  QmAccessible* a = Qm(o);
  if (!Alive(a)) return nullptr;
  View* p = a->element ? a->view : a->view->Superview();
  while (p && p->AccessibilityIsIgnored()) p = p->Superview();
  if (p) return AtkObjectFor({p, nullptr}, nullptr);
  return AreaAccessible(a->view->GetWindow());
}

gint QmIndexInParent(AtkObject* o)
{
  AtkObject* parent = atk_object_get_parent(o);
  for (gint i = 0, n = parent ? atk_object_get_n_accessible_children(parent) : 0; i < n; i++)
  {
    AtkObject* child = atk_object_ref_accessible_child(parent, i);
    const bool found = child == o;
    if (child) g_object_unref(child);
    if (found) return i;
  }
  return -1;
}

const gchar* QmGetName(AtkObject* o)
{
  QmAccessible* a = Qm(o);
  if (!Alive(a)) return nullptr;
  const std::string label = a->element ? a->element->AccessibilityLabel() : a->view->AccessibilityLabel();
  g_free(a->name);
  a->name = g_strdup(KIT_Utf8Shown(label).c_str());
  return a->name;
}

AtkRole QmGetRole(AtkObject* o)
{
  QmAccessible* a = Qm(o);
  if (!Alive(a)) return ATK_ROLE_UNKNOWN;
  return AtkRoleOf(a->element ? a->element->AccessibilityRole() : a->view->AccessibilityRole());
}

AtkStateSet* QmRefStateSet(AtkObject* o)
{
  QmAccessible* a = Qm(o);
  AtkStateSet* set = atk_state_set_new();
  if (!Alive(a))
  {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  const bool shown = a->element || !a->view->IsHiddenOrHasHiddenAncestor();
  if (shown)
  {
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
  }
  if (a->element || a->view->IsEnabled())
  {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  if (!a->element && a->view->AcceptsFirstResponder()) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  if (FocusedIn(a->view->GetWindow()) == TargetOf(a)) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  return set;
}

void QmFinalize(GObject* o)
{
  g_free(Qm(o)->name);
  G_OBJECT_CLASS(qm_accessible_parent_class)->finalize(o);
}

void qm_accessible_init(QmAccessible*) {}

void qm_accessible_class_init(QmAccessibleClass* k)
{
  G_OBJECT_CLASS(k)->finalize = QmFinalize;
  AtkObjectClass* ak = ATK_OBJECT_CLASS(k);
  ak->get_n_children = QmNChildren;
  ak->ref_child = QmRefChild;
  ak->get_parent = QmGetParent;
  ak->get_index_in_parent = QmIndexInParent;
  ak->get_name = QmGetName;
  ak->get_role = QmGetRole;
  ak->ref_state_set = QmRefStateSet;
}

void QmGetExtents(AtkComponent* c, gint* x, gint* y, gint* width, gint* height, AtkCoordType type)
{
  QmAccessible* a = Qm(c);
  Rect r;
  if (Alive(a)) r = a->element ? a->element->AccessibilityFrame() : ScreenRectOf(a->view);
  ToAtkRect(r, Alive(a) ? a->view->GetWindow() : nullptr, type, x, y, width, height);
}

// The object of view's answer for a screen point, referenced; null for none or itself.
AtkObject* RefHit(View* view, AtkObject* self, Point screen)
{
  AccessibleObject hit = view->AccessibilityHitTest(screen);
  // A view left out is no object of its own: its nearest ancestor that is one answers.
  while (hit.view && hit.view != view && hit.view->AccessibilityIsIgnored()) hit.view = hit.view->Superview();
  AtkObject* o = hit ? AtkObjectFor(hit, view) : nullptr;
  return o && o != self ? ATK_OBJECT(g_object_ref(o)) : nullptr;
}

AtkObject* QmRefAt(AtkComponent* c, gint x, gint y, AtkCoordType type)
{
  QmAccessible* a = Qm(c);
  if (!Alive(a) || a->element) return nullptr;
  return RefHit(a->view, ATK_OBJECT(c), FromAtkPoint(x, y, a->view->GetWindow(), type));
}

void qm_accessible_component_init(AtkComponentIface* iface)
{
  iface->get_extents = QmGetExtents;
  iface->ref_accessible_at_point = QmRefAt;
}

// --- the area that shows a window ----------------------------------------------------------

Window* WindowOfArea(AtkObject* o)
{
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(o));
  auto* w = widget ? static_cast<Window*>(g_object_get_data(G_OBJECT(widget), "qm-window")) : nullptr;
  return w && Window::IsLive(w) ? w : nullptr;
}

// The area's children: the content view, or its children when it is left out.
std::vector<AccessibleObject> AreaChildren(Window* w, View** supplier)
{
  View* content = w ? w->ContentView() : nullptr;
  *supplier = content;
  if (!content) return {};
  if (!content->AccessibilityIsIgnored()) return {{content, nullptr}};
  return content->AccessibilityChildren();
}

struct QmAreaAccessible
{
  GtkWidgetAccessible parent;
};
struct QmAreaAccessibleClass
{
  GtkWidgetAccessibleClass parentClass;
};

GType qm_area_accessible_get_type();
void qm_area_accessible_component_init(AtkComponentIface* iface);
G_DEFINE_TYPE_WITH_CODE(QmAreaAccessible, qm_area_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, qm_area_accessible_component_init))

gint AreaNChildren(AtkObject* o)
{
  View* supplier = nullptr;
  return (gint)AreaChildren(WindowOfArea(o), &supplier).size();
}

AtkObject* AreaRefChild(AtkObject* o, gint i)
{
  View* supplier = nullptr;
  auto kids = AreaChildren(WindowOfArea(o), &supplier);
  if (i < 0 || i >= (gint)kids.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(AtkObjectFor(kids[(size_t)i], supplier)));
}

AtkObject* AreaRefAt(AtkComponent* c, gint x, gint y, AtkCoordType type)
{
  Window* w = WindowOfArea(ATK_OBJECT(c));
  View* content = w ? w->ContentView() : nullptr;
  if (!content) return nullptr;
  return RefHit(content, ATK_OBJECT(c), FromAtkPoint(x, y, w, type));
}

void qm_area_accessible_init(QmAreaAccessible*) {}

void qm_area_accessible_class_init(QmAreaAccessibleClass* k)
{
  ATK_OBJECT_CLASS(k)->get_n_children = AreaNChildren;
  ATK_OBJECT_CLASS(k)->ref_child = AreaRefChild;
}

// The component interface starts as a copy of the widget accessible's (extents, focus);
// the object at a point comes from the view tree.
void qm_area_accessible_component_init(AtkComponentIface* iface) { iface->ref_accessible_at_point = AreaRefAt; }

struct QmViewArea
{
  GtkDrawingArea parent;
};
struct QmViewAreaClass
{
  GtkDrawingAreaClass parentClass;
};

GType qm_view_area_get_type();
G_DEFINE_TYPE(QmViewArea, qm_view_area, GTK_TYPE_DRAWING_AREA)

void qm_view_area_init(QmViewArea*) {}

void qm_view_area_class_init(QmViewAreaClass* k)
{
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(k), qm_area_accessible_get_type());
}

// "role name [focused]" of an ATK object, as the tests read it.
std::string Describe(AtkObject* o, bool withState = true)
{
  std::string out = atk_role_get_name(atk_object_get_role(o));
  const char* name = atk_object_get_name(o);
  if (name && *name) out += std::string(" ") + name;
  if (!withState) return out;
  AtkStateSet* set = atk_object_ref_state_set(o);
  if (set && atk_state_set_contains_state(set, ATK_STATE_FOCUSED)) out += " [focused]";
  if (set) g_object_unref(set);
  return out;
}

void DescribeTree(AtkObject* o, int depth, std::string& out)
{
  for (gint i = 0, n = atk_object_get_n_accessible_children(o); i < n; i++)
  {
    AtkObject* child = atk_object_ref_accessible_child(o, i);
    if (!child) continue;
    // A reader walks both ways: the child must name its parent and its place.
    const bool placed = atk_object_get_parent(child) == o && atk_object_get_index_in_parent(child) == i;
    out += std::string((size_t)depth * 2, ' ') + Describe(child) + (placed ? "" : " (misplaced)") + "\n";
    DescribeTree(child, depth + 1, out);
    g_object_unref(child);
  }
}

std::vector<std::string>& FocusChanges()
{
  static auto* log = new std::vector<std::string>();
  return *log;
}

gboolean RecordFocusChange(GSignalInvocationHint*, guint n, const GValue* values, gpointer)
{
  if (n < 3 || g_strcmp0(g_value_get_string(&values[1]), "focused") != 0) return TRUE;
  AtkObject* o = ATK_OBJECT(g_value_get_object(&values[0]));
  FocusChanges().push_back(Describe(o, false) + (g_value_get_boolean(&values[2]) ? ": focused" : ": not focused"));
  return TRUE;
}

}  // namespace

void NoteAccessibleFocus()
{
  // The focused object is followed all along (no more than a pointer); ATK objects and
  // events only once assistive technology has asked for an object: until then nobody
  // listens. The last object is only looked up, never used, so it may have gone.
  static AccessibleObject last;
  View* responder = nullptr;
  const AccessibleObject now = FocusedIn(Window::KeyWindow(), &responder);
  if (now == last) return;
  auto& cache = AccessibleCache();
  const void* lastKey = last.view ? static_cast<const void*>(last.view) : static_cast<const void*>(last.element);
  last = now;
  if (cache.empty()) return;
  if (auto it = cache.find(lastKey); lastKey && it != cache.end())
    atk_object_notify_state_change(it->second, ATK_STATE_FOCUSED, FALSE);
  if (now) atk_object_notify_state_change(AtkObjectFor(now, responder), ATK_STATE_FOCUSED, TRUE);
}

void* NewViewArea(Window* owner)
{
  GtkWidget* area = GTK_WIDGET(g_object_new(qm_view_area_get_type(), nullptr));
  g_object_set_data(G_OBJECT(area), "qm-window", owner);
  return area;
}

std::string testing::AccessibleTree(Window* w)
{
  AtkObject* area = AreaAccessible(w);
  std::string out;
  if (area) DescribeTree(area, 0, out);
  return out;
}

std::string testing::AccessibleAt(Window* w, int rootX, int rootY)
{
  AtkObject* area = AreaAccessible(w);
  if (!area || !ATK_IS_COMPONENT(area)) return {};
  AtkObject* hit = atk_component_ref_accessible_at_point(ATK_COMPONENT(area), rootX, rootY, ATK_XY_SCREEN);
  if (!hit) return {};
  std::string out = Describe(hit);
  gint x, y, width, height;
  if (ATK_IS_COMPONENT(hit))
  {
    atk_component_get_extents(ATK_COMPONENT(hit), &x, &y, &width, &height, ATK_XY_SCREEN);
    out +=
      " at " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" + std::to_string(height);
  }
  g_object_unref(hit);
  return out;
}

void testing::RecordAccessibleFocusChanges()
{
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  const guint id = g_signal_lookup("state-change", ATK_TYPE_OBJECT);
  g_signal_add_emission_hook(id, 0, RecordFocusChange, nullptr, nullptr);
}

std::vector<std::string> testing::TakeAccessibleFocusChanges()
{
  std::vector<std::string> out;
  out.swap(FocusChanges());
  return out;
}

}  // namespace platform
