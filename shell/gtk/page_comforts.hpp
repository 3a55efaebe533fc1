// What a browser window gives around its page, in the application's window: the
// link-target bubble and the full-screen hint over the page, the other-site bar and
// the find bar above it, and a context menu of items that work here. It builds the widgets around the web view; the window adds
// the container it returns in place of the bare view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/gtk/context_menu.hpp"
#include "shell/gtk/find_bar.hpp"
#include "shell/gtk/full_screen.hpp"
#include "shell/gtk/link_target.hpp"
#include "shell/gtk/notice_bar.hpp"
#include "shell/gtk/other_site_bar.hpp"

namespace shell::gtk {

struct ComfortSetup {
  std::string own_origin;  // the web application's; empty: none
  std::string start;       // its start address
  std::string product;     // names it on the way back
  PageActions* actions = nullptr;  // outlives the comforts
};

class PageComforts {
 public:
  // Takes the floating `view` into the container: a box with the notice bar and the
  // other-site bar at the top, the find bar under it and then an overlay of the view, the
  // link-target bubble and the full-screen hint. The full-screen action goes on `window`.
  PageComforts(GtkApplicationWindow* window, WebKitWebView* view, const ComfortSetup& setup);
  PageComforts(const PageComforts&) = delete;
  PageComforts& operator=(const PageComforts&) = delete;

  // Floating until added to the window.
  GtkWidget* container() const { return box_; }

  // Tells the user something over the page, until closed or replaced.
  void show_notice(const std::string& text) { notice_->show(text); }

  // What the menu's Find items act on.
  FindBar& find_bar() const { return *find_bar_; }

  // Packs a bar (the downloads) below the page, at the height it asks for.
  void add_below(GtkWidget* bar) { gtk_box_pack_end(GTK_BOX(box_), bar, FALSE, FALSE, 0); }

 private:
  GtkWidget* box_;
  std::unique_ptr<NoticeBar> notice_;
  std::unique_ptr<OtherSiteBar> other_site_;
  std::unique_ptr<LinkTargetBubble> link_target_;
  std::unique_ptr<PageContextMenu> context_menu_;
  std::unique_ptr<FindBar> find_bar_;
  std::unique_ptr<FullScreen> full_screen_;
};

}  // namespace shell::gtk
