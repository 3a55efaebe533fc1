/*
 * Keeps one warning bar with a wrapping plain-text label, hidden until show fills it and hidden
 * again on any response, such as its close button.
 */
#include "shell/gtk/notice_bar.hpp"

namespace shell::gtk {

NoticeBar::NoticeBar() {
  bar_ = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_WARNING);
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar_), TRUE);
  GtkWidget* text = gtk_label_new(nullptr);
  text_ = GTK_LABEL(text);
  gtk_label_set_use_markup(text_, FALSE);
  gtk_label_set_line_wrap(text_, TRUE);
  gtk_label_set_xalign(text_, 0);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), text);
  // Makes the children visible once, so show need only show the bar. The no_show_all flag comes
  // last, since show_all skips a widget that has it set.
  gtk_widget_show_all(bar_);
  gtk_widget_hide(bar_);
  gtk_widget_set_no_show_all(bar_, TRUE);
  connections_.add(glib::connect_signal(GTK_INFO_BAR(bar_), "response", on_response, this));
}

void NoticeBar::show(const std::string& text) {
  gtk_label_set_text(text_, text.c_str());
  gtk_widget_show(bar_);
}

void NoticeBar::on_response(GtkInfoBar*, gint, NoticeBar* self) { gtk_widget_hide(self->bar_); }

}  // namespace shell::gtk
