#include "config/config_record.hpp"

#include <gtest/gtest.h>

#include "config/context.hpp"
#include "shell/core/page_set.hpp"
#include "shell/core/permissions.hpp"
#include "tests/unit/support/no_new_thread.hpp"

namespace brivane {
namespace {

// The identity as the build read it from config/ (cmake/Identity.cmake), so that the
// parsed record is checked against the build's own reading, not against a copy.
constexpr const char* kProductName = BRIVANE_EXPECTED_PRODUCT_NAME;
constexpr const char* kVersion = BRIVANE_EXPECTED_VERSION;
constexpr const char* kIdentifier = BRIVANE_EXPECTED_IDENTIFIER;
constexpr const char* kUrlScheme = BRIVANE_EXPECTED_URL_SCHEME;
constexpr const char* kPackageName = BRIVANE_EXPECTED_PACKAGE_NAME;

TEST(ConfigRecord, TheCompiledInRecordHoldsTheProjectsValues) {
  auto parsed = parse_config_record(config_record_text());
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  const ConfigRecord& record = parsed.value();
  EXPECT_EQ(record.product_name, kProductName);
  EXPECT_EQ(record.version, kVersion);
  EXPECT_EQ(record.identifier, kIdentifier);
  EXPECT_FALSE(record.main_executable_name.has_value());
  // The folder that really holds the local pages, relative to config/.
  EXPECT_EQ(record.front_end_directory, "../pages");
  EXPECT_FALSE(record.development_url.has_value());
  EXPECT_FALSE(record.tray_icon.has_value());
  EXPECT_FALSE(record.content_security_policy.has_value());
  EXPECT_FALSE(record.development_content_security_policy.has_value());
  EXPECT_FALSE(record.custom_response_headers.has_value());
  EXPECT_EQ(record.page_isolation, "plain");
  EXPECT_TRUE(record.capabilities.empty());
  EXPECT_EQ(record.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                    "icons/128x128@2x.png", "icons/icon.icns",
                                                    "icons/icon.ico"}));
  EXPECT_EQ(record.macos_minimum_system_version, "10.13");
}

TEST(ConfigRecord, PluginSettingsHoldOnlyTheDeepLinkSchemes) {
  auto record = parse_config_record(config_record_text());
  ASSERT_TRUE(record.ok());
  EXPECT_EQ(record.value().plugins.size(), 1u);
  const nlohmann::json* deep_link = record.value().plugin_settings("deep-link");
  ASSERT_NE(deep_link, nullptr);
  const nlohmann::json expected = {{"desktop", {{"schemes", nlohmann::json::array({kUrlScheme})}}}};
  EXPECT_EQ(*deep_link, expected) << deep_link->dump();
  EXPECT_EQ(record.value().plugin_settings("opener"), nullptr);
  EXPECT_EQ(record.value().plugin_settings("menu"), nullptr);
}

TEST(ConfigRecord, RefusesRecordsThatAreMalformed) {
  const char* cases[] = {
      "", "{}", "[]", R"({"identity": {"product_name": 1}})", "{\"identity\": {}} trailing",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(parse_config_record(text).ok()) << text;
  }
}

TEST(PackageInfo, IsParsedWithItsSemanticVersion) {
  auto info = parse_package_info(package_info_text());
  ASSERT_TRUE(info.ok()) << info.error().message;
  EXPECT_EQ(info.value().name, kProductName);
  EXPECT_EQ(info.value().package_name, kPackageName);
  EXPECT_EQ(info.value().authors, "you");
  const shell::Version& version = info.value().version;
  EXPECT_EQ(version.to_string(), kVersion);
  EXPECT_EQ(version.major, BRIVANE_EXPECTED_VERSION_MAJOR);
  EXPECT_EQ(version.minor, BRIVANE_EXPECTED_VERSION_MINOR);
  EXPECT_EQ(version.patch, BRIVANE_EXPECTED_VERSION_PATCH);
  auto bad = parse_package_info(
      R"({"name": "B", "version": "0.1", "authors": "", "description": "", "package_name": "b"})");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().message.find("\"0.1\" is not a semantic version"), std::string::npos);
}

TEST(Context, IsBuiltOnABuilderThreadWithEverythingCompiledIn) {
  const shell::Context context = build_context_on_builder_thread();
  EXPECT_EQ(context.product_name, kProductName);
  EXPECT_EQ(context.identifier, kIdentifier);
  // The names the shell makes the page channel, the local scheme and the download
  // workspaces from; the web application and stored files rely on them.
  EXPECT_EQ(context.channel_name, "brivane");
  EXPECT_EQ(context.local_scheme, "brivane-local");
  EXPECT_EQ(context.download_workspace_prefix, ".brivane-download-");
  EXPECT_EQ(context.default_window_icon.width, 32u);
  EXPECT_EQ(context.default_window_icon.rgba.size(), 4096u);
  ASSERT_NE(context.pages, nullptr);
  EXPECT_TRUE(context.pages->get("/index.html").has_value());
  ASSERT_NE(context.permissions, nullptr);
  EXPECT_EQ(context.permissions->tables().allowed.size(), 95u);
  EXPECT_TRUE(context.plugin_settings.contains("deep-link"));
}

TEST(ContextDeathTest, ABuilderThreadThatCannotStartIsFatal) {
  if (!testing_support::kCanCapAddressSpace) GTEST_SKIP() << "not under a sanitizer";
  // Re-run from the start in the child, so no stack freed earlier is there to reuse.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        testing_support::cap_address_space_below_a_thread_stack();
        build_context_on_builder_thread();
      },
      "^unable to create thread with 8MiB stack\n$");
}

}  // namespace
}  // namespace brivane
