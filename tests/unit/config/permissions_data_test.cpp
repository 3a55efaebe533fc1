// The page permission set as the build resolved it from config/permissions/.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/permissions/resolved_permissions.hpp"

namespace {

using nlohmann::json;
using shell::PageKind;

// Every operation a local page of the main window may ask for, and nothing else.
const std::vector<std::string> kAllowedOperations = {
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:app|vorel_version",
    "plugin:app|version",
    "plugin:deep-link|get_current",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|theme",
    "plugin:window|title",
};

const std::vector<json> kDefaultUrlScope = {json{{"url", "mailto:*"}}, json{{"url", "tel:*"}},
                                            json{{"url", "http://*"}}, json{{"url", "https://*"}}};

constexpr const char* kLocalPage = "brivane-local://localhost/index.html";
constexpr const char* kWebApp = "https://app.brivane.com/";

TEST(ResolvedPermissions, AllowExactlyTheListedOperationsEachWithTheOneLocalMainEntry) {
  const auto permissions = brivane::resolved_permissions();
  const auto& tables = permissions->tables();
  ASSERT_EQ(kAllowedOperations.size(), 95u);
  std::vector<std::string> keys;
  for (const auto& [operation, entries] : tables.allowed) {
    keys.push_back(operation);
    ASSERT_EQ(entries.size(), 1u) << operation;
    EXPECT_EQ(entries[0].context, PageKind::kLocal) << operation;
    EXPECT_EQ(entries[0].window_patterns, std::vector<std::string>{"main"}) << operation;
    EXPECT_TRUE(entries[0].webview_patterns.empty()) << operation;
    EXPECT_EQ(entries[0].scope, std::nullopt) << operation;
  }
  std::vector<std::string> expected = kAllowedOperations;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(tables.denied.empty());
  EXPECT_TRUE(tables.operation_scopes.empty());
}

TEST(ResolvedPermissions, OnlyTheOpenerHasAGroupScopeTheDefaultUrls) {
  const auto permissions = brivane::resolved_permissions();
  const auto& tables = permissions->tables();
  ASSERT_EQ(tables.group_scopes.size(), 1u);
  const auto& opener = tables.group_scopes.at("opener");
  EXPECT_EQ(opener.allow, kDefaultUrlScope);
  EXPECT_TRUE(opener.deny.empty());
}

TEST(ResolvedPermissions, GrantLocalPagesOfTheMainWindowOnly) {
  const auto permissions = brivane::resolved_permissions();
  for (const std::string& operation : kAllowedOperations) {
    const auto granted =
        permissions->decide({operation, "main", "main", PageKind::kLocal, kLocalPage});
    ASSERT_TRUE(granted.ok()) << operation;
    const auto group = shell::operation_group(operation);
    ASSERT_TRUE(group);
    EXPECT_EQ(granted.value().group_scope.allow,
              *group == "opener" ? kDefaultUrlScope : std::vector<json>{})
        << operation;

    const std::string refusal = "Command " + operation + " not allowed by ACL";
    const shell::PageRequest refused[] = {
        {operation, "other", "other", PageKind::kLocal, kLocalPage},
        {operation, "other", "main", PageKind::kLocal, kLocalPage},  // no web-view grants
        {operation, "main-2", "main", PageKind::kLocal, kLocalPage},
        {operation, "main", "main", PageKind::kRemote, kWebApp},
        {operation, "main", "main", PageKind::kRemote, kLocalPage},
    };
    for (const auto& request : refused) {
      const auto result = permissions->decide(request);
      ASSERT_FALSE(result.ok()) << operation << " from " << request.window_label;
      EXPECT_EQ(result.error().message, refusal);
    }
  }
}

TEST(ResolvedPermissions, RefuseOperationsOutsideTheList) {
  const auto permissions = brivane::resolved_permissions();
  for (const char* operation :
       {"plugin:window|set_size", "plugin:window|close", "plugin:window|create",
        "plugin:window|set_position", "plugin:window|hide", "plugin:window|set_title",
        "plugin:webview|create_webview", "plugin:webview|set_webview_size",
        "plugin:opener|open_path", "plugin:deep-link|register", "plugin:app|app_hide",
        "plugin:greet|greet", "greet", "plugin:app|Name", "plugin:app|name "}) {
    const auto result =
        permissions->decide({operation, "main", "main", PageKind::kLocal, kLocalPage});
    ASSERT_FALSE(result.ok()) << operation;
    EXPECT_EQ(result.error().message, std::string("Command ") + operation + " not allowed by ACL");
  }
}

TEST(ResolvedPermissions, OpenUrlScopeAdmitsMailTelephoneAndWebAddressesOnly) {
  const auto permissions = brivane::resolved_permissions();
  const auto& scope = permissions->group_scope("opener");
  const std::pair<const char*, bool> cases[] = {
      {"https://app.brivane.com/account", true},
      {"http://127.0.0.1:47291/?token=x", true},
      {"mailto:support@example.com", true},
      {"tel:+33123456789", true},
      {"https://", true},
      {"file:///etc/passwd", false},
      {"ftp://example.com/", false},
      {"javascript:alert(1)", false},
      {"HTTPS://x", false},
      {"Mailto:someone@example.com", false},
      {"brivane://sign-in?token=x", false},
      {"brivane-local://localhost/index.html", false},
      {" https://x", false},
      {"https:x", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) {
    const auto result = shell::check_open_url_scope(scope, url);
    EXPECT_EQ(result.ok(), allowed) << url;
    if (!result.ok()) {
      EXPECT_EQ(result.error().message, std::string("Not allowed to open url ") + url);
    }
  }
}

TEST(PermissionCatalogue, HoldsTheTwelveGroupsWithTheirDefaultSets) {
  struct Expected {
    const char* group;
    std::size_t definitions;
    std::size_t default_operations;
    std::size_t default_scopes;
  };
  // Each operation has an allow- and a deny- permission; the opener has one more, its
  // URL scope.
  const Expected expected[] = {
      {"core", 0, 92, 0},          {"core:app", 30, 8, 0},   {"core:event", 8, 4, 0},
      {"core:image", 10, 5, 0},    {"core:menu", 44, 22, 0}, {"core:path", 16, 8, 0},
      {"core:resources", 2, 1, 0}, {"core:tray", 24, 12, 0}, {"core:webview", 36, 4, 0},
      {"core:window", 160, 28, 0}, {"deep-link", 8, 1, 0},   {"opener", 7, 2, 1},
  };
  const auto catalogue = brivane::permission_catalogue();
  ASSERT_EQ(catalogue.size(), std::size(expected));
  std::size_t definitions = 0;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const auto& group = catalogue[i];
    EXPECT_EQ(group.group, expected[i].group);
    EXPECT_EQ(group.definitions, expected[i].definitions) << group.group;
    EXPECT_EQ(group.default_operations, expected[i].default_operations) << group.group;
    EXPECT_EQ(group.default_scopes, expected[i].default_scopes) << group.group;
    definitions += group.definitions;
  }
  EXPECT_EQ(definitions, 345u);

  const std::vector<std::string_view> core_default(catalogue[0].default_set.begin(),
                                                   catalogue[0].default_set.end());
  EXPECT_EQ(core_default, (std::vector<std::string_view>{
                              "core:app:default", "core:event:default", "core:image:default",
                              "core:menu:default", "core:path:default", "core:resources:default",
                              "core:tray:default", "core:webview:default", "core:window:default"}));
  const std::vector<std::string_view> opener_default(catalogue[11].default_set.begin(),
                                                     catalogue[11].default_set.end());
  EXPECT_EQ(opener_default,
            (std::vector<std::string_view>{"allow-open_url", "allow-reveal_item_in_dir",
                                           "allow-default-urls"}));
}

}  // namespace
