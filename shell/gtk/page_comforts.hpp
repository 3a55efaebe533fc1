// What a browser window gives around its page, in the application's window: the
// link-target bubble over the page, the other-site bar above it, and a context menu
// of items that work here. It builds the widgets around the web view; the window adds
// the container it returns in place of the bare view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/gtk/context_menu.hpp"
#include "shell/gtk/link_target.hpp"
#include "shell/gtk/other_site_bar.hpp"

namespace shell::gtk {

struct ComfortSetup {
  std::string own_origin;  // the web application's; empty: none
  std::string start;       // its start address
  std::string product;     // names it on the way back
  PageContextMenu::Actions actions;
};

class PageComforts {
 public:
  // Takes the floating `view` into the container: a box with the other-site bar at
  // the top and, under it, an overlay of the view and the link-target bubble.
  PageComforts(WebKitWebView* view, const ComfortSetup& setup);
  PageComforts(const PageComforts&) = delete;
  PageComforts& operator=(const PageComforts&) = delete;

  // Floating until added to the window.
  GtkWidget* container() const { return box_; }

 private:
  GtkWidget* box_;
  std::unique_ptr<OtherSiteBar> other_site_;
  std::unique_ptr<LinkTargetBubble> link_target_;
  std::unique_ptr<PageContextMenu> context_menu_;
};

}  // namespace shell::gtk
