// The toolkit's list for the list-view benchmark: a GtkTreeView on a GtkListStore of
// string columns, inside an offscreen window so it is sized and drawn without showing.
#include "platform/reference/ReferenceListView.h"

#include "platform/Display.h"

#include <gtk/gtk.h>

namespace platform::reference {

namespace {

// Lays the window out at its size and lets the toolkit validate what changed.
void Settle(GtkWidget* window, int width, int height)
{
  // A widget lays out its children when it gets an allocation, so the size is given by hand here.
  // The tree view does part of its row validation in idle handlers, and the loop after this runs
  // them until nothing is pending, without blocking.
  GtkAllocation a{0, 0, width, height};
  gtk_widget_size_allocate(window, &a);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace

struct ToolkitList::Impl
{
  GtkWidget* window = nullptr;
  GtkWidget* view = nullptr;
  GtkListStore* store = nullptr;
  int columns = 0, width = 0, height = 0;
};

ToolkitList::ToolkitList(int width, int height, int columns)
{
  // Returning here leaves mImpl null, which is what Ok() reports and the other methods test. It
  // also keeps zero columns away from the division below.
  if (!OpenDisplay() || columns < 1) return;
  auto impl = std::make_unique<Impl>();
  impl->columns = columns;
  impl->width = width;
  impl->height = height;
  std::vector<GType> types((size_t)columns, G_TYPE_STRING);
  impl->store = gtk_list_store_newv(columns, types.data());
  impl->view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(impl->store));
  for (int c = 0; c < columns; c++)
  {
    GtkCellRenderer* r = gtk_cell_renderer_text_new();
    GtkTreeViewColumn* col = gtk_tree_view_column_new_with_attributes("Column", r, "text", c, nullptr);
    gtk_tree_view_column_set_sizing(col, GTK_TREE_VIEW_COLUMN_FIXED);
    // Integer division: a width of 800 over 3 columns gives 266 each and leaves 2 pixels over.
    gtk_tree_view_column_set_fixed_width(col, width / columns);
    gtk_tree_view_append_column(GTK_TREE_VIEW(impl->view), col);
  }
  // GTK accepts fixed-height mode only when the columns already have fixed sizing, so this has to
  // follow the loop.
  gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(impl->view), TRUE);
  impl->window = gtk_offscreen_window_new();
  gtk_widget_set_size_request(impl->view, width, height);
  gtk_container_add(GTK_CONTAINER(impl->window), impl->view);
  gtk_widget_show_all(impl->window);
  Settle(impl->window, width, height);
  mImpl = std::move(impl);
}

ToolkitList::~ToolkitList()
{
  if (!mImpl) return;
  gtk_widget_destroy(mImpl->window);
  // The view held its own reference to the store and gave it up with the window; this drops the
  // one from creation.
  g_object_unref(mImpl->store);
}

void ToolkitList::Fill(const std::vector<std::string>& texts)
{
  if (!mImpl) return;
  gtk_list_store_clear(mImpl->store);
  const int n = mImpl->columns;
  std::vector<gint> cols((size_t)n);
  std::vector<GValue> values((size_t)n);
  for (int c = 0; c < n; c++)
  {
    cols[(size_t)c] = c;
    g_value_init(&values[(size_t)c], G_TYPE_STRING);
  }
  // Only whole rows go in: 7 texts over 3 columns make 2 rows, and the seventh text is left out.
  for (size_t i = 0; i + (size_t)n <= texts.size(); i += (size_t)n)
  {
    // The GValue just borrows the string. The store makes its own copy on insertion, so texts need
    // only live through this call.
    for (int c = 0; c < n; c++) g_value_set_static_string(&values[(size_t)c], texts[i + (size_t)c].c_str());
    gtk_list_store_insert_with_valuesv(mImpl->store, nullptr, -1, cols.data(), values.data(), n);
  }
  for (GValue& v : values) g_value_unset(&v);
}

int ToolkitList::RowCount() const
{
  return mImpl ? gtk_tree_model_iter_n_children(GTK_TREE_MODEL(mImpl->store), nullptr) : 0;
}

void ToolkitList::DrawScreen(void* pixels, int stride)
{
  if (!mImpl) return;
  // Fill leaves layout and validation pending, so they are finished before drawing.
  Settle(mImpl->window, mImpl->width, mImpl->height);
  // Cairo draws straight into the caller's memory, which must hold stride * height bytes; stride
  // is in bytes.
  cairo_surface_t* s = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24,
                                                           mImpl->width, mImpl->height, stride);
  cairo_t* cr = cairo_create(s);
  gtk_widget_draw(mImpl->view, cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

}  // namespace platform::reference
