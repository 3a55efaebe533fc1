/*
 * Finds plug-ins by a linear scan over their names; the list owns them, so a found pointer dies
 * once its name is added again.
 */
#include "shell/core/plugin.hpp"

#include <algorithm>

namespace shell {

void PluginList::add(std::unique_ptr<Plugin> plugin) {
  std::erase_if(plugins_, [&](const auto& p) { return p->name() == plugin->name(); });
  plugins_.push_back(std::move(plugin));
}

Plugin* PluginList::find(std::string_view name) const {
  for (const auto& p : plugins_) {
    if (p->name() == name) return p.get();
  }
  return nullptr;
}

}  // namespace shell
