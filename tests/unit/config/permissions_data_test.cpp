// The page permission set as the build resolved it from config/permissions/.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/permissions/resolved_permissions.hpp"

namespace {

using nlohmann::json;
using shell::PageKind;

const std::vector<json> kDefaultUrlScope = {json{{"url", "mailto:*"}}, json{{"url", "tel:*"}},
                                            json{{"url", "http://*"}}, json{{"url", "https://*"}}};

constexpr const char* kLocalPage = "brivane-local://localhost/index.html";
constexpr const char* kWebApp = "https://app.brivane.com/";

// Which commands are granted is checked against the handlers that carry them out
// (tests/unit/src/command_coverage_test.cpp); here, that each grant is the one for
// local pages of the main window.
TEST(ResolvedPermissions, GrantEachOperationOnlyToLocalPagesOfTheMainWindow) {
  const auto permissions = brivane::resolved_permissions();
  const auto& tables = permissions->tables();
  ASSERT_FALSE(tables.allowed.empty());
  for (const auto& [operation, entries] : tables.allowed) {
    ASSERT_EQ(entries.size(), 1u) << operation;
    EXPECT_EQ(entries[0].context, PageKind::kLocal) << operation;
    EXPECT_EQ(entries[0].window_patterns, std::vector<std::string>{"main"}) << operation;
    EXPECT_TRUE(entries[0].webview_patterns.empty()) << operation;
    EXPECT_EQ(entries[0].scope, std::nullopt) << operation;
  }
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
  for (const auto& [operation, entries] : permissions->tables().allowed) {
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

TEST(PermissionCatalogue, CoreDefaultsToEveryCoreGroupAndTheOpenerToItsUrlScope) {
  const auto catalogue = brivane::permission_catalogue();
  ASSERT_GE(catalogue.size(), 12u);
  ASSERT_EQ(catalogue[0].group, "core");
  ASSERT_EQ(catalogue[11].group, "opener");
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
