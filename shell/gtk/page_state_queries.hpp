// The window and webview commands that ask GTK about a window and its web view (and
// the maximise toggle), by their full command identifiers.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/result.hpp"

namespace shell::gtk {

struct QueriedWindow {
  GtkWindow* window;
  WebKitWebView* view;
  const std::vector<std::string>& labels;  // of every open window
};

// `command` is one of shell::window_query_commands(); any other is refused.
Result<nlohmann::json> page_state_query(const QueriedWindow& target, std::string_view command,
                                        const nlohmann::json& args);

// Maximises the window, or restores it when it is maximised.
void toggle_maximized(GtkWindow* window);

}  // namespace shell::gtk
