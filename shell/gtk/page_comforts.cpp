/*
 * Builds a vertical box of bars with the page under them. Of its rows the overlay alone expands,
 * so a bar that shows takes its height from the page and a hidden one takes none.
 */
#include "shell/gtk/page_comforts.hpp"

namespace shell::gtk {

PageComforts::PageComforts(GtkApplicationWindow* window, WebKitWebView* view,
                           const ComfortSetup& setup) {
  box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  link_target_ = std::make_unique<LinkTargetBubble>(view, GTK_OVERLAY(overlay));
  // Dereferenced here and again for the context menu, so setup.actions has to be set although it
  // defaults to null.
  other_site_ = std::make_unique<OtherSiteBar>(view, setup.own_origin, setup.start, setup.product,
                                               *setup.actions);
  full_screen_ = std::make_unique<FullScreen>(window, GTK_OVERLAY(overlay), view);
  find_bar_ = std::make_unique<FindBar>(view);
  notice_ = std::make_unique<NoticeBar>();
  gtk_box_pack_start(GTK_BOX(box_), notice_->widget(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box_), other_site_->widget(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box_), find_bar_->widget(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box_), overlay, TRUE, TRUE, 0);
  context_menu_ = std::make_unique<PageContextMenu>(view, setup.own_origin, *setup.actions);
}

}  // namespace shell::gtk
