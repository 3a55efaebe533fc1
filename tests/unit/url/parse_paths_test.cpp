// The short way through the parser, for http and https URLs already in serialized
// form, against the whole parser: every input of the fuzzer's mutation corpus must give
// the same result either way, component for component.
#include "url/parse_paths.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/unit/support/url_corpora.hpp"
#include "url/url.hpp"

namespace {

using url_corpora::printable;

// The differences between two results, or "".
std::string differences(const std::optional<url::Url>& a, const std::optional<url::Url>& b) {
  if (a.has_value() != b.has_value()) return a ? "only the first parses" : "only the second parses";
  if (!a) return "";
  std::ostringstream diff;
  const auto compare = [&](const char* name, auto x, auto y) {
    if (x != y) diff << " " << name;
  };
  compare("href", a->href(), b->href());
  compare("protocol", a->protocol(), b->protocol());
  compare("username", a->username(), b->username());
  compare("password", a->password(), b->password());
  compare("host", a->host(), b->host());
  compare("hostname", a->hostname(), b->hostname());
  compare("port", a->port(), b->port());
  compare("pathname", a->pathname(), b->pathname());
  compare("search", a->search(), b->search());
  compare("hash", a->hash(), b->hash());
  compare("scheme", a->scheme(), b->scheme());
  compare("query", a->query(), b->query());
  compare("fragment", a->fragment(), b->fragment());
  compare("port_number", a->port_number(), b->port_number());
  compare("opaque path", a->has_opaque_path(), b->has_opaque_path());
  compare("special", a->is_special(), b->is_special());
  if (diff.str().empty()) return "";
  return "differ in" + diff.str() + " (\"" + printable(a->href()) + "\" and \"" +
         printable(b->href()) + "\")";
}

TEST(ParsePaths, ShortWayGivesTheWholeParsersResultOnTheMutationCorpus) {
  const auto corpus =
      url_corpora::mutation_corpus(std::string(BRIVANE_TEST_DATA) + "/urltestdata.json");
  ASSERT_FALSE(corpus.empty()) << "cannot read urltestdata.json";
  // A base of the same scheme sends the whole parser through its relative states.
  const auto base = url::detail::parse_the_whole_way("http://user:pass@example.org:8080/a/b?q#f");
  ASSERT_TRUE(base);
  std::size_t taken = 0;
  std::size_t failures = 0;
  std::ostringstream report;
  const auto check = [&](const std::string& input, const char* how, const std::string& diff) {
    if (diff.empty()) return;
    if (++failures <= 20) report << "\"" << printable(input) << "\" " << how << ": " << diff << "\n";
  };
  for (const auto& input : corpus) {
    const auto whole = url::detail::parse_the_whole_way(input);
    // What callers get is what the whole parser gives, with or without a base.
    check(input, "parse against the whole way", differences(url::parse(input), whole));
    const auto short_way = url::detail::parse_serialized_http(input);
    if (!short_way) continue;
    ++taken;
    check(input, "short way against the whole way", differences(short_way, whole));
    check(input, "short way against the whole way with a base",
          differences(short_way, url::detail::parse_the_whole_way(input, &*base)));
    check(input, "short way against its href parsed again",
          differences(short_way, url::detail::parse_the_whole_way(short_way->href())));
  }
  EXPECT_EQ(failures, 0u) << report.str();
  std::cout << "mutation corpus: " << corpus.size() << " inputs, " << taken
            << " taken the short way, " << failures << " differences" << std::endl;
}

// What the short way takes, and what it leaves to the whole parser because the href
// would differ from the input or the host needs the host parser.
TEST(ParsePaths, ShortWayTakesOnlySerializedHttpUrls) {
  const struct {
    const char* input;
    bool taken;
  } cases[] = {
      {"https://www.example.com/a/b?x=1#top", true},
      {"http://example.com", true},  // gains its "/"
      {"https://example.com?q", true},
      {"https://example.com#f", true},
      {"https://example.com:8443/", true},
      {"http://example.com:0/", true},
      {"https://a.b-c_d.example/%7E/%2e%2e.x/.hidden/", true},
      {"https://example.com/?a='b'", false},  // the special-query set has "'"
      {"https://example.com/?", true},
      {"https://example.com//double//slashes", true},
      {"HTTPS://example.com/", false},
      {"https://Example.com/", false},
      {"https://example.com:443/", false},
      {"http://example.com:080/", false},
      {"http://example.com:/", false},
      {"http://example.com:65536/", false},
      {"https://user:pw@example.com/", false},
      {"https://example.com/a/../b", false},
      {"https://example.com/a/%2E/b", false},
      {"https://example.com/a/.%2e", false},
      {"https://example.com/a b", false},
      {"https://example.com/caf\xC3\xA9", false},
      {"https://example.com\\path", false},
      {"https://example.com/a\\b", false},
      {" https://example.com/", false},
      {"https://example.com/\t", false},
      {"https://xn--mnchen-3ya.de/", false},
      {"https://www.xn--80ak6aa92e.com/", false},
      {"https://192.168.1.1/", true},
      {"http://10.0.0.255:8080", true},
      {"http://0.0.0.0/", true},
      {"http://01.2.3.4/", false},
      {"http://1.2.3.256/", false},
      {"http://1.2.3/", false},
      {"http://1.2.3.4.5/", false},
      {"http://1.2.3.4./", false},
      {"http://1.2.3.0x4/", false},
      {"http://a.2.3.4/", false},
      {"https://example.123/", false},
      {"https://example.com./", false},
      {"https://[::1]/", false},
      {"https://exa%6Dple.com/", false},
      {"https://example.com/#a b", false},
      {"ws://example.com/", false},
      {"https:example.com", false},
      {"https:///example.com", false},
  };
  for (const auto& c : cases) {
    const auto short_way = url::detail::parse_serialized_http(c.input);
    EXPECT_EQ(short_way.has_value(), c.taken) << c.input;
    if (short_way) {
      EXPECT_EQ(differences(short_way, url::detail::parse_the_whole_way(c.input)), "") << c.input;
    }
  }
}

}  // namespace
