/*
 * Checks how it is decided whether a page may run an operation, and with what scopes. The building
 * blocks come first: matching a pattern, taking the group out of an operation name and telling
 * local pages from remote ones. Then PermissionSet::decide() is run against a small hand-made set,
 * where a grant has to carry the matching entries and their scopes, and last
 * check_open_url_scope() applies such a scope to a URL. The set is built anew for each test that
 * needs it.
 */
#include "shell/core/permissions.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using nlohmann::json;
using shell::AclEntry;
using shell::PageKind;
using shell::PageRequest;
using shell::PermissionSet;
using shell::PermissionTables;
using shell::ScopeLists;

TEST(GlobMatch, WholeTextCaseSensitiveStarOnly) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // A star may match nothing, but each ordinary character needs one of its own: "a*a" does not
  // match "a". In "a*ab" against "aaab" the star has to take the second "a", so a matcher that
  // settles for the first "a" after the star must be able to go back. Nothing is trimmed or
  // case-folded, which is why a leading space or "HTTPS" fails.
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "xmain", false},
      {"", "", true},
      {"", "x", false},
      {"*", "", true},
      {"*", "any/thing with/slashes", true},
      {"**", "x", true},
      {"main*", "main", true},
      {"main*", "main-2", true},
      {"*main", "the-main", true},
      {"a*b*c", "abxbyc", true},
      {"a*b*c", "abxbyd", false},
      {"a*a", "a", false},
      {"a*ab", "aaab", true},
      {"https://*", "https://x.example/a?b#c", true},
      {"https://*", "HTTPS://x", false},
      {"https://*", "https:/x", false},
      {"https://*", " https://x", false},
      {"mailto:*", "mailto:", true},
      {"a?c", "abc", false},  // "?" is an ordinary character
      {"a?c", "a?c", true},
      {"[ab]", "a", false},
      {"caf\xc3\xa9*", "caf\xc3\xa9 cr\xc3\xa8me", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::glob_match(c.pattern, c.text), c.matches)
        << "'" << c.pattern << "' on '" << c.text << "'";
  }
}

TEST(OperationGroup, IsTheTextBetweenPluginAndBar) {
  EXPECT_EQ(shell::operation_group("plugin:opener|open_url"), "opener");
  EXPECT_EQ(shell::operation_group("plugin:deep-link|get_current"), "deep-link");
  // Each of these lacks one part: the "plugin:" prefix in exactly that case, the bar, or a name
  // between them. An empty group counts as no group.
  for (const char* odd : {"", "opener|open_url", "plugin:opener", "plugin:|x", "Plugin:a|b"}) {
    EXPECT_EQ(shell::operation_group(odd), std::nullopt) << odd;
  }
}

TEST(ClassifyPageUrl, LocalOnlyForTheLocalSchemeAndHost) {
  // Scheme and host must both match in full. A host that merely begins with "localhost", a path
  // that contains it and a user name before another host all stay remote, as does an address with
  // no host.
  const std::pair<const char*, bool> cases[] = {
      {"brivane-local://localhost/index.html", true},
      {"brivane-local://localhost/", true},
      {"brivane-local://localhost", true},
      {"BRIVANE-LOCAL://localhost/main.js", true},  // schemes are case-insensitive
      {"brivane-local://localhost.example/", false},
      {"brivane-local://evil.example/localhost", false},
      {"brivane-local://user@evil.example/", false},
      {"brivane-local:localhost", false},
      {"brivane-local:///index.html", false},
      {"brivane://localhost/", false},
      {"https://localhost/", false},
      {"http://localhost/index.html", false},
      {"https://app.brivane.com/", false},
      {"file:///index.html", false},
      {"about:blank", false},
      {"", false},
      {"not a url", false},
  };
  for (const auto& [page_url, local] : cases) {
    // Both functions are checked on the same rows so that they cannot drift apart. Text that is
    // not a URL comes out as remote, so a page has to prove that it is local.
    EXPECT_EQ(shell::is_local_page_url(page_url, "brivane-local"), local) << page_url;
    EXPECT_EQ(shell::classify_page_url(page_url, "brivane-local"),
              local ? PageKind::kLocal : PageKind::kRemote)
        << page_url;
  }
}

// Leaving the web view patterns empty means that no web view matches, not that all do; such an
// entry can apply only through its window.
AclEntry local_entry(std::vector<std::string> windows, std::vector<std::string> webviews = {}) {
  AclEntry entry;
  entry.context = PageKind::kLocal;
  entry.window_patterns = std::move(windows);
  entry.webview_patterns = std::move(webviews);
  return entry;
}

AclEntry remote_entry(std::string url_pattern, std::vector<std::string> windows) {
  // Takes the window patterns from local_entry() and then overwrites the context, so only what
  // differs is set here.
  AclEntry entry = local_entry(std::move(windows));
  entry.context = PageKind::kRemote;
  entry.remote_url_pattern = std::move(url_pattern);
  return entry;
}

// A hand-made set with one operation of each shape the decision has to tell apart.
PermissionSet sample_set() {
  PermissionTables tables;
  tables.allowed["plugin:app|name"] = {local_entry({"main"})};
  tables.allowed["plugin:app|version"] = {local_entry({"pane-*"}, {"preview"})};
  tables.allowed["plugin:app|identifier"] = {remote_entry("https://trusted.example/*", {"main"})};
  tables.allowed["plugin:window|title"] = {local_entry({"*"})};
  // The same operation is allowed for every window above, so only a denial that outranks the allow
  // can keep "secret" out.
  tables.denied["plugin:window|title"] = {local_entry({"secret"})};
  AclEntry scoped = local_entry({"main"});
  // The number is a key into operation_scopes. The second entry for this operation has no scope,
  // which lets a test see a grant with and without one.
  scoped.scope = 7;
  tables.allowed["plugin:opener|open_url"] = {scoped, local_entry({"ma*"})};
  tables.operation_scopes[7] = ScopeLists{{json{{"url", "https://*"}}}, {}};
  AclEntry dangling = local_entry({"main"});
  dangling.scope = 8;  // no such scope
  // An entry pointing at a missing scope must not grant the operation without limits; decide()
  // refuses it in the table below.
  tables.allowed["plugin:opener|reveal_item_in_dir"] = {dangling};
  // Filed under the group name that operation_group() gives, so it goes with each granted
  // "plugin:opener|" operation.
  tables.group_scopes["opener"] = ScopeLists{{json{{"url", "mailto:*"}}}, {json{{"url", "x"}}}};
  return PermissionSet(std::move(tables));
}

struct DecideCase {
  const char* operation;
  const char* window;
  const char* webview;
  PageKind kind;
  const char* page_url;
  bool allowed;
};

TEST(PermissionSetDecide, MatchesContextAndWindowOrWebviewAndHonoursDenials) {
  const PermissionSet set = sample_set();
  constexpr auto kLocal = PageKind::kLocal;
  constexpr auto kRemote = PageKind::kRemote;
  const char* const local = "brivane-local://localhost/index.html";
  // The window or the web view is enough: "other" gets the version through its web view "preview".
  // The kind of page is checked apart from that, so a local entry does not serve a remote page in
  // the same window, and the trusted address does not help when the page is given as local.
  const DecideCase cases[] = {
      {"plugin:app|name", "main", "main", kLocal, local, true},
      {"plugin:app|name", "other", "main", kLocal, local, false},
      {"plugin:app|name", "main", "main", kRemote, "https://app.brivane.com/", false},
      {"plugin:app|name", "Main", "main", kLocal, local, false},
      {"plugin:app|version", "pane-2", "x", kLocal, local, true},
      {"plugin:app|version", "other", "preview", kLocal, local, true},  // by web view
      {"plugin:app|version", "other", "preview2", kLocal, local, false},
      {"plugin:app|identifier", "main", "main", kRemote, "https://trusted.example/a", true},
      {"plugin:app|identifier", "main", "main", kRemote, "https://other.example/", false},
      {"plugin:app|identifier", "main", "main", kLocal, "https://trusted.example/a", false},
      {"plugin:window|title", "anything", "w", kLocal, local, true},
      {"plugin:window|title", "secret", "w", kLocal, local, false},  // denied wins
      {"plugin:window|title", "secret", "w", kRemote, "https://x/", false},
      {"plugin:opener|reveal_item_in_dir", "main", "main", kLocal, local, false},
      {"plugin:app|unknown", "main", "main", kLocal, local, false},
      {"", "main", "main", kLocal, local, false},
  };
  for (const DecideCase& c : cases) {
    const auto result =
        set.decide(PageRequest{c.operation, c.window, c.webview, c.kind, c.page_url});
    EXPECT_EQ(result.ok(), c.allowed) << c.operation << " from " << c.window;
    // A denied, an unmatched and an unknown operation all give the same message, so the caller
    // cannot tell from it which rule refused.
    if (!result.ok()) {
      EXPECT_EQ(result.error().message,
                std::string("Command ") + c.operation + " not allowed by ACL");
    }
  }
}

TEST(PermissionSetDecide, GrantCarriesMatchingEntriesTheirScopesAndTheGroupScope) {
  const PermissionSet set = sample_set();
  const auto both = set.decide(
      {"plugin:opener|open_url", "main", "main", PageKind::kLocal, "brivane-local://localhost/"});
  ASSERT_TRUE(both.ok());
  // Window "main" matches both "main" and "ma*", so both entries are in the grant; only the first
  // has a scope, hence one scope list for two entries.
  EXPECT_EQ(both.value().entries.size(), 2u);
  ASSERT_EQ(both.value().operation_scopes.size(), 1u);
  const std::vector<json> https_only{json{{"url", "https://*"}}};
  EXPECT_EQ(both.value().operation_scopes[0].allow, https_only);
  EXPECT_EQ(both.value().group_scope, set.group_scope("opener"));

  const auto one = set.decide(
      {"plugin:opener|open_url", "mail", "main", PageKind::kLocal, "brivane-local://localhost/"});
  ASSERT_TRUE(one.ok());
  ASSERT_EQ(one.value().entries.size(), 1u);
  // "mail" matches only "ma*", the entry without a scope, so the scope of the other entry must not
  // leak into this grant.
  EXPECT_EQ(one.value().entries[0].window_patterns, std::vector<std::string>{"ma*"});
  EXPECT_TRUE(one.value().operation_scopes.empty());

  const auto no_group_scope = set.decide(
      {"plugin:app|name", "main", "main", PageKind::kLocal, "brivane-local://localhost/"});
  ASSERT_TRUE(no_group_scope.ok());
  // The set holds no scope for the "app" group. That is no error; the grant just carries empty
  // lists.
  EXPECT_EQ(no_group_scope.value().group_scope, ScopeLists{});
}

TEST(OpenUrlScope, AllowedByOneAllowPatternAndNoDenyPattern) {
  // The first list allows and the second denies. Entries without a text in "url" are passed over
  // and do not spoil the usable ones beside them: a different field, a number, and a bare string
  // that looks like a pattern.
  const ScopeLists scope{{json{{"url", "mailto:*"}}, json{{"url", "https://*"}},
                          json{{"other", "file:*"}}, json{{"url", 5}}, json("https://*")},
                         {json{{"url", "https://blocked.example/*"}}}};
  const std::pair<const char*, bool> cases[] = {
      {"https://app.brivane.com/", true},
      {"mailto:someone@example.com", true},
      {"https://blocked.example/page", false},
      {"https://blocked.example", true},  // the deny pattern wants a "/" after the host
      {"file:///etc/passwd", false},      // only an object's "url" field is a pattern
      {"5", false},
      {"tel:123", false},
  };
  for (const auto& [url, allowed] : cases) {
    const auto result = shell::check_open_url_scope(scope, url);
    EXPECT_EQ(result.ok(), allowed) << url;
    if (!result.ok()) {
      EXPECT_EQ(result.error().message, std::string("Not allowed to open url ") + url);
    }
  }
  // Empty lists allow nothing. A URL needs an allow pattern that matches, so a missing scope does
  // not open everything.
  EXPECT_FALSE(shell::check_open_url_scope(ScopeLists{}, "https://x/").ok());
}

}  // namespace
