// The GTK backend of shell::run: a GtkApplication, its windows, and the page channel.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/core/builder.hpp"
#include "shell/core/closing.hpp"
#include "shell/core/cookie_store.hpp"
#include "shell/core/default_menu.hpp"
#include "shell/core/window_duties.hpp"
#include "shell/core/window_registry.hpp"
#include "shell/core/diagnostics.hpp"
#include "shell/core/languages.hpp"
#include "shell/core/page_channel.hpp"
#include "shell/core/page_set.hpp"
#include "shell/core/permissions.hpp"
#include "shell/core/private_folder.hpp"
#include "shell/core/process.hpp"
#include "shell/core/runtime.hpp"
#include "shell/glib/glib_ptr.hpp"
#include "shell/gtk/appearance.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/language.hpp"
#include "shell/gtk/launcher.hpp"
#include "shell/gtk/menu.hpp"
#include "shell/gtk/notifications.hpp"
#include "shell/gtk/permission_prompt.hpp"
#include "shell/gtk/spelling.hpp"
#include "shell/gtk/web_context_hardening.hpp"
#include "shell/gtk/web_window.hpp"
#include "shell/gtk/website_data.hpp"

namespace shell {
namespace gtk {
namespace {

class GlibDispatcher final : public MainDispatcher {
 public:
  GlibDispatcher() : main_(std::this_thread::get_id()) {}

  bool on_main_thread() const override { return std::this_thread::get_id() == main_; }

  // GLib's idle sources may be added from any thread.
  void post(std::function<void()> work) override {
    glib::post_idle(std::move(work), G_PRIORITY_DEFAULT);
  }

 private:
  const std::thread::id main_;
};

using glib::GBytesPtr;
using glib::GCharPtr;
using glib::GErrorPtr;
using glib::GObjectPtr;

// Serves the local page set under its scheme.
void serve_local_page(WebKitURISchemeRequest* request, gpointer data) {
  const auto* pages = static_cast<const PageSet*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<ServedPage> page;
  if (pages != nullptr) page = pages->serve(path != nullptr ? path : "/");
  if (!page) {
    const GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  auto* bytes = new std::vector<std::uint8_t>(std::move(page->bytes));
  const GBytesPtr body(g_bytes_new_with_free_func(
      bytes->data(), bytes->size(),
      [](gpointer owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, bytes));
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body.get()));
  webkit_uri_scheme_request_finish(request, stream.get(),
                                   static_cast<gint64>(g_bytes_get_size(body.get())),
                                   page->media_type.c_str());
}

class GtkApp final : public Runtime,
                     private ApplicationDuties,
                     private DownloadsHost,
                     private WindowHost,
                     private ViewRegistry {
 public:
  GtkApp(AppBuilder builder, Context context)
      : Runtime(std::move(builder), std::move(context), std::make_shared<GlibDispatcher>()) {}

  Result<int> run() {
    use_desktop_language(context().package.package_name);
    // While this is the only thread: the web processes inherit the environment.
    web_caches_ = web_process_caches(folders().cache);
    use_web_process_caches(web_caches_);
    sandbox_probe_ = std::make_unique<SandboxProbe>();
    app_.reset(gtk_application_new(context().identifier.c_str(), G_APPLICATION_HANDLES_OPEN));
    if (!app_) return Error{"the application object could not be created"};
    // The application ships no resources; looking for them would open the icon theme,
    // and with it the theme's style sheet, ahead of the start page's load.
    g_application_set_resource_base_path(G_APPLICATION(app_.get()), nullptr);
    const std::string summary = command_line_summary(context().product_name);
    g_application_set_option_context_summary(G_APPLICATION(app_.get()), summary.c_str());
    // Window managers and desktop entries know the program by this name, whatever the
    // executable file is called.
    const GCharPtr program(g_ascii_strdown(context().product_name.c_str(), -1));
    g_set_prgname(program.get());
    g_set_application_name(context().product_name.c_str());
    // After the program's name, which GTK gives its windows as their class.
    choose_renderer_for_display();
    // Diagnostics go to GLib's log as debug messages of the program's own domain:
    // silent unless G_MESSAGES_DEBUG names the domain (or "all").
    set_diagnostic_sink([domain = std::string(program.get())](std::string_view message) {
      g_log(domain.c_str(), G_LOG_LEVEL_DEBUG, "%.*s", static_cast<int>(message.size()),
            message.data());
    });
    connections_.add(glib::connect_signal(app_.get(), "startup", on_startup, this));
    connections_.add(glib::connect_signal(app_.get(), "activate", on_activate, this));
    connections_.add(glib::connect_signal(app_.get(), "open", on_open, this));
    // A request to end from the session or the terminal ends the application as Quit
    // does, the downloads ended cleanly; asked again, it ends at once.
    for (const int signal : {SIGTERM, SIGINT}) {
      end_signals_.push_back(std::make_unique<glib::UnixSignalWatch>(signal, [this] { end(); }));
    }
    auto args = process_arguments();
    const int status =
        g_application_run(G_APPLICATION(app_.get()), static_cast<int>(args.size()), args.data());
    if (!build_error_.empty()) return Error{build_error_};
    return status;
  }

  void exit() override {
    if (app_) g_application_quit(G_APPLICATION(app_.get()));
  }

  void tell_user(const std::string& notice) override { show_notice(notice); }

  Launcher& launcher() override { return launcher_; }

  Result<WindowHandle> create_window(const WindowDescription& description) override {
    if (!web_context_) return Error{"the application is not running"};
    auto channel = std::make_shared<WindowChannel>(description.label, dispatcher());
    WebViewSetup setup;
    setup.context = web_context_.get();
    setup.icon = icon_.get();
    setup.icon_name = context().identifier;
    setup.product_name = context().product_name;
    setup.channel = Runtime::channel();
    setup.local_scheme = context().local_scheme;
    setup.shell_scripts = shell_world_scripts();
    auto window = WebWindow::create(app_.get(), description, setup, *this, channel);
    if (!window) return window.error();
    windows_.add(std::move(window).value());
    return WindowHandle(channel);
  }

 private:
  // What the windows tell and ask (WindowHost).
  void window_built(GtkApplicationWindow* window, WebKitWebView* view, FindBar& find_bar) override {
    if (uses_default_menu()) install_window_actions(window, view, find_bar, context().package);
  }
  void document_committed(const std::string& label) override { page_committed(label); }
  void route_permission_requests(WebKitWebView* view) override {
    if (permissions_) permissions_->attach(view);
  }
  void route_notifications(WebKitWebView* view) override {
    if (notifications_) notifications_->attach(view);
  }
  void editing_near() override { enable_spelling_soon(); }
  GtkWidget* new_bottom_bar() override { return downloads_ ? downloads_->new_bar() : nullptr; }
  void download_blocked(const std::string& page) override {
    if (downloads_) downloads_->blocked(page);
  }
  bool downloads_running() const override { return downloads_ && downloads_->running(); }
  void cancel_downloads() override {
    if (downloads_) downloads_->cancel_all();
  }
  void page_question_shown(bool shown) override {
    pages_asking_ = shown ? pages_asking_ + 1 : std::max(pages_asking_, 1u) - 1;
    hold_logout();
  }
  // The user's own choice of a link, handed to the desktop through the launcher the
  // opener uses.
  void open_externally(const std::string& uri) override {
    launcher_.open_uri(uri, [](Result<void> outcome) {
      if (!outcome) diagnose("a link could not be handed to the desktop");
    });
  }
  void save_to(WebKitWebView* view, const std::string& uri, const std::string& path,
               bool replace) override {
    if (downloads_) downloads_->save_to(view, uri, path, replace);
  }

  WindowState* window_state(std::string_view label) override {
    WebWindow* window = window_labelled(label);
    return window != nullptr ? window->state() : nullptr;
  }

  std::vector<std::string> window_labels() const override { return windows_.labels(); }

  void present_windows() override {
    windows_.for_each([](WebWindow& window) { window.present(); });
  }

  void deliver_event(std::string_view label, const std::string& detail_json) override {
    if (WebWindow* window = window_labelled(label)) window->deliver_event(detail_json);
  }

  // Loading the dictionaries holds the main loop for a long while (a tenth of a
  // second for French), so it waits for the user to come to a text field: at start
  // it would hold back the start page, once a page has loaded the user's next action
  // (a reload, a click) would wait for it.
  void enable_spelling_soon() {
    if (std::exchange(spelling_asked_, true)) return;
    spelling_.start_ms(0, [this] { enable_spelling(web_context_.get()); });
  }

  // A clicked mail or phone link goes where the opener would send it, within the
  // opener's URL scope.
  void hand_to_desktop(const std::string& uri) override {
    const auto& permissions = context().permissions;
    if (!permissions) return;
    // A text message link is no address of the opener's scope (a page may not open one
    // through it), but a clicked one goes to the desktop as a phone link does: the
    // navigation decided it under the same rules.
    const bool text_message = uri.starts_with("sms:");
    if (!text_message && !check_open_url_scope(permissions->group_scope("opener"), uri)) return;
    launcher_.open_uri(uri, [](Result<void> outcome) {
      if (!outcome) diagnose("a clicked link could not be handed to the desktop");
    });
  }

  // The session or the terminal asks the application to end.
  void end() {
    // A window may close from this, which takes it out of windows_ (freed later).
    std::vector<WebWindow*> shown;
    windows_.for_each([&shown](WebWindow& window) { shown.push_back(&window); });
    if (end_requests_++ == 0 && !shown.empty()) {
      for (WebWindow* window : shown) window->end_requested();
    } else {
      if (downloads_) downloads_->cancel_all();
      g_application_quit(G_APPLICATION(app_.get()));
    }
  }

  // While a download runs or a page asks to keep the user, the session is asked not to
  // log out without asking first.
  void hold_logout() {
    const auto reason = logout_hold_reason(downloads_running(), pages_asking_ > 0);
    if (reason == logout_held_for_) return;
    if (logout_hold_ != 0) gtk_application_uninhibit(app_.get(), std::exchange(logout_hold_, 0));
    logout_held_for_ = reason;
    if (!reason) return;
    WebWindow* first = windows_.find([](const WebWindow&) { return true; });
    GtkWindow* window = first != nullptr ? first->window() : nullptr;
    logout_hold_ = gtk_application_inhibit(app_.get(), window, GTK_APPLICATION_INHIBIT_LOGOUT,
                                           reason->c_str());
  }

  // In every window: there is one, and what it says concerns the whole application.
  void show_notice(const std::string& text) {
    windows_.for_each([&text](WebWindow& window) { window.show_notice(text); });
  }

  WebWindow* window_labelled(std::string_view label) const { return windows_.labelled(label); }

  static void on_startup(GApplication*, GtkApp* self) {
    if (auto built = self->build(); !built) {
      self->build_error_ = built.error().message;
      g_application_quit(G_APPLICATION(self->app_.get()));
    }
  }

  static void on_activate(GApplication*, GtkApp* self) {
    if (!self->build_error_.empty()) return;
    self->activated();
  }

  static void on_open(GApplication*, GFile** files, gint count, gchar*, GtkApp* self) {
    if (!self->build_error_.empty()) return;
    std::vector<std::string> urls;
    urls.reserve(static_cast<size_t>(count));
    for (gint i = 0; i < count; ++i) {
      const GCharPtr uri(g_file_get_uri(files[i]));
      if (uri) urls.emplace_back(uri.get());
    }
    // GLib parsed its own copy of the arguments; the process's own show the links
    // (and their tokens) to every user until overwritten.
    forget_process_arguments();
    self->opened(urls);
  }

  ApplicationFolders folders() const {
    return application_folders(g_get_user_data_dir(), g_get_user_cache_dir(), context().identifier);
  }

  // Creates what the application needs before any window: its duties (the web context
  // with persistent website data, the local pages, downloads, prompts, notifications,
  // the menu), the default icon and the plug-ins.
  Result<void> build() {
    const Icon& icon = context().default_window_icon;
    if (!icon.rgba.empty() && icon.rgba.size() == size_t{icon.width} * icon.height * 4) {
      icon_.reset(gdk_pixbuf_new_from_data(
          icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
          static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr));
    }
    appearance_ =
        std::make_unique<Appearance>(g_application_get_dbus_connection(G_APPLICATION(app_.get())));
    if (auto done = take_on_application_duties(*this); !done) return done;
    return initialize_plugins();
  }

  // The application's duties (ApplicationDuties), in their order.
  Result<void> make_private_folders() override {
    const ApplicationFolders own = folders();
    // Cookies and site storage are the user's sign-ins: no other user may enter.
    // The web processes' own caches (use_web_process_caches): the one part of the
    // cache folder they reach, kept between runs.
    for (const auto& folder :
         {own.data, own.cache, web_caches_.media_registry, web_caches_.shaders}) {
      if (auto made = make_private_folder(folder); !made) return made.error();
    }
    return success();
  }

  Result<void> open_confined_web_engine() override {
    const ApplicationFolders own = folders();
    const std::string& data_dir = own.data;
    const std::string& cache_dir = own.cache;
    speculative_loads_ = std::make_unique<SpeculativeLoadGuard>(cache_dir);
    const GObjectPtr<WebKitWebsiteDataManager> manager(
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr));
    if (!manager) return Error{"the website data store could not be opened"};
    web_context_.reset(new_bounded_web_context(manager.get()));
    if (!web_context_) return Error{"the web context could not be created"};
    if (auto confined = confine_web_content(web_context_.get(), *sandbox_probe_, web_caches_);
        !confined) {
      return confined;
    }
    // The hand-back load, whose address holds the token, keeps its response out of
    // the disk cache (WebWindow::hand_back); speculative_loads_ keeps the rest off.
    use_browser_caches(web_context_.get());
    // Pages are asked for the desktop's languages (Accept-Language, navigator.languages);
    // without one (the C locale), for English: WebKit's own default would be "C".
    const std::vector<std::string> tags = page_languages(desktop_languages());
    std::vector<const gchar*> languages;
    for (const auto& tag : tags) languages.push_back(tag.c_str());
    languages.push_back(nullptr);
    webkit_web_context_set_preferred_languages(web_context_.get(), languages.data());
    const GCharPtr cookies(g_build_filename(data_dir.c_str(), "cookies.sqlite", nullptr));
    // Before the engine opens it: a damaged store would keep no cookie ever again.
    if (auto told = look_after_cookie_store(cookies.get(), std::time(nullptr))) {
      g_printerr("%s\n", told->c_str());
    }
    webkit_cookie_manager_set_persistent_storage(
        webkit_web_context_get_cookie_manager(web_context_.get()), cookies.get(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return success();
  }

  void serve_local_pages() override {
    const Context& ctx = context();
    // The local pages, which pages of other schemes may neither load nor frame.
    const std::string& scheme = ctx.local_scheme;
    webkit_web_context_register_uri_scheme(web_context_.get(), scheme.c_str(), serve_local_page,
                                           const_cast<PageSet*>(ctx.pages.get()), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
    webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  }

  void route_downloads() override {
    const Context& ctx = context();
    const std::string data_dir = folders().data;
    const GCharPtr seal_key(g_build_filename(data_dir.c_str(), "download-notices.key", nullptr));
    downloads_ = std::make_unique<Downloads>(G_APPLICATION(app_.get()), web_context_.get(),
                                             ctx.download_workspace_prefix, seal_key.get(), views(),
                                             downloads_host());
  }

  // What the downloads ask (DownloadsHost). While one runs, the logout is held.
  DownloadsHost& downloads_host() { return *this; }
  void downloads_running_changed(bool) override { hold_logout(); }
  // Saved files are opened and shown through the launcher the opener uses. Its words may
  // hold the file's name, which the page chose: the diagnostic leaves them out. The
  // application stays until the desktop has the file: started by the desktop only for a
  // notice's button, it would otherwise end first.
  Launcher::Done held_until_told(const char* failure) {
    GApplication* app = G_APPLICATION(app_.get());
    g_application_hold(app);
    return [app, failure](Result<void> outcome) {
      g_application_release(app);
      if (!outcome) diagnose(failure);
    };
  }
  void open_saved_file(const std::string& path) override {
    const GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (uri) launcher_.open_uri(uri.get(), held_until_told("a saved download could not be opened"));
  }
  void show_saved_file(const std::string& path) override {
    launcher_.reveal_file(path, held_until_told("a saved download could not be shown"));
  }

  void offer_permission_prompts() override {
    const std::string data_dir = folders().data;
    const GCharPtr decisions(g_build_filename(data_dir.c_str(), "permissions.json", nullptr));
    permissions_ = std::make_unique<SitePermissionPrompts>(
        web_context_.get(), decisions.get(), dispatcher(), views(), *this);
  }

  void offer_notifications() override {
    notifications_ = std::make_unique<DesktopNotifications>(app_.get(), views());
  }

  void show_menu() override {
    // The default menu is installed here, before any window exists.
    if (uses_default_menu()) {
      install_default_menu(app_.get(), application_menu(context().package.name, MenuDesktop::kLinux),
                           *permissions_);
    }
  }

  void window_destroyed(WebWindow* gone) override {
    std::shared_ptr<WebWindow> released = windows_.take(gone);
    if (!released) return;
    // GTK is still inside the destroy handler: free the wrapper once it returns.
    glib::post_idle([released = std::move(released)]() mutable { released.reset(); });
  }

  // The origin whose pages may download and ask for permissions in this view.
  const ViewRegistry& views() const { return *this; }

  WebWindow* window_of(WebKitWebView* view) const {
    return windows_.find([view](const WebWindow& w) { return w.view() == view; });
  }

  std::optional<std::string> own_origin(WebKitWebView* view) const override {
    const WebWindow* window = window_of(view);
    if (window == nullptr || window->own_origin().empty()) return std::nullopt;
    return window->own_origin();
  }

  ShownDocument shown_document(WebKitWebView* view) const override {
    const WebWindow* window = window_of(view);
    return window != nullptr ? window->shown() : ShownDocument();
  }

  WebWindow* window_for(GtkWindow* gtk_window) const {
    return windows_.find([gtk_window](const WebWindow& w) { return w.window() == gtk_window; });
  }

  // Marshals a message of the native channel into the runtime and its answer back
  // into the page.
  void page_message_received(GtkWindow* gtk_window, WebKitWebView* view, JSCValue* value,
                             WebKitScriptMessageReply* reply) override {
    // The reply and the script context outlive this call when the answer comes later.
    auto held_reply = std::shared_ptr<WebKitScriptMessageReply>(
        webkit_script_message_reply_ref(reply), webkit_script_message_reply_unref);
    std::shared_ptr<JSCContext> js = glib::share(glib::retain(jsc_value_get_context(value)));
    auto dispatcher = this->dispatcher();
    Reply answer = [held_reply, js, dispatcher](Result<nlohmann::json> result) {
      dispatcher->run_or_post([held_reply, js, text = page_channel::reply_json(result)]() {
        const GObjectPtr<JSCValue> out(jsc_value_new_from_json(js.get(), text.c_str()));
        webkit_script_message_reply_return_value(held_reply.get(), out.get());
      });
    };

    const GCharPtr json(jsc_value_to_json(value, 0));
    PageMessage message;
    message.body = nlohmann::json::parse(json ? json.get() : "", nullptr, false);
    const WebWindow* window = window_for(gtk_window);
    message.window_label = window != nullptr ? window->label() : std::string();
    const char* view_uri = webkit_web_view_get_uri(view);
    message.view_uri = view_uri != nullptr ? view_uri : "";
    page_message(std::move(message), answer);
  }

  GioLauncher launcher_;
  GObjectPtr<GtkApplication> app_;
  std::unique_ptr<SpeculativeLoadGuard> speculative_loads_;  // outlives the web context
  std::unique_ptr<SandboxProbe> sandbox_probe_;
  WebProcessCaches web_caches_;
  GObjectPtr<WebKitWebContext> web_context_;
  GObjectPtr<GdkPixbuf> icon_;
  // Before the windows, so that they go after them.
  std::unique_ptr<Appearance> appearance_;
  std::unique_ptr<Downloads> downloads_;
  std::unique_ptr<SitePermissionPrompts> permissions_;
  std::unique_ptr<DesktopNotifications> notifications_;
  WindowRegistry<WebWindow> windows_;
  std::string build_error_;
  std::vector<std::unique_ptr<glib::UnixSignalWatch>> end_signals_;
  unsigned end_requests_ = 0;
  unsigned pages_asking_ = 0;
  guint logout_hold_ = 0;
  std::optional<std::string> logout_held_for_;
  bool spelling_asked_ = false;
  glib::Timeout spelling_;
  glib::SignalConnections connections_;
};

}  // namespace
}  // namespace gtk

Result<int> run(AppBuilder builder, Context context) {
  gtk::GtkApp app(std::move(builder), std::move(context));
  return app.run();
}

}  // namespace shell
