/*
 * Ties the plug-ins, the permission set, the bridge and the event bus together into one running
 * application. A page's message is checked for shape, given a caller whose page kind is worked out
 * here, and passed to the bridge as text; the bridge is built with an authority that consults the
 * permission set. Events go the other way, from the bus through the dispatcher to the window that
 * subscribed. The list of page listeners links the two: subscribing adds to it, and unsubscribing,
 * a new document or destruction takes entries off both it and the bus.
 */
#include "shell/core/runtime.hpp"

#include <algorithm>

#include "shell/core/json_text.hpp"
#include "shell/core/page_channel.hpp"
#include "shell/core/permissions.hpp"

namespace shell {
// The returned function shares ownership of the set, so the set lives as long as the authority
// does. Without a set the result is a default-constructed Authority.
Authority permission_authority(std::shared_ptr<const PermissionSet> permissions) {
  if (!permissions) return Authority();
  return [permissions](Invocation& invocation) -> Result<void> {
    PageRequest request;
    request.command = invocation.command;
    request.window_label = invocation.caller.window_label;
    request.webview_label = invocation.caller.webview_label;
    request.page_kind = invocation.caller.page_kind;
    request.page_url = invocation.caller.page_url;
    auto grant = permissions->decide(request);
    if (!grant) return grant.error();
    // The invocation is changed only once the decision is a grant; a refusal returns before its
    // scope is touched.
    invocation.scope = std::move(grant.value().group_scope);
    return success();
  };
}

// Local needs all three: the view has an address, the page reported exactly that address, and the
// address is local under the scheme. A message without "page" reports an empty string and so
// counts as remote, as does one whose view has meanwhile moved to another address.
PageKind calling_page_kind(std::string_view view_uri, std::string_view reported_page,
                           std::string_view local_scheme) {
  const bool local = !view_uri.empty() && reported_page == view_uri &&
                     is_local_page_url(view_uri, local_scheme);
  return local ? PageKind::kLocal : PageKind::kRemote;
}

// The later initialisers read the members context_ and plugins_, not the parameters, which have
// been moved from or emptied by then. Members are initialised in the order the class declares
// them, so both must stay declared before bridge_, and context_ before channel_.
Runtime::Runtime(AppBuilder builder, Context context, std::shared_ptr<MainDispatcher> dispatcher)
    : context_(std::move(context)),
      plugins_(builder.take_plugins()),
      setup_(builder.setup_hook()),
      default_menu_(builder.default_menu_enabled()),
      dispatcher_(std::move(dispatcher)),
      bridge_(*this, permission_authority(context_.permissions),
              command_table(plugins_, *this, *this)),
      channel_(page_channel::names_for(context_.channel_name)),
      alive_(std::make_shared<Runtime*>(this)) {}

Runtime::~Runtime() {
  for (const auto& listener : page_listeners_) events_.unlisten(listener.bus_id);
}

std::vector<std::string> Runtime::shell_world_scripts() const {
  std::vector<std::string> scripts{page_channel::shell_world_script(channel_)};
  for (const auto& plugin : plugins_.items()) {
    for (auto& script : plugin->page_scripts(channel_)) scripts.push_back(std::move(script));
  }
  return scripts;
}

Result<void> Runtime::initialize_plugins() {
  for (const auto& plugin : plugins_.items()) {
    const nlohmann::json* settings = nullptr;
    if (context_.plugin_settings.is_object()) {
      auto entry = context_.plugin_settings.find(std::string(plugin->name()));
      // Points into context_ rather than at a copy, so it holds only while the plug-in settings
      // stay unchanged. A plug-in without an entry gets null.
      if (entry != context_.plugin_settings.end()) settings = &*entry;
    }
    // The first failure ends the loop: plug-ins further down the list are not initialised, and
    // those before it stay initialised.
    if (auto ok = plugin->initialize(*this, settings); !ok) return ok.error();
  }
  return success();
}

void Runtime::run_setup_once() {
  // The flag is set before the hook runs, so a hook that leads back here does not start itself
  // again.
  if (std::exchange(setup_done_, true)) return;
  run_setup_hook(setup_, *this);
}

void Runtime::open_urls(const std::vector<std::string>& urls) {
  for (const auto& plugin : plugins_.items()) plugin->on_open_urls(*this, urls);
}

void Runtime::activated() {
  run_setup_once();
  present_windows();
}

// Plug-ins receive the links before the setup hook runs, so on a start by link the hook can
// already rely on what they made of them.
void Runtime::opened(const std::vector<std::string>& urls) {
  open_urls(urls);
  run_setup_once();
}

void Runtime::page_committed(std::string_view window_label) {
  // The predicate also takes each match off the bus, so the list and the bus stay in step.
  std::erase_if(page_listeners_, [&](const PageListener& l) {
    if (l.window_label != window_label) return false;
    events_.unlisten(l.bus_id);
    return true;
  });
}

void Runtime::page_message(PageMessage message, const Reply& reply) {
  // {"cmd": "...", "args": "<JSON text>", "page": "..."}: the arguments stay text
  // until the command is allowed.
  const auto& body = message.body;
  const auto cmd = body.is_object() ? body.find("cmd") : body.end();
  const auto args = body.is_object() ? body.find("args") : body.end();
  // "args" may be absent, null or a string: {"cmd":"x","args":"{}"} passes, while
  // {"cmd":"x","args":{}} is refused because its arguments are an object, not text.
  if (cmd == body.end() || !cmd->is_string() ||
      (args != body.end() && !args->is_string() && !args->is_null())) {
    reply(Error{"malformed request"});
    return;
  }
  static const std::string kNoArgs = "{}";
  // A reference into the message's body, not a copy; the body must stay unmoved until the dispatch
  // below.
  const std::string& args_text =
      args != body.end() && args->is_string() ? args->get_ref<const std::string&>() : kNoArgs;
  Caller caller;
  caller.window_label = std::move(message.window_label);
  caller.webview_label = caller.window_label;  // one web view a window, of the same label
  const auto reported = message.body.find("page");
  const std::string_view reported_page =
      reported != message.body.end() && reported->is_string()
          ? std::string_view(reported->get_ref<const std::string&>())
          : std::string_view();
  // Has to precede the next line, which moves the view's address away.
  caller.page_kind = calling_page_kind(message.view_uri, reported_page, context_.local_scheme);
  caller.page_url = std::move(message.view_uri);
  // Past a bound, the page side sends the command name alone and which bound it was.
  const auto bound = body.find("bound");
  if (bound != body.end() && bound->is_string()) {
    const std::string& which = bound->get_ref<const std::string&>();
    const RequestBound passed =
        which == "deep" ? RequestBound::kTooDeep : RequestBound::kTooLarge;
    bridge_.dispatch_over_bound(cmd->get<std::string>(), passed, std::move(caller), reply);
    return;
  }
  bridge_.dispatch_text(cmd->get<std::string>(), args_text, std::move(caller), reply);
}

// A page's subscription lives until it is removed or the window shows another
// document. Events may be emitted on any thread; they reach the page on the main one.
std::uint64_t Runtime::subscribe(const Caller& caller, const std::string& event) {
  const std::uint64_t id = next_page_listener_++;
  // The listener holds no owning pointer to the runtime, since a delivery already posted may run
  // after the runtime is gone; the lock then fails and the event is dropped.
  std::weak_ptr<Runtime*> alive = alive_;
  auto dispatcher = dispatcher_;
  const auto bus_id = events_.listen(event, [alive, dispatcher, label = caller.window_label, event,
                                             id](const std::string& payload) {
    nlohmann::json detail = {{"event", event}, {"id", id}};
    // A payload that is not JSON text (a NUL byte included) reaches the page as text.
    auto value = parse_json_text(payload);
    // The payload 5 arrives as a number, the payload hello as the string "hello".
    detail["payload"] = value ? std::move(*value) : nlohmann::json(payload);
    dispatcher->run_or_post([alive, label, text = detail.dump()]() {
      if (auto runtime = alive.lock()) (*runtime)->deliver_event(label, text);
    });
  });
  page_listeners_.push_back({id, caller.window_label, bus_id});
  return id;
}

void Runtime::unsubscribe(const Caller& caller, std::uint64_t id) {
  std::erase_if(page_listeners_, [&](const PageListener& l) {
    // The id alone is not enough: one that belongs to another window's page matches nothing, so a
    // page can end only its own window's subscriptions.
    if (l.id != id || l.window_label != caller.window_label) return false;
    events_.unlisten(l.bus_id);
    return true;
  });
}

}  // namespace shell
