/*
 * Checks how a failed load is turned into text and HTML: escaping, the heading and button for a
 * failure, its detail line, and translation. The page tests build a whole document with
 * error_page_html and search it as a string, printing it when a check fails. Some expected pieces
 * are literals; others come from failure_reason and failure_detail, so there the test proves only
 * that the page agrees with those functions. A translator set with set_translator stays in force
 * for later calls, so a test that sets one also resets it.
 */
#include "shell/core/error_page.hpp"

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "shell/core/translate.hpp"

namespace shell {
namespace {

TEST(EscapeHtml, ReplacesTheFiveSpecialCharacters) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  // The row with a ready-made entity shows that escaping is not idempotent: its ampersand is
  // escaped again, so text must go through escape_html exactly once.
  const Case cases[] = {
      {"app.brivane.com", "app.brivane.com"},
      {"a&b", "a&amp;b"},
      {"<script>", "&lt;script&gt;"},
      {"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
      {"&amp;", "&amp;amp;"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 passes through
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_html(c.text), c.escaped) << c.text;
}

// Counts matches that don't overlap, as the search resumes after the end of the last one: "aa" is
// found twice in "aaaa". The needle must not be empty, or the search would find the same position
// forever.
std::size_t count(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

TEST(ErrorPageHtml, NamesTheHostAndTheReasonAndOffersTheRightButton) {
  struct Case {
    LoadFailure failure;
    std::string heading;
    std::string button;
    bool says_it_retries;
  };
  const Case cases[] = {
      {LoadFailure::kOffline, "Brivane can't reach app.brivane.com", "Retry", true},
      {LoadFailure::kRefused, "Brivane can't reach app.brivane.com", "Retry", true},
      {LoadFailure::kInsecure, "Brivane can't reach app.brivane.com", "Retry", true},
      {LoadFailure::kCrashed, "Brivane can't show app.brivane.com", "Reload", false},
  };
  for (const auto& c : cases) {
    // The network layer's own words are for diagnostics: the page gives its own line.
    const std::string html = error_page_html({"Brivane", "https://app.brivane.com/",
                                              "app.brivane.com", c.failure,
                                              "Could not connect to app.brivane.com: refused"});
    EXPECT_EQ(html.find("Could not connect"), std::string::npos) << html;
    const std::string detail = failure_detail(c.failure, "app.brivane.com");
    EXPECT_EQ(detail.empty(), c.failure == LoadFailure::kCrashed);
    // Once as the document's title, once as the page's heading.
    EXPECT_EQ(count(html, c.heading), 2u) << html;
    EXPECT_EQ(count(html, "<h1>" + c.heading + "</h1>"), 1u) << html;
    // The reason is looked for in its escaped form, since a special character in it would not
    // stand in the page as written.
    EXPECT_NE(html.find(escape_html(failure_reason(c.failure))), std::string::npos) << html;
    EXPECT_NE(html.find(">" + c.button + "</button>"), std::string::npos) << html;
    EXPECT_EQ(html.find("tries again by itself") != std::string::npos, c.says_it_retries) << html;
    // A crash has no detail, and then the whole paragraph must be missing, not merely empty.
    EXPECT_EQ(html.find("class=\"detail\"") != std::string::npos, !detail.empty()) << html;
    if (!detail.empty()) {
      EXPECT_NE(html.find("<p class=\"detail\">" + detail + "</p>"), std::string::npos) << html;
    }
  }
}

TEST(FailureDetail, NamesTheFailuresKindAndTheHostInTheInterfacesLanguage) {
  struct Case {
    LoadFailure failure;
    std::string detail;
  };
  const Case cases[] = {
      {LoadFailure::kOffline, "No network connection"},
      {LoadFailure::kHostNotFound, "Name not resolved: h.test"},
      {LoadFailure::kRefused, "Connection refused: h.test"},
      {LoadFailure::kUnreachable, "Host unreachable: h.test"},
      {LoadFailure::kTimedOut, "Connection timed out: h.test"},
      {LoadFailure::kInsecure, "Certificate not trusted: h.test"},
      {LoadFailure::kOther, "Load failed: h.test"},
      {LoadFailure::kCrashed, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_detail(c.failure, "h.test"), c.detail);
  // The translator is given the message with {host} still in it and the host is filled in
  // afterwards, so the translation decides what stands around the name, here a no-break space
  // before the colon.
  set_translator({[](const char* message) -> const char* {
                    return std::string_view(message) == "Connection refused: {host}"
                               ? "Connexion refus\u00e9e\u00a0: {host}"
                               : message;
                  },
                  nullptr});
  EXPECT_EQ(failure_detail(LoadFailure::kRefused, "h.test"), "Connexion refus\u00e9e\u00a0: h.test");
  // EXPECT_EQ lets the test go on after a mismatch, so this reset still runs; an ASSERT above it
  // could return early and leave French in place for the next tests.
  set_translator({});
}

TEST(ErrorPageHtml, EscapesEverythingItIsGiven) {
  const std::string html = error_page_html(
      {"B&rivane", "https://x.test/?a=1&b=\"><script>alert(2)</script>",
       "<img src=x onerror=alert(1)>", LoadFailure::kOther, "Error \"<b>resolving</b>\""});
  // These three searches cover the page's own markup as well as the values put into it, so a bare
  // b or script tag added to the template would fail here too.
  EXPECT_EQ(html.find("<img"), std::string::npos) << html;
  EXPECT_EQ(html.find("<b>"), std::string::npos) << html;
  EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
  EXPECT_NE(html.find("data-address=\"https://x.test/?a=1&amp;b=&quot;&gt;&lt;script&gt;alert(2)"
                      "&lt;/script&gt;\""),
            std::string::npos)
      << html;
  // Only the inserted values are escaped: the apostrophe of "can't" belongs to the message and
  // stays as it is, while the product and host around it are changed.
  EXPECT_NE(html.find("<h1>B&amp;rivane can't reach &lt;img src=x onerror=alert(1)&gt;</h1>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<p class=\"detail\">Load failed: &lt;img src=x onerror=alert(1)&gt;</p>"),
            std::string::npos)
      << html;
}

TEST(FailureReason, EachFailureSaysSomethingOfItsOwn) {
  // This list is kept by hand, so a new LoadFailure value is checked only once it is added here.
  const LoadFailure all[] = {LoadFailure::kOffline,  LoadFailure::kHostNotFound,
                             LoadFailure::kRefused,  LoadFailure::kUnreachable,
                             LoadFailure::kTimedOut, LoadFailure::kInsecure,
                             LoadFailure::kOther,    LoadFailure::kCrashed};
  // The set compares the text, so two failures sharing a reason would leave 7 entries for the 8
  // failures.
  std::set<std::string_view> reasons;
  for (auto failure : all) reasons.insert(failure_reason(failure));
  EXPECT_EQ(reasons.size(), std::size(all));
}

const char* french(const char* message) {
  // The map is static because the returned pointer must outlive the call. A message it lacks comes
  // back unchanged, so the rest of the page stays English.
  static const std::map<std::string, std::string> texts{
      {"en", "fr"},
      {"{product} can't reach {host}", "{product} ne peut pas joindre {host}"},
      {"Retry", "Réessayer"},
  };
  const auto found = texts.find(message);
  return found != texts.end() ? found->second.c_str() : message;
}

TEST(ErrorPageHtml, ItsLanguageIsTheCataloguesOwn) {
  const ErrorPage page{"Brivane", "https://app.brivane.com/", "app.brivane.com",
                       LoadFailure::kRefused, ""};
  const std::string english = error_page_html(page);
  set_translator({french, nullptr});
  const std::string translated = error_page_html(page);
  // Both pages are finished strings by now, so the translator can go before the checks.
  set_translator({});
  EXPECT_NE(english.find("<html lang=\"en\">"), std::string::npos) << english;
  EXPECT_NE(translated.find("<html lang=\"fr\">"), std::string::npos) << translated;
  EXPECT_NE(translated.find("<h1>Brivane ne peut pas joindre app.brivane.com</h1>"),
            std::string::npos)
      << translated;
  EXPECT_NE(translated.find(">Réessayer</button>"), std::string::npos) << translated;
}

}  // namespace
}  // namespace shell
