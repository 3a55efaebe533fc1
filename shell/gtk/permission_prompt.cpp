/*
 * Settles the permission requests of web views, from remembered answers or by asking the user. A
 * request is retained under a number, classified and given to prompts_, which answers with steps;
 * carry_out performs them on WebKit and GTK. The user's response, a view's end and a change in the
 * site permissions window take the same path, so requests_ and prompt_ change in step with
 * prompts_. Answers to be remembered go out through store_, whose outcome comes back to kept.
 */
#include "shell/gtk/permission_prompt.hpp"

#include <utility>

#include "shell/core/stored_file.hpp"
#include "shell/gtk/webkit_ptr.hpp"

namespace shell::gtk {
namespace {

using glib::connect_signal;
using glib::retain;

// WebKit's request types in the core's terms.
PermissionRequest classify(WebKitPermissionRequest* request) {
  // A request of none of the kinds below keeps the type PermissionRequest starts with. One media
  // request can set several flags: a video call asks for camera and microphone together.
  PermissionRequest what;
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    what.type = PermissionRequestType::kNotifications;
  } else if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    what.type = PermissionRequestType::kGeolocation;
  } else if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    what.type = PermissionRequestType::kUserMedia;
    what.screen = webkit_user_media_permission_is_for_display_device(media);
    what.camera = webkit_user_media_permission_is_for_video_device(media);
    what.microphone = webkit_user_media_permission_is_for_audio_device(media);
  } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    what.type = PermissionRequestType::kClipboardRead;
  } else if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
    what.type = PermissionRequestType::kPointerLock;
  } else if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) {
    what.type = PermissionRequestType::kProtectedMedia;
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    what.type = PermissionRequestType::kDeviceInfo;
  }
  return what;
}

SecurityOriginList security_origins(const std::vector<std::string>& origins) {
  // No origins leave this null, which is GLib's empty list. Prepending avoids a walk to the end
  // for each origin and leaves the list in reverse order.
  GList* list = nullptr;
  for (const auto& origin : origins) {
    list = g_list_prepend(list, webkit_security_origin_new_for_uri(origin.c_str()));
  }
  return SecurityOriginList(list);
}

GtkResponseType response_of(PromptAnswer answer) {
  // The inverse of answer_of for the three buttons: kDeny becomes REJECT and reads back as kDeny,
  // while kDismissed leaves the switch and becomes CANCEL, the "Not Now" button.
  switch (answer) {
    case PromptAnswer::kAllow:
      return GTK_RESPONSE_ACCEPT;
    case PromptAnswer::kDeny:
      return GTK_RESPONSE_REJECT;
    case PromptAnswer::kDismissed:
      break;
  }
  return GTK_RESPONSE_CANCEL;
}

// "Not Now", Escape and closing the prompt are no answer.
PromptAnswer answer_of(gint response) {
  if (response == GTK_RESPONSE_ACCEPT) return PromptAnswer::kAllow;
  if (response == GTK_RESPONSE_REJECT) return PromptAnswer::kDeny;
  // Reached by elimination, not by a test for CANCEL, because Escape and the window's close button
  // arrive as GTK_RESPONSE_DELETE_EVENT.
  return PromptAnswer::kDismissed;
}

// What the store holds. Anything but a readable regular file is no answers, said in
// one line; a damaged file is kept aside before the first answer is written over it.
PermissionDecisions remembered_in(FileWriter& store) {
  auto text = read_stored_file(store.path());
  if (!text) {
    g_printerr("%s; no permission answers are remembered from it\n", text.error().message.c_str());
    return PermissionDecisions();
  }
  // No text without an error is not worth a message: it starts with nothing remembered.
  if (!text.value()) return PermissionDecisions();
  PermissionDecisions decisions = PermissionDecisions::parse(*text.value());
  if (decisions.damaged()) {
    g_printerr("%s is damaged: no permission answers are remembered from it, and it is kept "
               "aside before an answer is stored\n",
               store.path().c_str());
    store.keep_aside_first();
  }
  return decisions;
}

}  // namespace



// Members are initialised in the order of their declaration, so store_ has to be declared before
// prompts_, whose initialiser reads the store's path and may ask it to keep a damaged file aside.
// The callbacks hold `this`, so the object must stay at its address.
SitePermissionPrompts::SitePermissionPrompts(WebKitWebContext* context, std::string store,
                                 std::shared_ptr<MainDispatcher> main, const ViewRegistry& views,
                                 App& app)
    : registry_(views),
      app_(app),
      store_(std::move(store), std::move(main),
             [this](const FileWriter::Outcome& outcome) { kept(outcome); }),
      prompts_(remembered_in(store_), [this](std::string text) { store_.write(std::move(text)); },
               g_get_application_name() != nullptr ? g_get_application_name() : ""),
      initialize_notifications_(connect_signal(context, "initialize-notification-permissions",
                                               &on_initialize_notifications, this)) {}

// The record's address is the signal's user data, so the record must not move while the
// connection, which it holds itself, lives.
void SitePermissionPrompts::attach(WebKitWebView* view) {
  View& attached = views_.add(this, view, &on_view_destroyed);
  attached.connections.add(
      connect_signal(view, "permission-request", &on_permission_request, &attached));
}

gboolean SitePermissionPrompts::on_permission_request(WebKitWebView* view,
                                                WebKitPermissionRequest* request, View* attached) {
  SitePermissionPrompts* self = attached->owner;
  const RequestId id = self->next_request_++;
  // Stored before prompts_ is asked, since the steps may answer this very request at once and
  // carry_out finds it by its number.
  self->requests_[id] = retain(request);
  // None while a main-frame load is under way: refused then, and nothing remembered.
  const std::string page = self->registry_.shown_document(view).asking();
  const auto own = self->registry_.own_origin(view);
  self->carry_out(
      self->prompts_.requested(id, attached->id, classify(request), page,
                               own ? std::optional<std::string_view>(*own) : std::nullopt));
  // Claims the request even while the user has still to answer; otherwise WebKit's default
  // handling would deny it.
  return TRUE;
}

void SitePermissionPrompts::on_view_destroyed(WebKitWebView*, View* attached) {
  SitePermissionPrompts* self = attached->owner;
  // Copied, because the record is still needed for its number when it is removed below.
  const WindowId id = attached->id;
  // Comes before the removal, so that a next prompt in these steps can still look up its window
  // among the views.
  self->carry_out(self->prompts_.window_gone(id));
  self->views_.remove(id);
}

void SitePermissionPrompts::carry_out(PermissionPrompts::Steps steps) {
  // Withdrawn first: a prompt shown at the end of the same steps uses the same slot, and a later
  // reset would take that one down.
  if (steps.withdraw_prompt) prompt_.reset();
  for (const auto& answer : steps.answers) {
    auto found = requests_.find(answer.request);
    if (found == requests_.end()) continue;
    // Taken out of the map before WebKit is called, so a request is answered once even if the call
    // leads back here. For request 7 the entry is moved out and erased, the answer given, and the
    // reference dropped at the end of the round.
    const glib::GObjectPtr<WebKitPermissionRequest> request = std::move(found->second);
    requests_.erase(found);
    if (answer.allowed) {
      webkit_permission_request_allow(request.get());
    } else {
      webkit_permission_request_deny(request.get());
    }
  }
  if (steps.prompt) show_prompt(*steps.prompt);
}

void SitePermissionPrompts::show_prompt(const PermissionPrompts::Prompt& prompt) {
  const View* attached = views_.find(prompt.window);
  // A null parent is allowed by GTK: the prompt then stands on its own.
  GtkWindow* parent = attached != nullptr ? attached->window() : nullptr;
  const PromptTexts& texts = prompt.texts;
  // The text goes in as an argument of "%s", so a percent sign in it is shown and not read as a
  // format.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", texts.question.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", texts.detail.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), texts.title.c_str());
  // A message dialog names itself by its kind ("Question") to a screen reader, over
  // any title; the prompt is announced by the title the window shows.
  atk_object_set_name(gtk_widget_get_accessible(dialog), texts.title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), texts.not_now.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), texts.deny.c_str(), GTK_RESPONSE_REJECT);
  gtk_dialog_add_button(GTK_DIALOG(dialog), texts.allow.c_str(), GTK_RESPONSE_ACCEPT);
  // What Enter picks; it matches one of the three buttons just added.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), response_of(prompt.default_answer));
  prompt_.emplace();
  prompt_->dialog.reset(dialog);
  // Held beside the dialog, so resetting prompt_ lets go of both.
  prompt_->response = connect_signal(GTK_DIALOG(dialog), "response", &on_prompt_response, this);
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
}

void SitePermissionPrompts::on_prompt_response(GtkDialog*, gint response, SitePermissionPrompts* self) {
  // Cleared before the answer is passed on, because carry_out may put the next prompt in prompt_.
  // The dialog may be gone after this line; only the copied response is used.
  self->prompt_.reset();
  self->carry_out(self->prompts_.answered(answer_of(response)));
  // A window already created lists the remembered answers, which this response may have changed.
  if (self->site_permissions_) self->site_permissions_->refresh();
}

void SitePermissionPrompts::kept(const FileWriter::Outcome& outcome) {
  if (outcome.kept_aside) {
    g_printerr("%s was damaged and is kept as %s\n", store_.path().c_str(),
               outcome.kept_aside->c_str());
  }
  // prompts_ hears how the write ended and decides whether the user gets a notice.
  if (auto notice = prompts_.keeping_ended(outcome.written)) {
    app_.tell_user(*notice);
  }
}

void SitePermissionPrompts::show_site_permissions(GtkWindow* parent) {
  // Created on first use and kept, so later calls present the same window. A change made in it can
  // produce steps and so runs through carry_out.
  if (!site_permissions_) {
    site_permissions_ = std::make_unique<SitePermissionsWindow>(SitePermissionsWindow::Calls{
        [this] { return prompts_.site_permissions(); },
        [this](const RememberedAnswer& answer) { carry_out(prompts_.change(answer)); },
        [this](const RememberedAnswer& answer) {
          prompts_.forget(answer.origin, answer.permission);
        },
    });
  }
  site_permissions_->present(parent);
}

void SitePermissionPrompts::on_initialize_notifications(WebKitWebContext* context,
                                                  SitePermissionPrompts* self) {
  // An origin in neither list stays undecided for its page, which then has to ask. These locals
  // own both lists until the function returns.
  const SecurityOriginList allowed = security_origins(self->prompts_.notification_origins(true));
  const SecurityOriginList denied = security_origins(self->prompts_.notification_origins(false));
  webkit_web_context_initialize_notification_permissions(context, allowed.get(), denied.get());
}

}  // namespace shell::gtk
