// The GTK backend of shell::run: a GtkApplication, its windows, and the page channel.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/core/app.hpp"
#include "shell/core/bridge.hpp"
#include "shell/core/builder.hpp"
#include "shell/core/core_commands.hpp"
#include "shell/core/default_menu.hpp"
#include "shell/core/fatal.hpp"
#include "shell/core/page_set.hpp"
#include "shell/core/permissions.hpp"
#include "shell/core/process.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/menu.hpp"
#include "shell/gtk/web_window.hpp"
#include "shell/gtk/window_commands.hpp"

namespace shell {
namespace gtk {
namespace {

class GlibDispatcher final : public MainDispatcher {
 public:
  GlibDispatcher() : main_(std::this_thread::get_id()) {}

  bool on_main_thread() const override { return std::this_thread::get_id() == main_; }

  void post(std::function<void()> work) override {
    using Work = std::function<void()>;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<Work*>(data))();
          return G_SOURCE_REMOVE;
        },
        new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
  }

 private:
  const std::thread::id main_;
};

// A page counts as local only when the web view shows a page of the local page
// scheme and the page's own report of its address (made in the shell's script
// world, out of the page's reach) agrees with the web view.
bool is_local_page(const char* view_uri, const std::string& reported) {
  return view_uri != nullptr && reported == view_uri && is_local_page_url(view_uri);
}

// Serves the local page set under its scheme.
void serve_local_page(WebKitURISchemeRequest* request, gpointer data) {
  const auto* pages = static_cast<const PageSet*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<ServedPage> page;
  if (pages != nullptr) page = pages->serve(path != nullptr ? path : "/");
  if (!page) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* bytes = new std::vector<std::uint8_t>(std::move(page->bytes));
  GBytes* body = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(),
      [](gpointer owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(body)),
                                   page->media_type.c_str());
  g_object_unref(stream);
  g_bytes_unref(body);
}

std::string user_dir(const char* base, const std::string& identifier) {
  GCharPtr path(g_build_filename(base, identifier.c_str(), nullptr));
  return path.get();
}

class GtkApp final : public App, private WindowInspector, private PageEvents {
 public:
  GtkApp(AppBuilder builder, Context context)
      : context_(std::move(context)),
        plugins_(builder.take_plugins()),
        setup_(builder.setup_hook()),
        default_menu_(builder.default_menu()),
        dispatcher_(std::make_shared<GlibDispatcher>()),
        bridge_(*this, make_authority(context_.permissions),
                [this](App& app, const Invocation& invocation, const Reply& reply) {
                  return handle_core_command(app, invocation, reply, *this, *this);
                }) {}

  ~GtkApp() override = default;

  Result<int> run() {
    app_.reset(gtk_application_new(context_.identifier.c_str(), G_APPLICATION_HANDLES_OPEN));
    if (!app_) return Error{"the application object could not be created"};
    // Window managers and desktop entries know the program by this name, whatever the
    // executable file is called.
    GCharPtr program(g_ascii_strdown(context_.product_name.c_str(), -1));
    g_set_prgname(program.get());
    g_set_application_name(context_.product_name.c_str());
    g_signal_connect(app_.get(), "startup", G_CALLBACK(on_startup), this);
    g_signal_connect(app_.get(), "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(app_.get(), "open", G_CALLBACK(on_open), this);
    auto args = process_arguments();
    const int status =
        g_application_run(G_APPLICATION(app_.get()), static_cast<int>(args.size()), args.data());
    if (!build_error_.empty()) return Error{build_error_};
    return status;
  }

  // App
  const Context& context() const override { return context_; }
  EventBus& events() override { return events_; }
  Plugin* plugin(std::string_view name) const override { return plugins_.find(name); }
  std::shared_ptr<MainDispatcher> dispatcher() const override { return dispatcher_; }
  void exit() override {
    if (app_) g_application_quit(G_APPLICATION(app_.get()));
  }

  Result<WindowHandle> create_window(const WindowDescription& description) override {
    if (!web_context_) return Error{"the application is not running"};
    auto channel = std::make_shared<WindowChannel>(description.label, dispatcher_);
    WebViewSetup setup;
    setup.context = web_context_.get();
    setup.icon = icon_.get();
    for (const auto& plugin : plugins_.items()) {
      for (auto& script : plugin->page_scripts()) setup.shell_scripts.push_back(std::move(script));
    }
    if (default_menu_) {
      setup.on_created = [this](GtkApplicationWindow* window, WebKitWebView* view) {
        install_window_actions(window, view, context_.package);
      };
    }
    setup.on_page_committed = [this](const std::string& label) { drop_page_listeners(label); };
    setup.on_message = [this](GtkWindow* window, WebKitWebView* view, JSCValue* value,
                              WebKitScriptMessageReply* reply) {
      on_page_message(window, view, value, reply);
    };
    auto window = WebWindow::create(app_.get(), description, setup, channel,
                                    [this](WebWindow* gone) { forget(gone); });
    if (!window) return window.error();
    windows_.push_back(std::move(window).value());
    return WindowHandle(channel);
  }

 private:
  // Every request is decided by the compiled-in permission set; without one, none
  // is allowed.
  static Authority make_authority(std::shared_ptr<const PermissionSet> permissions) {
    if (!permissions) return Authority();
    return [permissions](Invocation& invocation) -> Result<void> {
      PageRequest request;
      request.operation = invocation.command;
      request.window_label = invocation.caller.window_label;
      request.webview_label = invocation.caller.webview_label;
      request.page_kind = invocation.caller.local ? PageKind::kLocal : PageKind::kRemote;
      request.page_url = invocation.caller.page_url;
      auto grant = permissions->decide(request);
      if (!grant) return grant.error();
      invocation.scope = std::move(grant.value().group_scope);
      return success();
    };
  }

  // WindowInspector
  std::optional<Result<nlohmann::json>> window_command(std::string_view label,
                                                       std::string_view operation,
                                                       const nlohmann::json& args) override {
    WebWindow* window = window_labelled(label);
    if (window == nullptr) return Result<nlohmann::json>(Error{"no such window"});
    std::vector<std::string> labels;
    for (const auto& w : windows_) labels.push_back(w->label());
    return gtk::window_command(window->window(), window->view(), operation, args, labels);
  }

  // PageEvents: a page's subscription lives until it is removed or the window shows
  // another document.
  std::uint64_t subscribe(const Caller& caller, const std::string& event) override {
    const std::uint64_t id = next_page_listener_++;
    std::weak_ptr<WindowChannel> channel;
    if (WebWindow* window = window_labelled(caller.window_label)) channel = window->channel();
    auto dispatcher = dispatcher_;
    const auto bus_id =
        events_.listen(event, [this, dispatcher, channel, event, id](const std::string& payload) {
          nlohmann::json detail = {{"event", event}, {"id", id}};
          auto value = nlohmann::json::parse(payload, nullptr, false);
          detail["payload"] = value.is_discarded() ? nlohmann::json(payload) : value;
          auto deliver = [this, channel, text = detail.dump()]() {
            auto live = channel.lock();
            if (!live) return;
            if (WebWindow* window = window_labelled(live->label())) window->deliver_event(text);
          };
          if (dispatcher->on_main_thread()) {
            deliver();
          } else {
            dispatcher->post(std::move(deliver));
          }
        });
    page_listeners_.push_back({id, caller.window_label, bus_id});
    return id;
  }

  void unsubscribe(const Caller& caller, std::uint64_t id) override {
    std::erase_if(page_listeners_, [&](const PageListener& l) {
      if (l.id != id || l.window_label != caller.window_label) return false;
      events_.unlisten(l.bus_id);
      return true;
    });
  }

  void drop_page_listeners(const std::string& label) {
    std::erase_if(page_listeners_, [&](const PageListener& l) {
      if (l.window_label != label) return false;
      events_.unlisten(l.bus_id);
      return true;
    });
  }

  WebWindow* window_labelled(std::string_view label) const {
    for (const auto& w : windows_) {
      if (w->label() == label) return w.get();
    }
    return nullptr;
  }

  static void on_startup(GApplication*, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    if (auto built = self->build(); !built) {
      self->build_error_ = built.error().message;
      g_application_quit(G_APPLICATION(self->app_.get()));
    }
  }

  static void on_activate(GApplication*, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    if (!self->ensure_setup()) return;
    // A launch without links brings the application forward.
    for (auto& window : self->windows_) window->focus();
  }

  static void on_open(GApplication*, GFile** files, gint count, gchar*, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    if (!self->build_error_.empty()) return;
    std::vector<std::string> urls;
    urls.reserve(static_cast<size_t>(count));
    for (gint i = 0; i < count; ++i) {
      GCharPtr uri(g_file_get_uri(files[i]));
      if (uri) urls.emplace_back(uri.get());
    }
    for (const auto& plugin : self->plugins_.items()) plugin->on_open_urls(*self, urls);
    self->ensure_setup();
  }

  // Creates what the application needs before any window: the web context with
  // persistent website data, the default icon, the menu and the plug-ins.
  Result<void> build() {
    const std::string data_dir = user_dir(g_get_user_data_dir(), context_.identifier);
    const std::string cache_dir = user_dir(g_get_user_cache_dir(), context_.identifier);
    auto* manager =
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr);
    if (manager == nullptr) return Error{"the website data store could not be opened"};
    web_context_.reset(webkit_web_context_new_with_website_data_manager(manager));
    g_object_unref(manager);  // the context holds its own reference
    if (!web_context_) return Error{"the web context could not be created"};
    GCharPtr cookies(g_build_filename(data_dir.c_str(), "cookies.sqlite", nullptr));
    webkit_cookie_manager_set_persistent_storage(
        webkit_web_context_get_cookie_manager(web_context_.get()), cookies.get(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    // The local pages, which pages of other schemes may neither load nor frame.
    webkit_web_context_register_uri_scheme(web_context_.get(),
                                           std::string(kLocalPageScheme).c_str(), serve_local_page,
                                           const_cast<PageSet*>(context_.pages.get()), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
    webkit_security_manager_register_uri_scheme_as_local(security,
                                                         std::string(kLocalPageScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security,
                                                          std::string(kLocalPageScheme).c_str());

    const Icon& icon = context_.default_window_icon;
    if (!icon.rgba.empty() && icon.rgba.size() == size_t{icon.width} * icon.height * 4) {
      icon_.reset(gdk_pixbuf_new_from_data(
          icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
          static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr));
    }

    // The default menu is installed here, before any window exists.
    if (default_menu_) install_default_menu(app_.get(), default_menu(context_.package.name));

    for (const auto& plugin : plugins_.items()) {
      const nlohmann::json* settings = nullptr;
      if (context_.plugin_settings.is_object()) {
        auto entry = context_.plugin_settings.find(std::string(plugin->name()));
        if (entry != context_.plugin_settings.end()) settings = &*entry;
      }
      if (auto ok = plugin->initialize(*this, settings); !ok) return ok.error();
    }
    return success();
  }

  bool ensure_setup() {
    if (!build_error_.empty()) return false;
    if (setup_done_) return true;
    setup_done_ = true;
    run_setup_hook(setup_, *this);
    return true;
  }

  void forget(WebWindow* gone) {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [gone](const auto& w) { return w.get() == gone; });
    if (it == windows_.end()) return;
    // GTK is still inside the destroy handler: free the wrapper once it returns.
    WebWindow* released = it->release();
    windows_.erase(it);
    g_idle_add(
        [](gpointer data) -> gboolean {
          delete static_cast<WebWindow*>(data);
          return G_SOURCE_REMOVE;
        },
        released);
  }

  WebWindow* window_for(GtkWindow* gtk_window) const {
    for (const auto& w : windows_) {
      if (w->window() == gtk_window) return w.get();
    }
    return nullptr;
  }

  void on_page_message(GtkWindow* gtk_window, WebKitWebView* view, JSCValue* value,
                       WebKitScriptMessageReply* reply) {
    // The reply and the script context outlive this call when the answer comes later.
    auto held_reply = std::shared_ptr<WebKitScriptMessageReply>(
        webkit_script_message_reply_ref(reply), webkit_script_message_reply_unref);
    auto script_context = retain(jsc_value_get_context(value));
    std::shared_ptr<JSCContext> js(script_context.release(), GObjectUnref());
    auto dispatcher = dispatcher_;
    Reply answer = [held_reply, js, dispatcher](Result<nlohmann::json> result) {
      auto deliver = [held_reply, js, result = std::move(result)]() {
        if (result) {
          const std::string text = result.value().dump();
          GObjectPtr<JSCValue> out(jsc_value_new_from_json(js.get(), text.c_str()));
          webkit_script_message_reply_return_value(held_reply.get(), out.get());
        } else {
          webkit_script_message_reply_return_error_message(held_reply.get(),
                                                           result.error().message.c_str());
        }
      };
      if (dispatcher->on_main_thread()) {
        deliver();
      } else {
        dispatcher->post(std::move(deliver));
      }
    };

    GCharPtr json(jsc_value_to_json(value, 0));
    auto message = nlohmann::json::parse(json ? json.get() : "", nullptr, false);
    auto request = parse_bridge_message(message);
    if (!request) {
      answer(Error{"malformed request"});
      return;
    }
    const WebWindow* window = window_for(gtk_window);
    Caller caller;
    caller.window_label = window != nullptr ? window->label() : std::string();
    caller.webview_label = caller.window_label;
    const char* view_uri = webkit_web_view_get_uri(view);
    caller.page_url = view_uri != nullptr ? view_uri : "";
    const auto reported = message.find("page");
    caller.local = reported != message.end() && reported->is_string() &&
                   is_local_page(view_uri, reported->get<std::string>());
    bridge_.dispatch(std::move(*request), std::move(caller), answer);
  }

  Context context_;
  PluginList plugins_;
  SetupHook setup_;
  bool default_menu_;
  std::shared_ptr<GlibDispatcher> dispatcher_;
  EventBus events_;
  Bridge bridge_;
  GObjectPtr<GtkApplication> app_;
  GObjectPtr<WebKitWebContext> web_context_;
  GObjectPtr<GdkPixbuf> icon_;
  std::vector<std::unique_ptr<WebWindow>> windows_;
  struct PageListener {
    std::uint64_t id;
    std::string window_label;
    EventBus::ListenerId bus_id;
  };
  std::vector<PageListener> page_listeners_;  // main thread only
  std::uint64_t next_page_listener_ = 1;
  bool setup_done_ = false;
  std::string build_error_;
};

}  // namespace
}  // namespace gtk

Result<int> run(AppBuilder builder, Context context) {
  gtk::GtkApp app(std::move(builder), std::move(context));
  return app.run();
}

}  // namespace shell
