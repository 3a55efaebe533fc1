/*
 * Drives a bar that follows the address of a web view. Each committed load hands that address and
 * the own origin to other_site_host: a host that comes back is written in the label and the bar
 * shows, none hides it. The buttons look the view up at click time through a weak pointer, so a
 * click after the view is gone does nothing. Going back prefers an entry of the view's history to
 * a fresh load of the start address.
 */
#include "shell/gtk/other_site_bar.hpp"

#include <vector>

#include "shell/core/other_site.hpp"

namespace shell::gtk {

OtherSiteBar::OtherSiteBar(WebKitWebView* view, std::string own_origin, std::string start,
                           const std::string& product, PageActions& actions)
    : view_(view), own_origin_(std::move(own_origin)), start_(std::move(start)), actions_(actions) {
  const OtherSiteTexts texts = other_site_texts(product);
  bar_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(bar_), 4);
  gtk_style_context_add_class(gtk_widget_get_style_context(bar_), "other-site");
  GtkWidget* site = gtk_label_new(nullptr);
  site_ = GTK_LABEL(site);
  gtk_label_set_use_markup(site_, FALSE);
  gtk_label_set_ellipsize(site_, PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_xalign(site_, 0);
  gtk_box_pack_start(GTK_BOX(bar_), site, TRUE, TRUE, 6);
  GtkWidget* back = gtk_button_new_with_label(texts.back.c_str());
  GtkWidget* open = gtk_button_new_with_label(texts.open_in_browser.c_str());
  gtk_box_pack_end(GTK_BOX(bar_), back, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(bar_), open, FALSE, FALSE, 0);
  gtk_widget_show_all(bar_);
  gtk_widget_hide(bar_);
  // Set only after the show_all above, which would otherwise skip the bar and leave its children
  // hidden; from here on a show_all on the window does not bring the bar up.
  gtk_widget_set_no_show_all(bar_, TRUE);
  connections_.add(glib::connect_signal(GTK_BUTTON(open), "clicked", on_open, this));
  connections_.add(glib::connect_signal(GTK_BUTTON(back), "clicked", on_back, this));
  connections_.add(glib::connect_signal(view, "load-changed", on_load_changed, this));
}

void OtherSiteBar::on_load_changed(WebKitWebView* view, WebKitLoadEvent event,
                                   OtherSiteBar* self) {
  // At commit the view's address is that of the document now arriving; earlier events could name a
  // site the user does not see yet.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  const auto host = other_site_host(uri != nullptr ? uri : "", self->own_origin_);
  if (!host) {
    gtk_widget_hide(self->bar_);
    return;
  }
  gtk_label_set_text(self->site_, host->c_str());
  gtk_widget_show(self->bar_);
}

void OtherSiteBar::on_open(GtkButton*, OtherSiteBar* self) {
  WebKitWebView* view = self->view_.get();
  const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  if (uri != nullptr) self->actions_.open_externally(uri);
}

void OtherSiteBar::on_back(GtkButton*, OtherSiteBar* self) {
  WebKitWebView* view = self->view_.get();
  if (view == nullptr) return;
  WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(view);
  std::vector<WebKitBackForwardListItem*> items;
  std::vector<std::string> back;
  for (int step = 1;; ++step) {
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_nth_item(history, -step);
    if (item == nullptr) break;
    const char* uri = webkit_back_forward_list_item_get_uri(item);
    items.push_back(item);
    // Added even when null, as an empty string, so that both vectors share their indexes: index 0
    // is step -1, index 2 is step -3.
    back.emplace_back(uri != nullptr ? uri : "");
  }
  if (const auto at = last_own_page(back, self->own_origin_)) {
    webkit_web_view_go_to_back_forward_list_item(view, items[*at]);
  } else if (!self->start_.empty()) {
    webkit_web_view_load_uri(view, self->start_.c_str());
  }
}

}  // namespace shell::gtk
