#include "shell/gtk/closing.hpp"

#include <utility>

namespace shell::gtk {

ClosingView::ClosingView(GtkWindow* window, WebKitWebView* view) : window_(window), view_(view) {
  // Both go with the window, which may be before this object does.
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_close), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
}

ClosingView::~ClosingView() {
  stop_bound();
  if (question_ != nullptr) gtk_widget_destroy(question_);
  if (pending_ != nullptr) webkit_script_dialog_unref(pending_);
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  }
  if (view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
}

gboolean ClosingView::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<ClosingView*>(data);
  if (self->closing_) return GDK_EVENT_PROPAGATE;
  self->ask_page();
  return GDK_EVENT_STOP;
}

void ClosingView::ask_page() {
  // A second request while the page decides, or while its question is up, adds nothing.
  if (asking_ || view_ == nullptr) return;
  asking_ = true;
  arm_bound();
  webkit_web_view_try_close(view_);
}

void ClosingView::on_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<ClosingView*>(data);
  // A page's own window.close() is not a request of the user's: the window stays.
  if (self->asking_) self->close_now();
}

gboolean ClosingView::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<ClosingView*>(data);
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    return FALSE;  // WebKit's own dialogs for alert, confirm and prompt
  }
  if (self->pending_ != nullptr) return FALSE;
  // The user decides now; no bound while the question is up.
  self->stop_bound();
  self->pending_ = webkit_script_dialog_ref(dialog);
  GtkWidget* question = gtk_message_dialog_new(
      self->window_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "Are you sure you want to leave this page?");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question),
                                           "Changes you made may not be saved.");
  gtk_dialog_add_buttons(GTK_DIALOG(question), "_Stay", GTK_RESPONSE_CANCEL, "_Leave",
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
  g_signal_connect(question, "response", G_CALLBACK(on_answer), self);
  self->question_ = question;
  gtk_widget_show(question);
  return TRUE;
}

void ClosingView::on_answer(GtkDialog* question, gint response, gpointer data) {
  auto* self = static_cast<ClosingView*>(data);
  const bool leave = response == GTK_RESPONSE_ACCEPT;
  self->question_ = nullptr;
  gtk_widget_destroy(GTK_WIDGET(question));
  WebKitScriptDialog* dialog = std::exchange(self->pending_, nullptr);
  if (dialog == nullptr) return;
  webkit_script_dialog_confirm_set_confirmed(dialog, leave ? TRUE : FALSE);
  if (self->asking_) {
    if (leave) {
      self->arm_bound();  // the page's unload handlers run now
    } else {
      self->asking_ = false;
    }
  }
  // Closing the question lets WebKit go on; with the page's agreement it emits "close".
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
}

void ClosingView::close_now() {
  if (closing_ || window_ == nullptr) return;
  closing_ = true;
  stop_bound();
  // The page's pagehide and unload handlers run in its process once the view is
  // gone; what they hand the network process (a cookie, a beacon) needs that process
  // a moment longer than the window. The application stays for that moment.
  if (GtkApplication* app = gtk_window_get_application(window_)) {
    g_application_hold(G_APPLICATION(app));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, kUnloadGraceMs,
        [](gpointer data) -> gboolean {
          g_application_release(G_APPLICATION(data));
          return G_SOURCE_REMOVE;
        },
        g_object_ref(app), g_object_unref);
  }
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void ClosingView::arm_bound() {
  stop_bound();
  bound_ = g_timeout_add_seconds(
      kBoundSeconds,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<ClosingView*>(data);
        self->bound_ = 0;
        // The page is stuck: end its process, whose unload will never come, and go.
        if (self->view_ != nullptr) webkit_web_view_terminate_web_process(self->view_);
        self->close_now();
        return G_SOURCE_REMOVE;
      },
      this);
}

void ClosingView::stop_bound() {
  if (bound_ != 0) g_source_remove(bound_);
  bound_ = 0;
}

}  // namespace shell::gtk
