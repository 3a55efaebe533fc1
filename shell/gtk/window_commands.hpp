// The state queries of the window and webview command groups, answered from GTK.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/result.hpp"

namespace shell::gtk {

// `operation` is a window operation, or "webview:" + a webview operation. nullopt
// for an operation this backend does not carry out.
std::optional<Result<nlohmann::json>> window_command(GtkWindow* window, WebKitWebView* view,
                                                     std::string_view operation,
                                                     const nlohmann::json& args,
                                                     const std::vector<std::string>& labels);

}  // namespace shell::gtk
