/*
 * Decides what the page's context menu shows and carries out the choices the engine has no
 * matching action for. Each "context-menu" signal is turned into a ContextTarget,
 * context_menu_items answers the list of items, and the engine's proposed menu is then either
 * trimmed or emptied and rebuilt from that list. The application's own items carry a
 * GSimpleAction, and those that need a link, address or image have it as a string target, so their
 * handlers need no memory of the click. Saving an image spans two handlers, joined by save_dialog_
 * and saving_.
 */
#include "shell/gtk/context_menu.hpp"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "shell/core/context_menu.hpp"
#include "shell/core/translate.hpp"

namespace shell::gtk {
namespace {

// WebKit's items that do nothing here or would save without asking.
bool dropped(WebKitContextMenuAction action) {
  // Applies to the engine's editing menu, which is trimmed in place. A rebuilt menu does not pass
  // through here, so kDownloadLinkedFile can still use the DOWNLOAD_LINK_TO_DISK action that is
  // dropped in this list.
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return true;
    default:
      return false;
  }
}

// Ignore Spelling and Learn Spelling: the engine offers them greyed out where it has no
// word selected to carry them out on, and such an item only says "not here".
bool is_spelling_choice(WebKitContextMenuAction action) {
  return action == WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING ||
         action == WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING;
}

bool enabled(WebKitContextMenuItem* item) {
  // An item with no action behind it counts as disabled, so a spelling choice without one is
  // removed as well.
  GAction* action = webkit_context_menu_item_get_gaction(item);
  return action != nullptr && g_action_get_enabled(action);
}

glib::GObjectPtr<GSimpleAction> make_action(const char* name, const GVariantType* parameter) {
  // A null `parameter` makes an action that is activated without a target, as "print" is.
  return glib::GObjectPtr<GSimpleAction>(g_simple_action_new(name, parameter));
}

// The items WebKit's own actions carry out as the item says.
constexpr std::pair<ContextItem, WebKitContextMenuAction> kStockActions[] = {
    {ContextItem::kOpenLink, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK},
    {ContextItem::kCopyLinkAddress, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
    {ContextItem::kDownloadLinkedFile, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK},
    {ContextItem::kCopyImage, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD},
    {ContextItem::kCopyImageAddress, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD},
    {ContextItem::kCopy, WEBKIT_CONTEXT_MENU_ACTION_COPY},
    {ContextItem::kBack, WEBKIT_CONTEXT_MENU_ACTION_GO_BACK},
    {ContextItem::kForward, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD},
    {ContextItem::kReload, WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
};

std::optional<WebKitContextMenuAction> stock_action(ContextItem item) {
  for (const auto& [known, action] : kStockActions) {
    // An item that is not in the table, such as kPrint or kSeparator, ends in nullopt, which tells
    // the menu builder to look among the application's own items.
    if (known == item) return action;
  }
  return std::nullopt;
}

WebKitContextMenuItem* own(GSimpleAction* action, ContextItem item, const std::string* target) {
  // The target must agree with the parameter type the action was made with: a string for the link,
  // address and image actions, null for print. The new string variant is floating and the item
  // takes it over, so there is nothing to release here.
  return webkit_context_menu_item_new_from_gaction(
      G_ACTION(action), context_item_label(item),
      target != nullptr ? g_variant_new_string(target->c_str()) : nullptr);
}

GtkWindow* toplevel_of(WebKitWebView* view) {
  // For a view that is not inside a window GTK answers the topmost widget it finds, possibly the
  // view itself, hence the type check. A null result leaves the dialog without a parent.
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

}  // namespace

PageContextMenu::PageContextMenu(WebKitWebView* view, std::string own_origin, PageActions& actions)
    : view_(view),
      own_origin_(std::move(own_origin)),
      actions_(actions),
      open_externally_(make_action("open-externally", G_VARIANT_TYPE_STRING)),
      copy_email_(make_action("copy-email", G_VARIANT_TYPE_STRING)),
      save_image_(make_action("save-image", G_VARIANT_TYPE_STRING)),
      print_(make_action("print", nullptr)) {
  // The handlers receive `this` as a bare pointer, so each connection has to be held in
  // connections_, which ends it before the other members are destroyed.
  connections_.add(glib::connect_signal(open_externally_.get(), "activate", on_open_externally, this));
  connections_.add(glib::connect_signal(copy_email_.get(), "activate", on_copy_email, this));
  connections_.add(glib::connect_signal(save_image_.get(), "activate", on_save_image, this));
  connections_.add(glib::connect_signal(print_.get(), "activate", on_print, this));
  connections_.add(glib::connect_signal(view, "context-menu", on_context_menu, this));
}

gboolean PageContextMenu::on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*,
                                          WebKitHitTestResult* hit, PageContextMenu* self) {
  // A link or image is recorded when the hit says so and also has a URI; otherwise the field stays
  // unset. An image inside a link sets both fields, so the list can hold items for each.
  ContextTarget target;
  const char* link_uri = webkit_hit_test_result_get_link_uri(hit);
  if (webkit_hit_test_result_context_is_link(hit) && link_uri != nullptr) target.link = link_uri;
  const char* image_uri = webkit_hit_test_result_get_image_uri(hit);
  if (webkit_hit_test_result_context_is_image(hit) && image_uri != nullptr) {
    target.image = image_uri;
  }
  target.editable = webkit_hit_test_result_context_is_editable(hit);
  target.selection = webkit_hit_test_result_context_is_selection(hit);
  const char* page = webkit_web_view_get_uri(view);
  target.page = page != nullptr ? page : "";
  target.own_origin = self->own_origin_;
  target.can_go_back = webkit_web_view_can_go_back(view);
  target.can_go_forward = webkit_web_view_can_go_forward(view);
  const std::vector<ContextItem> items = context_menu_items(target);

  // The list must be exactly this one entry for the engine's menu to be kept. The loop further
  // down has no branch for kEngineEditing and would leave it out.
  if (items == std::vector<ContextItem>{ContextItem::kEngineEditing}) {
    // Removal waits until the walk is over, because taking an item out frees the list node the
    // loop is standing on.
    std::vector<WebKitContextMenuItem*> unwanted;
    WebKitContextMenuItem* select_all = nullptr;
    for (GList* at = webkit_context_menu_get_items(menu); at != nullptr; at = at->next) {
      auto* item = static_cast<WebKitContextMenuItem*>(at->data);
      const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
      if (dropped(action) || (is_spelling_choice(action) && !enabled(item))) {
        unwanted.push_back(item);
      }
      if (action == WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL) select_all = item;
    }
    for (WebKitContextMenuItem* item : unwanted) webkit_context_menu_remove(menu, item);
    // The engine's own wording is not the Edit menu's in every language.
    if (select_all != nullptr) {
      // The position is looked up after the removals, which shift it. With Select All at 6, the
      // new item goes in at 6, the old one moves to 7 and is then removed, so its neighbours keep
      // their places.
      const gint at = g_list_index(webkit_context_menu_get_items(menu), select_all);
      webkit_context_menu_insert(menu,
                                 webkit_context_menu_item_new_from_stock_action_with_label(
                                     WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
                                     context_item_label(ContextItem::kSelectAll)),
                                 at);
      webkit_context_menu_remove(menu, select_all);
    }
    // FALSE lets WebKit show the menu as it now stands; TRUE would suppress it.
    return FALSE;
  }

  webkit_context_menu_remove_all(menu);
  const std::string link = target.link.value_or("");
  const std::string image = target.image.value_or("");
  const std::string email = email_address(link).value_or("");
  for (ContextItem item : items) {
    // Stays null for an item that no branch knows, and such an item is then skipped rather than
    // appended.
    WebKitContextMenuItem* made = nullptr;
    if (item == ContextItem::kSeparator) {
      made = webkit_context_menu_item_new_separator();
    } else if (const auto action = stock_action(item)) {
      made = webkit_context_menu_item_new_from_stock_action_with_label(*action,
                                                                       context_item_label(item));
    } else if (item == ContextItem::kOpenLinkInBrowser || item == ContextItem::kSendEmail) {
      // Both items hand over the whole link, so a mail link keeps its scheme and goes out the same
      // way as a web link. Copying an address uses the part that email_address took out of the
      // link instead.
      made = own(self->open_externally_.get(), item, &link);
    } else if (item == ContextItem::kCopyEmailAddress) {
      made = own(self->copy_email_.get(), item, &email);
    } else if (item == ContextItem::kSaveImageAs) {
      made = own(self->save_image_.get(), item, &image);
    } else if (item == ContextItem::kPrint) {
      made = own(self->print_.get(), item, nullptr);
    }
    if (made != nullptr) webkit_context_menu_append(menu, made);
  }
  return FALSE;
}

void PageContextMenu::on_open_externally(GSimpleAction*, GVariant* uri, PageContextMenu* self) {
  // GSimpleAction refuses a parameter that is not of the declared type, so `uri` is a string here
  // and not null. The same holds for the copy and save handlers.
  self->actions_.open_externally(g_variant_get_string(uri, nullptr));
}

void PageContextMenu::on_copy_email(GSimpleAction*, GVariant* address, PageContextMenu* self) {
  WebKitWebView* view = self->view_.get();
  // The view is held weakly and may have gone between the menu opening and the choice.
  if (view == nullptr) return;
  GtkClipboard* clipboard =
      gtk_widget_get_clipboard(GTK_WIDGET(view), GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, g_variant_get_string(address, nullptr), -1);
}

void PageContextMenu::on_save_image(GSimpleAction*, GVariant* uri, PageContextMenu* self) {
  WebKitWebView* view = self->view_.get();
  if (view == nullptr || self->save_dialog_) return;  // one dialog at a time
  // Kept for on_save_response, which runs after this method has returned. It is set after the
  // check for an open dialog, so a second request cannot change the image that dialog is for.
  self->saving_ = g_variant_get_string(uri, nullptr);
  // A native chooser is not a widget owned by a window: it lasts as long as a reference to it
  // does, so save_dialog_ must hold it until the response.
  self->save_dialog_.reset(gtk_file_chooser_native_new(tr("Save Image"), toplevel_of(view),
                                                       GTK_FILE_CHOOSER_ACTION_SAVE, tr("_Save"),
                                                       tr("_Cancel")));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(self->save_dialog_.get());
  // Replacing a file there is the dialog's own question, never a silent one.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, image_file_name(self->saving_).c_str());
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads != nullptr) gtk_file_chooser_set_current_folder(chooser, downloads);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(self->save_dialog_.get()), TRUE);
  self->connections_.add(glib::connect_signal(GTK_NATIVE_DIALOG(self->save_dialog_.get()),
                                              "response", on_save_response, self));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(self->save_dialog_.get()));
}

void PageContextMenu::on_save_response(GtkNativeDialog* dialog, gint response,
                                       PageContextMenu* self) {
  // Still inside the dialog's own signal: let it go after.
  glib::GObjectPtr<GtkFileChooserNative> done = std::move(self->save_dialog_);
  // From here save_dialog_ is empty and another save may begin. The idle callback holds the
  // reference meanwhile, so `dialog` remains usable for the rest of this handler.
  glib::post_idle([held = std::make_shared<glib::GObjectPtr<GtkFileChooserNative>>(
                       std::move(done))] {});
  if (response != GTK_RESPONSE_ACCEPT) return;
  const glib::GCharPtr path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
  WebKitWebView* view = self->view_.get();
  // The path is null when the chosen place has no local file name.
  if (!path || view == nullptr) return;
  // A file there now is one the dialog asked about and the user chose to replace.
  const bool replace = g_file_test(path.get(), G_FILE_TEST_EXISTS);
  // A new name arrives with `replace` false, an existing file's name with true.
  self->actions_.save_to(view, self->saving_, path.get(), replace);
}

void PageContextMenu::on_print(GSimpleAction*, GVariant*, PageContextMenu* self) {
  WebKitWebView* view = self->view_.get();
  if (view == nullptr) return;
  // Printing goes on after the dialog has closed, so the operation is held in a member rather than
  // a local. The next print replaces it.
  self->printing_.reset(webkit_print_operation_new(view));
  webkit_print_operation_run_dialog(self->printing_.get(), toplevel_of(view));
}

}  // namespace shell::gtk
