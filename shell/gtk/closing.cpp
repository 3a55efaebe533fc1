/*
 * Turns the steps of a CloseNegotiation into GTK and WebKit actions, so that a window goes only
 * after its downloads and its page have been dealt with. The window's and view's signals, the
 * dialogs' answers and an expiring timer are reported to negotiation_, and carry_out() performs
 * the ClosingStep it returns. question_ is the dialog on screen, pending_ the page's unanswered
 * WebKit dialog, bound_ the timer.
 */
#include "shell/gtk/closing.hpp"

#include <utility>

namespace shell::gtk {

ClosingView::ClosingView(GtkWindow* window, WebKitWebView* view, ClosingDownloads& downloads)
    : downloads_(downloads), window_(window), view_(view) {
  connections_.add(glib::connect_signal(window, "delete-event", on_delete, this));
  connections_.add(glib::connect_signal(view, "close", on_close, this));
  connections_.add(glib::connect_signal(view, "script-dialog", on_script_dialog, this));
}

// Stopping the event keeps GTK from destroying the window, so a click on its close button only
// starts the negotiation. Once that is closing, the event passes and GTK's default handling goes
// ahead.
gboolean ClosingView::on_delete(GtkWidget*, GdkEvent*, ClosingView* self) {
  if (self->negotiation_.closing()) return GDK_EVENT_PROPAGATE;
  const bool downloading = self->downloads_.downloads_running();
  if (self->view_) self->carry_out(self->negotiation_.close_requested(downloading));
  return GDK_EVENT_STOP;
}

void ClosingView::on_close(WebKitWebView*, ClosingView* self) {
  self->carry_out(self->negotiation_.page_closed());
}

gboolean ClosingView::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog,
                                       ClosingView* self) {
  // Only the "leave this page?" dialog of a beforeunload handler belongs to the negotiation.
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    return FALSE;  // WebKit's own dialogs for alert, confirm and prompt
  }
  const ClosingStep step = self->negotiation_.question_arrived();
  if (step != ClosingStep::kShowQuestion && step != ClosingStep::kShowQuestionWithinBound) {
    return FALSE;
  }
  // The reference keeps WebKit's dialog open after this handler returns, until on_answer() or
  // withdraw_question() closes it.
  self->pending_ = retain(dialog);
  self->carry_out(step);
  return TRUE;
}

void ClosingView::on_answer(GtkDialog*, gint response, ClosingView* self) {
  // Escape or closing the dialog gives another response than ACCEPT, and so counts as staying.
  const bool leave = response == GTK_RESPONSE_ACCEPT;
  self->question_.reset();
  // Emptied before the dialog is closed, so that nothing run from there can answer it twice.
  const ScriptDialogPtr dialog = std::exchange(self->pending_, nullptr);
  if (!dialog) return;
  // Balances the call in show_question(): with two windows asking, one answer takes the
  // application's count from 2 to 1, and the other page still counts as asking.
  self->downloads_.page_question_shown(false);
  webkit_script_dialog_confirm_set_confirmed(dialog.get(), leave ? TRUE : FALSE);
  // Told before WebKit goes on, so that a "close" signal meets a negotiation that already knows
  // the answer.
  const ClosingStep step = self->negotiation_.question_answered(leave);
  // Closing the question lets WebKit go on; with the page's agreement it emits "close".
  webkit_script_dialog_close(dialog.get());
  self->carry_out(step);
}

void ClosingView::on_downloads_answer(GtkDialog*, gint response, ClosingView* self) {
  self->question_.reset();
  self->carry_out(self->negotiation_.downloads_answered(response == GTK_RESPONSE_ACCEPT));
}

void ClosingView::carry_out(ClosingStep step) {
  switch (step) {
    case ClosingStep::kNothing:
      return;
    case ClosingStep::kAskDownloads:
      show_downloads_question();
      return;
    case ClosingStep::kAskPage:
      // With pending_ set, question_ is the page's own and stays up.
      if (!pending_) question_.reset();  // the downloads question, when the session ends
      // Armed before the page is asked, since a hung page may never reply.
      arm_bound();
      if (WebKitWebView* view = view_.get()) webkit_web_view_try_close(view);
      return;
    case ClosingStep::kArmBound:
      arm_bound();
      return;
    case ClosingStep::kShowQuestion:
      bound_.stop();
      show_question();
      return;
    case ClosingStep::kShowQuestionWithinBound:
      show_question();
      return;
    case ClosingStep::kTerminateAndClose:
      // The page's dialog is settled while its web process still exists.
      withdraw_question();
      if (WebKitWebView* view = view_.get()) webkit_web_view_terminate_web_process(view);
      close_with_grace();
      return;
    case ClosingStep::kCloseWithGrace:
      close_with_grace();
      return;
  }
}

void ClosingView::arm_bound() {
  bound_.start_seconds(static_cast<guint>(CloseNegotiation::kBound.count()),
                       [this] { carry_out(negotiation_.bound_expired()); });
}

void ClosingView::withdraw_question() {
  question_.reset();
  if (const ScriptDialogPtr dialog = std::exchange(pending_, nullptr)) {
    // Confirmed as leaving, because the window closes whatever the user would have said.
    webkit_script_dialog_confirm_set_confirmed(dialog.get(), TRUE);
    webkit_script_dialog_close(dialog.get());
    downloads_.page_question_shown(false);
  }
}

void ClosingView::show_question() {
  downloads_.page_question_shown(true);
  const LeaveQuestion texts = leave_question();
  show_dialog(texts.title, texts.detail, texts.stay, texts.leave, on_answer);
}

void ClosingView::show_downloads_question() {
  const DownloadsQuestion texts = downloads_question();
  show_dialog(texts.title, texts.detail, texts.keep, texts.cancel, on_downloads_answer);
}

void ClosingView::show_dialog(const char* title, const char* detail, const char* stay,
                              const char* go,
                              void (*answered)(GtkDialog*, gint, ClosingView*)) {
  GtkWidget* question = gtk_message_dialog_new(
      window_.get(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", title);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question), "%s", detail);
  // Window lists and switchers name the question by its title.
  gtk_window_set_title(GTK_WINDOW(question), title);
  gtk_dialog_add_buttons(GTK_DIALOG(question), stay, GTK_RESPONSE_CANCEL, go, GTK_RESPONSE_ACCEPT,
                         nullptr);
  // Enter keeps the window open, the choice that loses nothing.
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
  answer_ = glib::connect_signal(GTK_DIALOG(question), "response", answered, this);
  question_.reset(question);
  gtk_widget_show(question);
}

void ClosingView::close_with_grace() {
  bound_.stop();
  // Stopped and removed before the window goes, which may end the application.
  if (negotiation_.cancel_downloads()) downloads_.cancel_downloads();
  GtkWindow* window = window_.get();
  if (window == nullptr) return;
  if (GtkApplication* app = gtk_window_get_application(window)) {
    // Destroying the last window would end the application at once; the hold keeps the main loop
    // running for the grace period. The callback owns a reference to the application and doesn't
    // use this object, which may be gone by then.
    g_application_hold(G_APPLICATION(app));
    glib::post_after(static_cast<guint>(CloseNegotiation::kUnloadGrace.count()),
                     [held = glib::share(glib::retain(G_APPLICATION(app)))] {
                       g_application_release(held.get());
                     });
  }
  gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace shell::gtk
