/*
 * Shows the address of the hovered link in a label laid over the page. WebKit's hit test for a
 * pointer-target change goes through link_target_text, which yields either the text to show or
 * nothing, and nothing hides the label. A newly committed page hides it too.
 */
#include "shell/gtk/link_target.hpp"

#include "shell/core/link_target.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kStyle =
    "label.link-target { background-color: @theme_bg_color; color: @theme_fg_color;"
    " border: 1px solid @borders; border-radius: 0 3px 0 0; padding: 2px 6px; }";

void style(GtkWidget* label) {
  const glib::GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  gtk_css_provider_load_from_data(css.get(), kStyle, -1, nullptr);
  GtkStyleContext* context = gtk_widget_get_style_context(label);
  // Attached to this label's own context, so the rules reach no other widget; the context keeps
  // its own reference to the provider.
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_style_context_add_class(context, "link-target");
}

}  // namespace

LinkTargetBubble::LinkTargetBubble(WebKitWebView* view, GtkOverlay* overlay) {
  GtkWidget* label = gtk_label_new(nullptr);
  label_ = GTK_LABEL(label);
  gtk_label_set_use_markup(label_, FALSE);
  // The whole address, wrapped rather than cut, and never wider than the page.
  gtk_label_set_line_wrap(label_, TRUE);
  // An address may have no spaces to break at, so a line may end after any character.
  gtk_label_set_line_wrap_mode(label_, PANGO_WRAP_CHAR);
  gtk_label_set_xalign(label_, 0);
  gtk_widget_set_halign(label, GTK_ALIGN_START);
  gtk_widget_set_valign(label, GTK_ALIGN_END);
  // Without this, a show_all on the window would reveal the bubble while it is still empty.
  gtk_widget_set_no_show_all(label, TRUE);
  style(label);
  gtk_overlay_add_overlay(overlay, label);
  // Clicks and pointer moves over the label reach the page beneath.
  gtk_overlay_set_overlay_pass_through(overlay, label, TRUE);
  connections_.add(glib::connect_signal(view, "mouse-target-changed", on_mouse_target, this));
  connections_.add(glib::connect_signal(view, "load-changed", on_load_changed, this));
}

void LinkTargetBubble::on_load_changed(WebKitWebView*, WebKitLoadEvent event,
                                       LinkTargetBubble* self) {
  // The link under a pointer that has not moved went with the page it was on; the
  // engine tells nothing of it until the pointer moves again.
  if (event == WEBKIT_LOAD_COMMITTED) gtk_widget_hide(GTK_WIDGET(self->label_));
}

void LinkTargetBubble::on_mouse_target(WebKitWebView*, WebKitHitTestResult* hit, guint,
                                       LinkTargetBubble* self) {
  PointerTarget target;
  target.link = webkit_hit_test_result_context_is_link(hit);
  const char* uri = target.link ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
  // link stays true even when WebKit gives no address; link_uri then keeps its initial value.
  if (uri != nullptr) target.link_uri = uri;
  const auto text = link_target_text(target);
  if (!text) {
    gtk_widget_hide(GTK_WIDGET(self->label_));
    return;
  }
  gtk_label_set_text(self->label_, text->c_str());
  gtk_widget_show(GTK_WIDGET(self->label_));
}

}  // namespace shell::gtk
