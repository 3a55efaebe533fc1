/*
 * Builds a search bar and runs its text through WebKit's find controller. A change in the field
 * starts both a count and a search. The controller answers later by signal, and those answers,
 * like the user's steps, update steps_, from which the label's text is made. Buttons, keys and
 * menu items all end in the same step function. Closing the bar ends the search and gives the page
 * the keyboard.
 */
#include "shell/gtk/find_bar.hpp"

#include <string>

namespace shell::gtk {
namespace {

// Shared by the count and the search, so that both match the same text. With wrapping, a step past
// the last match goes on at the first.
constexpr guint32 kFindOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

}  // namespace

FindBar::FindBar(WebKitWebView* view) : view_(view) {
  bar_ = gtk_search_bar_new();
  entry_ = gtk_search_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry_),
                                 find_bar_text(FindBarText::kPlaceholder).c_str());
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 30);
  count_ = gtk_label_new("");
  // As wide as the longest count it shows, so that the bar, centred, does not move the
  // field sideways as the count changes.
  gtk_label_set_width_chars(GTK_LABEL(count_), static_cast<gint>(find_count_width()));
  gtk_label_set_xalign(GTK_LABEL(count_), 0);
  GtkWidget* previous = gtk_button_new_from_icon_name("go-up-symbolic", GTK_ICON_SIZE_BUTTON);
  const std::string previous_name = find_bar_text(FindBarText::kPreviousMatch);
  gtk_widget_set_tooltip_text(previous, previous_name.c_str());
  // The button shows only an icon, so a screen reader needs the name set here.
  atk_object_set_name(gtk_widget_get_accessible(previous), previous_name.c_str());
  GtkWidget* next = gtk_button_new_from_icon_name("go-down-symbolic", GTK_ICON_SIZE_BUTTON);
  const std::string next_name = find_bar_text(FindBarText::kNextMatch);
  gtk_widget_set_tooltip_text(next, next_name.c_str());
  atk_object_set_name(gtk_widget_get_accessible(next), next_name.c_str());
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(row), entry_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), previous, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), next, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), count_, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(bar_), row);
  // The field sits inside a box rather than directly in the bar, so GTK has to be told which entry
  // belongs to it.
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar_), GTK_ENTRY(entry_));
  gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(bar_), TRUE);

  // The handlers receive this as a bare pointer, so they must be disconnected by the time the
  // object goes.
  connections_.add(glib::connect_signal(entry_, "search-changed", on_changed, this));
  connections_.add(glib::connect_signal(entry_, "activate", on_next, this));
  connections_.add(glib::connect_signal(entry_, "next-match", on_next, this));
  connections_.add(glib::connect_signal(entry_, "previous-match", on_previous, this));
  connections_.add(glib::connect_signal(next, "clicked", on_next, this));
  connections_.add(glib::connect_signal(previous, "clicked", on_previous, this));
  connections_.add(glib::connect_signal(bar_, "notify::search-mode-enabled", on_mode, this));
  WebKitFindController* find = controller();
  connections_.add(glib::connect_signal(find, "counted-matches", on_counted, this));
  connections_.add(glib::connect_signal(find, "failed-to-find-text", on_failed, this));
}

WebKitFindController* FindBar::controller() const {
  return webkit_web_view_get_find_controller(view_);
}

void FindBar::find() {
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_), TRUE);
  gtk_widget_grab_focus(entry_);
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

// With an empty field this only opens the bar. With text in a closed bar it opens the bar and then
// steps as well.
void FindBar::step(bool forward) {
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  if (text == nullptr || *text == '\0' ||
      !gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar_))) {
    find();
    if (text == nullptr || *text == '\0') return;
  }
  if (forward) {
    webkit_find_controller_search_next(controller());
    // WebKit does not report which match is selected, so steps_ has to be moved along with each
    // step sent to the controller.
    steps_.next();
  } else {
    webkit_find_controller_search_previous(controller());
    steps_.previous();
  }
  show_count();
}

void FindBar::show_count() {
  gtk_label_set_text(GTK_LABEL(count_),
                     find_count_text(steps_.current(), steps_.total(), searched_).c_str());
}

void FindBar::on_changed(GtkSearchEntry* entry, FindBar* self) {
  const std::string text = gtk_entry_get_text(GTK_ENTRY(entry));
  // Comes before the new requests, so that the count they bring is applied to the new search.
  self->steps_.searched();
  // Passed on with the numbers, so that the label's text can depend on whether anything is being
  // looked for.
  self->searched_ = !text.empty();
  if (text.empty()) {
    webkit_find_controller_search_finish(self->controller());
  } else {
    webkit_find_controller_count_matches(self->controller(), text.c_str(), kFindOptions,
                                         kFindMaxMatches);
    webkit_find_controller_search(self->controller(), text.c_str(), kFindOptions,
                                  kFindMaxMatches);
  }
  self->show_count();
}

void FindBar::on_next(GtkWidget*, FindBar* self) { self->step(true); }

void FindBar::on_previous(GtkWidget*, FindBar* self) { self->step(false); }

void FindBar::on_counted(WebKitFindController*, guint count, FindBar* self) {
  self->steps_.counted(count);
  self->show_count();
}

void FindBar::on_failed(WebKitFindController*, FindBar* self) {
  // A failed search is recorded as a count of zero, through the same call as a reported count.
  self->steps_.counted(0);
  self->show_count();
}

// Closed by Escape, its close button or the page: the highlight goes and the page
// has the keyboard again.
void FindBar::on_mode(GObject*, GParamSpec*, FindBar* self) {
  // The property also notifies when the bar opens, and then the search and the focus must be left
  // alone.
  if (gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(self->bar_))) return;
  webkit_find_controller_search_finish(self->controller());
  gtk_widget_grab_focus(GTK_WIDGET(self->view_));
}

}  // namespace shell::gtk
