// Accessors that the conformance data do not check but callers rely on.
#include "url/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

TEST(Url, QueryAndFragmentNullVersusEmpty) {
  const struct {
    const char* input;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
  } cases[] = {
      {"http://a/", std::nullopt, std::nullopt},
      {"http://a/?", "", std::nullopt},
      {"http://a/#", std::nullopt, ""},
      {"http://a/?#", "", ""},
      {"http://a/?x=1#y", "x=1", "y"},
      {"brivane://auth?token=a%20b", "token=a%20b", std::nullopt},
      {"sc:opaque?q#f", "q", "f"},
  };
  for (const auto& c : cases) {
    const auto parsed = url::parse(c.input);
    // ASSERT_TRUE leaves the whole test on a failed parse, so the optional is not dereferenced
    // when empty; the rows after it then do not run.
    ASSERT_TRUE(parsed) << c.input;
    EXPECT_EQ(parsed->query(), c.query) << c.input;
    EXPECT_EQ(parsed->fragment(), c.fragment) << c.input;
  }
}

TEST(Url, SchemeIsLowerCased) {
  const auto parsed = url::parse("BRIVANE://auth?token=x");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->scheme(), "brivane");
  // protocol() carries the trailing colon that scheme() leaves out.
  EXPECT_EQ(parsed->protocol(), "brivane:");
  EXPECT_EQ(parsed->hostname(), "auth");
  EXPECT_EQ(parsed->query(), "token=x");
  EXPECT_FALSE(parsed->is_special());
  EXPECT_FALSE(parsed->has_opaque_path());
}

TEST(Url, PortNumberAndKinds) {
  const struct {
    const char* input;
    // nullopt also stands for a port equal to the scheme's default: 80 is dropped for http but
    // kept for https, and for "sc", which has no default.
    std::optional<std::uint16_t> port;
    bool special;
    bool opaque;
  } cases[] = {
      {"http://a:80/", std::nullopt, true, false},
      {"http://a:8080/", 8080, true, false},
      {"https://a:80/", 80, true, false},
      {"sc://a:80/", 80, false, false},
      {"http://127.0.0.1:47380/?token=x", 47380, true, false},
      {"mailto:someone@example.com", std::nullopt, false, true},
      {"brivane:auth?token=x", std::nullopt, false, true},
  };
  for (const auto& c : cases) {
    const auto parsed = url::parse(c.input);
    ASSERT_TRUE(parsed) << c.input;
    EXPECT_EQ(parsed->port_number(), c.port) << c.input;
    EXPECT_EQ(parsed->is_special(), c.special) << c.input;
    EXPECT_EQ(parsed->has_opaque_path(), c.opaque) << c.input;
  }
}

// A relative reference resolved against a parsed base keeps the base's parts that the
// reference does not replace.
TEST(Url, RelativeToBase) {
  // The base fills every part, so each row shows what survives. The fragment "f" is never
  // inherited, even by the empty reference, while "../d" drops "c" and then "b" to give "/a/d".
  // "http:x" differs from the base in scheme, so the base is ignored and "x" becomes the host.
  const auto base = url::parse("https://user:pw@app.example:8443/a/b/c?q#f");
  ASSERT_TRUE(base);
  const struct {
    const char* input;
    const char* href;
  } cases[] = {
      {"", "https://user:pw@app.example:8443/a/b/c?q"},
      {"#g", "https://user:pw@app.example:8443/a/b/c?q#g"},
      {"?r", "https://user:pw@app.example:8443/a/b/c?r"},
      {"d", "https://user:pw@app.example:8443/a/b/d"},
      {"../d", "https://user:pw@app.example:8443/a/d"},
      {"/d", "https://user:pw@app.example:8443/d"},
      {"//other/x", "https://other/x"},
      {"http:x", "http://x/"},
  };
  for (const auto& c : cases) {
    const auto parsed = url::parse(c.input, &*base);
    ASSERT_TRUE(parsed) << c.input;
    EXPECT_EQ(parsed->href(), c.href) << c.input;
  }
}

TEST(Url, DefaultConstructedIsEmpty) {
  const url::Url empty;
  EXPECT_EQ(empty.href(), "");
  // Empty, without even the colon that a parsed URL's protocol ends with.
  EXPECT_EQ(empty.protocol(), "");
  EXPECT_EQ(empty.pathname(), "");
  EXPECT_EQ(empty.query(), std::nullopt);
  EXPECT_EQ(empty.fragment(), std::nullopt);
}

}  // namespace

// Input bytes that are not UTF-8 are read as U+FFFD, one per maximal invalid subpart,
// before parsing; in a domain that makes the host invalid. The decoding comes before
// tabs and newlines are removed, so one of them inside a sequence breaks it.
TEST(Url, BytesThatAreNotUtf8) {
  const struct {
    // A hex escape takes in every hex digit after it, so the character following one here must not
    // be a hex digit.
    const char* input;
    const char* href;  // nullptr: failure
  } cases[] = {
      {"http://a/\xFF", "http://a/%EF%BF%BD"},
      {"http://a/?\xE2\x82", "http://a/?%EF%BF%BD"},
      {"http://a/#\xC0\xAF", "http://a/#%EF%BF%BD%EF%BF%BD"},
      {"sc:\xED\xA0\x80", "sc:%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"sc://h\xFF/", "sc://h%EF%BF%BD/"},
      {"http://a\xFF/", nullptr},
      {"http://a/\xC3\xA9", "http://a/%C3%A9"},
      {"http://\xC3\t\xA9.com/", nullptr},
      {"http://a/\xC3\t\xA9", "http://a/%EF%BF%BD%EF%BF%BD"},
      {"http://a/\xE2\n\x82\xAC", "http://a/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"http://a/\xE2\x82\xAC\r\n\xFF", "http://a/%E2%82%AC%EF%BF%BD"},
      {"http://\xC3\xA9\t.com/", "http://xn--9ca.com/"},
  };
  for (const auto& c : cases) {
    const auto parsed = url::parse(c.input);
    // Tested first because a null href cannot be compared as a string.
    if (c.href == nullptr) {
      EXPECT_FALSE(parsed) << c.input;
    } else {
      ASSERT_TRUE(parsed) << c.input;
      EXPECT_EQ(parsed->href(), c.href) << c.input;
    }
  }
}
