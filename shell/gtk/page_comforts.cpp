/*
 * Wraps the web view in an overlay, which the link-target bubble shares, and packs that overlay
 * below the other-site bar. The bar keeps its natural height and the overlay expands to take
 * whatever is left.
 */
#include "shell/gtk/page_comforts.hpp"

namespace shell::gtk {

PageComforts::PageComforts(WebKitWebView* view, const ComfortSetup& setup) {
  box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  link_target_ = std::make_unique<LinkTargetBubble>(view, GTK_OVERLAY(overlay));
  other_site_ = std::make_unique<OtherSiteBar>(view, setup.own_origin, setup.start, setup.product,
                                               setup.actions.open_externally);
  gtk_box_pack_start(GTK_BOX(box_), other_site_->widget(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box_), overlay, TRUE, TRUE, 0);
  context_menu_ = std::make_unique<PageContextMenu>(view, setup.own_origin, setup.actions);
}

}  // namespace shell::gtk
