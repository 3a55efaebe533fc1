/*
 * Builds and runs a window that lists remembered permission answers in a grid, one row per answer.
 * The window holds no list of its own: each rebuild asks the caller's `rows` function afresh, and
 * a flipped switch or a pressed Forget goes back through `change` or `forget`. Each row's widgets
 * signal a heap-allocated Row, which carries the answer and a pointer back to the window. Closing
 * only hides the window, so the same widgets serve until the destructor runs.
 */
#include "shell/gtk/site_permissions.hpp"

#include <utility>

namespace shell::gtk {
namespace {

GtkWidget* start_label(const std::string& text) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  return label;
}

}  // namespace

// Makes the frame only, hidden and without rows; the first list comes with present().
SitePermissionsWindow::SitePermissionsWindow(Calls calls)
    : calls_(std::move(calls)),
      texts_(site_permission_texts()),
      window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      scroller_(gtk_scrolled_window_new(nullptr, nullptr)) {
  gtk_window_set_title(GTK_WINDOW(window_.get()), texts_.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_.get()), 520, 320);
  gtk_window_set_type_hint(GTK_WINDOW(window_.get()), GDK_WINDOW_TYPE_HINT_DIALOG);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(box), 18);
  GtkWidget* explanation = start_label(texts_.explanation);
  gtk_label_set_line_wrap(GTK_LABEL(explanation), TRUE);
  gtk_box_pack_start(GTK_BOX(box), explanation, FALSE, FALSE, 0);
  // With no sideways scrolling, the rows' natural limits set the least width; only a long list
  // scrolls.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller_), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  // The rows are put in a viewport of our own, so that a new list replaces the old.
  viewport_ = gtk_viewport_new(nullptr, nullptr);
  gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport_), GTK_SHADOW_NONE);
  gtk_container_add(GTK_CONTAINER(scroller_), viewport_);
  gtk_box_pack_start(GTK_BOX(box), scroller_, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_.get()), box);
  // Closing it only hides it: it is ours, and shown again as it is then.
  delete_ = glib::connect_signal(window_.get(), "delete-event", &on_delete, this);
  key_ = glib::connect_signal(window_.get(), "key-press-event", &on_key, this);
}

// The rows go first, since they hold connections to widgets that the window takes down with it.
SitePermissionsWindow::~SitePermissionsWindow() {
  rows_.clear();
  window_.reset();
}

// A null `parent` clears the one set by an earlier call.
void SitePermissionsWindow::present(GtkWindow* parent) {
  gtk_window_set_transient_for(GTK_WINDOW(window_.get()), parent);
  rebuild();
  gtk_widget_show_all(window_.get());
  if (first_switch_ != nullptr) gtk_widget_grab_focus(first_switch_);
  gtk_window_present(GTK_WINDOW(window_.get()));
}

// A hidden window can stay stale, because present() rebuilds before showing it.
void SitePermissionsWindow::refresh() {
  if (gtk_widget_get_visible(window_.get())) rebuild();
}

void SitePermissionsWindow::rebuild() {
  // Rows point into the old list's widgets, so they are dropped before it is destroyed.
  rows_.clear();
  first_switch_ = nullptr;
  if (list_ != nullptr) gtk_widget_destroy(list_);
  const std::vector<SitePermissionRow> rows = calls_.rows();
  // With no answers a label stands in for the grid, and `first_switch_` stays null, so no focus is
  // moved.
  if (rows.empty()) {
    list_ = start_label(texts_.empty);
    gtk_widget_set_valign(list_, GTK_ALIGN_START);
  } else {
    list_ = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(list_), 18);
    gtk_grid_set_row_spacing(GTK_GRID(list_), 6);
  }
  // Tab goes from a row's switch to its Forget, then to the next row.
  gint line = 0;
  for (const auto& shown : rows) {
    auto row = std::make_unique<Row>();
    row->owner = this;
    row->answer = shown.answer;
    GtkWidget* site = start_label(shown.site);
    gtk_widget_set_hexpand(site, TRUE);
    row->state = start_label(shown.state);
    GtkWidget* toggle = gtk_switch_new();
    // Set before "notify::active" is connected; otherwise filling the list would report each
    // allowed answer as a change.
    gtk_switch_set_active(GTK_SWITCH(toggle), shown.answer.allowed ? TRUE : FALSE);
    gtk_widget_set_valign(toggle, GTK_ALIGN_CENTER);
    atk_object_set_name(gtk_widget_get_accessible(toggle),
                        (shown.site + " " + shown.permission).c_str());
    GtkWidget* forget = gtk_button_new_with_mnemonic(texts_.forget.c_str());
    gtk_grid_attach(GTK_GRID(list_), site, 0, line, 1, 1);
    gtk_grid_attach(GTK_GRID(list_), start_label(shown.permission), 1, line, 1, 1);
    gtk_grid_attach(GTK_GRID(list_), row->state, 2, line, 1, 1);
    gtk_grid_attach(GTK_GRID(list_), toggle, 3, line, 1, 1);
    gtk_grid_attach(GTK_GRID(list_), forget, 4, line, 1, 1);
    // The handlers keep this Row's address: growing `rows_` moves the unique_ptrs, not the Rows.
    row->toggled = glib::connect_signal(toggle, "notify::active", &on_toggled, row.get());
    row->forget = glib::connect_signal(GTK_BUTTON(forget), "clicked", &on_forget, row.get());
    if (first_switch_ == nullptr) first_switch_ = toggle;
    rows_.push_back(std::move(row));
    ++line;
  }
  gtk_container_add(GTK_CONTAINER(viewport_), list_);
  // New widgets start hidden, and refresh() rebuilds a window that is already up.
  gtk_widget_show_all(list_);
  // The first switch has the focus, so the keyboard starts on the first answer.
  if (first_switch_ != nullptr) gtk_widget_grab_focus(first_switch_);
}

void SitePermissionsWindow::on_toggled(GtkSwitch* toggle, GParamSpec*, Row* row) {
  // The row's copy is updated too, so a later Forget passes on the current state. The label
  // changes in place, without a rebuild.
  row->answer.allowed = gtk_switch_get_active(toggle) != FALSE;
  gtk_label_set_text(GTK_LABEL(row->state),
                     (row->answer.allowed ? row->owner->texts_.allowed : row->owner->texts_.denied)
                         .c_str());
  row->owner->calls_.change(row->answer);
}

void SitePermissionsWindow::on_forget(GtkButton*, Row* row) {
  SitePermissionsWindow* self = row->owner;
  self->calls_.forget(row->answer);
  // The button is the row's: the rows go once its handler has returned.
  self->later_.start_ms(0, [self] { self->rebuild(); });
}

// Stopping the event keeps GTK from destroying the window, its default answer to a close.
gboolean SitePermissionsWindow::on_delete(GtkWidget* window, GdkEvent*, SitePermissionsWindow*) {
  gtk_widget_hide(window);
  return GDK_EVENT_STOP;
}

gboolean SitePermissionsWindow::on_key(GtkWidget* window, GdkEventKey* event,
                                       SitePermissionsWindow*) {
  // Escape closes it, as it closes a dialog.
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  // Lock keys are masked out: Escape with Caps Lock on still closes, while Shift+Escape is passed
  // on.
  if (event->keyval != GDK_KEY_Escape || modifiers != 0) return GDK_EVENT_PROPAGATE;
  gtk_widget_hide(window);
  return GDK_EVENT_STOP;
}

}  // namespace shell::gtk
