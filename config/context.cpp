/*
 * Assembles the context from the parsed records, the default icon, the local pages and the
 * resolved permissions, either on the calling thread or on a separate one that is joined before
 * the result is handed over. Both routes end in the same build_context.
 */
#include "config/context.hpp"

#include <pthread.h>

#include <optional>

#include "config/config_record.hpp"
#include "config/permissions/resolved_permissions.hpp"
#include "pages/local_pages.hpp"
#include "shell/core/fatal.hpp"
#include "tools/icon_rgba/default_icon.hpp"

namespace brivane {
namespace {

// Changes only A to Z and leaves other bytes alone, so UTF-8 text stays intact and the locale has
// no influence.
std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

shell::Context build_context() {
  auto record = parse_config_record(config_record_text());
  if (!record) shell::fatal(record.error().message);
  auto package = parse_package_info(package_info_text());
  if (!package) shell::fatal(package.error().message);

  shell::Context context;
  context.product_name = record.value().product_name;
  context.identifier = record.value().identifier;
  context.package = std::move(package).value();
  context.plugin_settings = record.value().plugins;
  context.default_window_icon = {kDefaultIconSize, kDefaultIconSize, default_window_icon_rgba()};
  context.pages = local_pages();
  context.permissions = resolved_permissions();
  // A product name of "Demo" gives the channel "demo", the scheme "demo-local" and the prefix
  // ".demo-download-".
  const std::string short_name = lower_ascii(context.product_name);
  context.channel_name = short_name;
  context.local_scheme = short_name + "-local";
  context.download_workspace_prefix = "." + short_name + "-download-";
  return context;
}

shell::Context build_context_on_builder_thread() {
  constexpr size_t kStackSize = size_t{8} * 1024 * 1024;
  // Lives on this function's stack, which holds up because the join below comes before the return;
  // the join also makes the builder's write visible here.
  struct Work {
    std::optional<shell::Context> context;
  } work;
  pthread_attr_t attributes;
  pthread_t builder;
  const bool started = pthread_attr_init(&attributes) == 0 &&
                       pthread_attr_setstacksize(&attributes, kStackSize) == 0 &&
                       pthread_create(
                           &builder, &attributes,
                           [](void* data) -> void* {
                             static_cast<Work*>(data)->context = build_context();
                             return nullptr;
                           },
                           &work) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) shell::fatal("unable to create thread with 8MiB stack");
  pthread_join(builder, nullptr);
  return std::move(*work.context);
}

}  // namespace brivane
