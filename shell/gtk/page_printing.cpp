/*
 * Answers the view's print signal with a GTK dialog that does not block. Key and button presses
 * are reported to printing_, which then decides for a print request whether a dialog comes up. The
 * operation is retained, since the signal returns before the user answers; the response handler
 * gives it the chosen settings and starts it. While this object lives, the dialog's destroy signal
 * tells printing_ that it is closed, whether an answer or the window's end took it down.
 */
#include "shell/gtk/page_printing.hpp"

#include <gtk/gtkunixprint.h>

#include <utility>

namespace shell::gtk {

PagePrintingView::PagePrintingView(GtkWindow* window, WebKitWebView* view,
                                   std::function<bool()> own_page)
    : window_(window), own_page_(std::move(own_page)) {
  // Before the window's key routing, which stops every key it sees.
  connections_.add(glib::connect_signal(window, "key-press-event", on_input, this));
  connections_.add(glib::connect_signal(view, "button-press-event", on_input, this));
  connections_.add(glib::connect_signal(view, "print", on_print, this));
}

PagePrintingView::~PagePrintingView() {
  // Disconnected first, so that destroying the dialog does not call back into an object that is
  // going.
  dialog_connections_.clear();
  dialog_.reset();
}

gboolean PagePrintingView::on_input(GtkWidget*, GdkEvent*, PagePrintingView* self) {
  self->printing_.user_input();
  return GDK_EVENT_PROPAGATE;
}

gboolean PagePrintingView::on_print(WebKitWebView*, WebKitPrintOperation* operation,
                                    PagePrintingView* self) {
  // With no own_page_ function the page counts as not the application's own.
  if (self->printing_.print_requested(self->own_page_ && self->own_page_())) {
    self->show_dialog(operation);
  }
  return TRUE;  // never WebKit's own dialog
}

void PagePrintingView::show_dialog(WebKitPrintOperation* operation) {
  operation_ = glib::retain(operation);
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, window_.get());
  auto* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
  // Puts paper size and orientation in the dialog itself, where on_response reads them back.
  gtk_print_unix_dialog_set_embed_page_setup(print_dialog, TRUE);
  gtk_print_unix_dialog_set_manual_capabilities(
      print_dialog,
      static_cast<GtkPrintCapabilities>(
          GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
          GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE |
          GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_SCALE));
  if (GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation)) {
    gtk_print_unix_dialog_set_settings(print_dialog, settings);
  }
  if (GtkPageSetup* setup = webkit_print_operation_get_page_setup(operation)) {
    gtk_print_unix_dialog_set_page_setup(print_dialog, setup);
  }
  // Not modal: a modal dialog's grab would keep the window's close from the window.
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  dialog_connections_.add(glib::connect_signal(GTK_DIALOG(dialog), "response", on_response, this));
  dialog_connections_.add(glib::connect_signal(dialog, "destroy", on_dialog_destroyed, this));
  dialog_.reset(dialog);
  gtk_widget_show(dialog);
}

void PagePrintingView::on_response(GtkDialog* dialog, gint response, PagePrintingView* self) {
  auto* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
  // Any other response, such as Cancel or closing, prints nothing and only takes the dialog down.
  if (response == GTK_RESPONSE_OK && self->operation_) {
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print_dialog);
    // gtk_print_unix_dialog_get_settings returns a new reference, which this pointer takes over;
    // the page setup below is only borrowed.
    const glib::GObjectPtr<GtkPrintSettings> settings(
        gtk_print_unix_dialog_get_settings(print_dialog));
    if (printer != nullptr && settings) {
      gtk_print_settings_set_printer(settings.get(), gtk_printer_get_name(printer));
      webkit_print_operation_set_print_settings(self->operation_.get(), settings.get());
      webkit_print_operation_set_page_setup(self->operation_.get(),
                                            gtk_print_unix_dialog_get_page_setup(print_dialog));
      webkit_print_operation_print(self->operation_.get());
    }
  }
  // Destroying the dialog runs on_dialog_destroyed. operation_ stays held, so a print just started
  // keeps its operation.
  self->dialog_.reset();
}

void PagePrintingView::on_dialog_destroyed(GtkWidget*, PagePrintingView* self) {
  self->printing_.dialog_closed();
}

}  // namespace shell::gtk
