/*
 * Follows the window in and out of full screen and keeps the menu bar, a short-lived hint and
 * Escape in step with it. on_page_enters notes that the page asked before the window changes;
 * on_state then sets full_, shows the hint for that cause and, on leaving, resets both. on_escape
 * only reads this state.
 */
#include "shell/gtk/full_screen.hpp"

namespace shell::gtk {
namespace {

constexpr char kLeaveAction[] = "leave-fullscreen";

}  // namespace

FullScreen::FullScreen(GtkApplicationWindow* window, GtkOverlay* overlay, WebKitWebView* view)
    : window_(window) {
  hint_ = gtk_label_new("");
  gtk_widget_set_halign(hint_, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(hint_, GTK_ALIGN_START);
  gtk_widget_set_margin_top(hint_, 24);
  GtkStyleContext* style = gtk_widget_get_style_context(hint_);
  gtk_style_context_add_class(style, "osd");
  gtk_style_context_add_class(style, "app-notification");
  // Keeps a gtk_widget_show_all on the window from showing the still empty hint.
  gtk_widget_set_no_show_all(hint_, TRUE);
  gtk_overlay_add_overlay(overlay, hint_);
  // Clicks on the hint reach the page beneath it.
  gtk_overlay_set_overlay_pass_through(overlay, hint_, TRUE);

  connections_.add(glib::connect_signal(window_, "window-state-event", on_state, this));
  connections_.add(glib::connect_signal(view, "enter-fullscreen", on_page_enters, this));

  const GActionEntry entries[] = {{kLeaveAction, on_escape, nullptr, nullptr, nullptr, {}}};
  g_action_map_add_action_entries(G_ACTION_MAP(window_), entries, G_N_ELEMENTS(entries), this);
  // Not a menu item: Escape is offered to the page first like every key, and does
  // nothing outside full screen.
  if (GtkApplication* app = gtk_window_get_application(GTK_WINDOW(window_))) {
    const gchar* keys[] = {"Escape", nullptr};
    // The name is "win." plus kLeaveAction; the two have to change together or the key finds no
    // action.
    gtk_application_set_accels_for_action(app, "win.leave-fullscreen", keys);
  }
}

gboolean FullScreen::on_state(GtkWidget*, GdkEventWindowState* event, FullScreen* self) {
  // The event also reports other changes, such as focus. Without this test, a focus change in full
  // screen would show the hint again and restart its timer.
  if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) == 0) return GDK_EVENT_PROPAGATE;
  self->full_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  gtk_application_window_set_show_menubar(self->window_, self->full_ ? FALSE : TRUE);
  if (self->full_) {
    gtk_label_set_text(GTK_LABEL(self->hint_), full_screen_hint(self->cause_).c_str());
    gtk_widget_show(self->hint_);
    self->hide_hint_.start_ms(kFullScreenHintMs, [self] { gtk_widget_hide(self->hint_); });
  } else {
    self->hide_hint_.stop();
    gtk_widget_hide(self->hint_);
    // Only the page's request sets another cause, so it is reset here; otherwise the next full
    // screen of the window itself would count as the page's.
    self->cause_ = FullScreenCause::kWindow;
  }
  return GDK_EVENT_PROPAGATE;
}

// WebKit makes the window full screen itself after this (the handler lets it).
gboolean FullScreen::on_page_enters(WebKitWebView*, FullScreen* self) {
  self->cause_ = FullScreenCause::kPage;
  return FALSE;
}

void FullScreen::on_escape(GSimpleAction*, GVariant*, gpointer data) {
  auto* self = static_cast<FullScreen*>(data);
  if (escape_leaves_full_screen(self->full_, self->cause_)) {
    // full_ and cause_ are left alone here: on_state updates them when the window has really
    // changed.
    gtk_window_unfullscreen(GTK_WINDOW(self->window_));
  }
}

}  // namespace shell::gtk
