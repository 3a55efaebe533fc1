// Seeded URL corpora shared by the URL tests, the fuzzer's seed corpus and the parse
// benchmark: the same seed gives the same strings on every machine and every run (the
// generator is our own, not the standard library's distributions, whose output may
// differ between library versions).
//
//   realistic_urls(count, seed)     the shapes of addresses met on the web: mostly
//                                   https with paths, queries and fragments, some
//                                   percent escapes, IDN and xn-- hosts, IPv4 and IPv6,
//                                   ports, a few credentials and other schemes;
//   mutated_urls(seeds, count, seed) each a seed with a few bytes inserted, deleted,
//                                   replaced or duplicated, favouring the bytes the
//                                   parser treats specially;
//   mutation_corpus(urltestdata)    the fuzzer's seed corpus: the conformance inputs,
//                                   realistic URLs and mutations of both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace url_corpora {

// splitmix64: small, fast, and the same everywhere.
class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
  // Steps the state by a fixed odd constant, then scrambles a copy of it into the result. The
  // unsigned arithmetic wraps modulo 2^64 by definition, which is what keeps the sequence equal
  // across platforms.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // In [0, n), n > 0.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  // True `percent` times in a hundred.
  bool chance(unsigned percent) { return below(100) < percent; }
  // N comes from the array's type, so it cannot be zero or out of step with the table. Entries are
  // equally likely; a table gives one more weight by repeating it.
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }

 private:
  std::uint64_t state_;
};

namespace detail {

inline constexpr const char* kWords[] = {
    "news",     "article", "products", "search",  "user",    "profile", "static",
    "assets",   "images",  "api",      "v1",      "v2",      "docs",    "blog",
    "2024",     "07",      "category", "shoes",   "men",     "women",   "watch",
    "index",    "home",    "help",    "account", "settings", "media",   "en-US",
    "wiki",     "Main_Page", "download", "releases", "tag",   "cart",    "checkout",
    "js",       "css",     "fonts",    "thumbnails", "item", "details", "p",
};
inline constexpr const char* kFiles[] = {
    "index.html", "app.min.js", "style.css", "logo.png", "photo_1920x1080.jpg",
    "main.7f3a9c.js", "report.pdf", "feed.xml", "favicon.ico", "data.json",
};
inline constexpr const char* kKeys[] = {
    "q", "id", "page", "sort", "ref", "utm_source", "utm_medium", "utm_campaign",
    "lang", "session", "v", "s", "t", "format", "limit", "offset", "filter", "hl",
};
inline constexpr const char* kValues[] = {
    "1", "42", "desc", "google", "email", "spring_sale", "en", "true", "json",
    "100", "newest", "a1b2c3", "price_asc", "shared", "0", "fr-FR",
};
inline constexpr const char* kEscapes[] = {
    "%20", "%2F", "%C3%A9", "%E2%9C%93", "%3D", "%26", "%25", "%7E", "%2B", "%3A",
};
inline constexpr const char* kRawNonAscii[] = {
    "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "na\xC3\xAFve", "\xD0\xBC\xD0\xB8\xD1\x80",
    "\xF0\x9F\x98\x80",
};
inline constexpr const char* kNames[] = {
    "example", "shop", "mail", "cdn", "static", "news", "my-site", "portal", "search",
    "video", "maps", "blog", "login", "files", "media", "forum", "store", "app",
};
// "www" fills 3 of the 11 places, so it is drawn about 27 times in a hundred.
inline constexpr const char* kSubdomains[] = {"www", "www", "www", "m", "api", "cdn",
                                              "img", "docs", "en", "static", "eu-west-1"};
inline constexpr const char* kTlds[] = {"com", "com", "com", "org", "net", "de",
                                        "co.uk", "io", "fr", "jp", "com.br", "dev"};
// The \x63 is a plain "c": written as a letter after \xBC it would be read as a further hex digit
// of that escape.
inline constexpr const char* kIdnHosts[] = {
    "m\xC3\xBCnchen.de", "b\xC3\xBC\x63her.example", "\xE4\xBE\x8B\xE3\x81\x88.jp",
    "xn--mnchen-3ya.de", "xn--bcher-kva.example", "www.xn--80ak6aa92e.com",
    "caf\xC3\xA9.fr", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84",
    "xn--fiqs8s.xn--fiqz9s",
};
inline constexpr const char* kIpv4Hosts[] = {"192.168.1.1", "10.0.0.42", "127.0.0.1",
                                             "172.16.254.3", "8.8.8.8"};
inline constexpr const char* kIpv6Hosts[] = {"[2001:db8::1]", "[::1]", "[fe80::1ff:fe23:4567:890a]",
                                             "[2606:4700:4700::1111]", "[2001:DB8:0:0:8:800:200C:417A]"};
// Taken whole by realistic_urls, with no host, path or query appended.
inline constexpr const char* kOtherUrls[] = {
    "mailto:someone@example.com",
    "mailto:team@example.org?subject=Hello%20there",
    "ftp://ftp.example.org/pub/file.tar.gz",
    "wss://socket.example.com/live?channel=7",
    "ws://127.0.0.1:9000/",
    "file:///home/user/Documents/report.pdf",
    "file:///C:/Users/me/file.txt",
    "data:text/plain;base64,SGVsbG8=",
    "javascript:void(0)",
    "tel:+1-555-0100",
    "blob:https://example.com/550e8400-e29b-41d4-a716-446655440000",
    "git+ssh://git@example.com/repo.git",
    "urn:isbn:0451450523",
    "about:blank",
};

// One draw from 0 to 99 picks the kind through rising bounds, so a share is the gap between two
// bounds: 6% IDN, 4% IPv4, 2% IPv6, 2% localhost and 86% made-up names. A draw of 11 gives IPv6.
// Moving one bound changes the shares on both sides of it.
inline void append_host(std::string& out, SeededRandom& random) {
  const std::size_t kind = random.below(100);
  if (kind < 6) {
    out += random.pick(kIdnHosts);
  } else if (kind < 10) {
    out += random.pick(kIpv4Hosts);
  } else if (kind < 12) {
    out += random.pick(kIpv6Hosts);
  } else if (kind < 14) {
    out += "localhost";
  } else {
    if (random.chance(70)) {
      out += random.pick(kSubdomains);
      out += '.';
    }
    out += random.pick(kNames);
    if (random.chance(20)) out += std::to_string(random.below(100));
    out += '.';
    out += random.pick(kTlds);
  }
}

// Appends one path segment without its slash, which the caller writes first. The bounds work as in
// append_host: 55% words, 15% numbers, 8% hex strings, 10% hyphenated pairs, and the rest escapes,
// raw UTF-8 and dot segments.
inline void append_segment(std::string& out, SeededRandom& random) {
  const std::size_t kind = random.below(100);
  if (kind < 55) {
    out += random.pick(kWords);
  } else if (kind < 70) {
    out += std::to_string(random.next() % 100000000);
  } else if (kind < 78) {
    static constexpr char kHex[] = "0123456789abcdef";
    // The length, 8 to 32 digits, is drawn once in the initializer; drawn in the condition it
    // would change on every pass and use up extra random numbers.
    for (std::size_t i = 0, n = 8 + random.below(25); i < n; ++i) out += kHex[random.below(16)];
  } else if (kind < 88) {
    out += random.pick(kWords);
    out += '-';
    out += random.pick(kWords);
  } else if (kind < 94) {
    out += random.pick(kWords);
    out += random.pick(kEscapes);
    out += random.pick(kWords);
  } else if (kind < 96) {
    out += random.pick(kRawNonAscii);
  } else if (kind < 98) {
    // Dot segments are resolved away by a URL parser, so the parsed path can be shorter than the
    // text.
    out += random.chance(50) ? "." : "..";
  } else {
    out += "A%20B";
  }
}

// Appends "?" and one to five key=value pairs. Keys may repeat within a query. It has to run after
// the path and before the fragment, since a "?" behind "#" would belong to the fragment.
inline void append_query(std::string& out, SeededRandom& random) {
  out += '?';
  for (std::size_t i = 0, n = 1 + random.below(5); i < n; ++i) {
    if (i > 0) out += '&';
    out += random.pick(kKeys);
    out += '=';
    const std::size_t kind = random.below(100);
    if (kind < 70) {
      out += random.pick(kValues);
    } else if (kind < 85) {
      out += std::to_string(random.next() % 1000000);
    } else if (kind < 93) {
      // A URL nested as a value, with its own delimiters escaped so that they do not end the outer
      // query.
      out += "https%3A%2F%2Fexample.com%2F";
      out += random.pick(kWords);
    } else if (kind < 96) {
      out += random.pick(kRawNonAscii);
    } else if (kind < 98) {
      // The space stays raw on purpose of the data: the parser has to escape it, unlike the values
      // that come escaped already.
      out += "two words";
    } else {
      out += "a'b";
    }
  }
}

}  // namespace detail

// Builds the URLs from left to right out of a single random stream. The order and number of draws
// are therefore part of the output: adding a draw, or an entry to a table, changes the strings
// that follow for the same seed. A larger count with the same seed starts with the same URLs as a
// smaller one.
inline std::vector<std::string> realistic_urls(std::size_t count, std::uint64_t seed) {
  using namespace detail;
  SeededRandom random(seed);
  std::vector<std::string> urls;
  urls.reserve(count);
  while (urls.size() < count) {
    if (random.chance(7)) {
      urls.emplace_back(random.pick(kOtherUrls));
      continue;
    }
    std::string u = random.chance(82) ? "https://" : "http://";
    // Replaces the scheme chosen above, so an http address may turn into an upper-case https one.
    if (random.chance(2)) u = random.chance(50) ? "HTTPS://" : "Https://";
    if (random.chance(2)) u += random.chance(50) ? "user:secret@" : "admin@";
    // Marks where the host begins, so that the capitals below leave the scheme and the credentials
    // alone.
    const std::size_t host_start = u.size();
    append_host(u, random);
    if (random.chance(3)) {
      // Someone typed it in capitals.
      for (std::size_t i = host_start; i < u.size(); ++i) {
        // Changes ASCII letters only; the bytes of a UTF-8 host lie outside a to z and stay whole,
        // while "xn--" becomes "XN--".
        if (u[i] >= 'a' && u[i] <= 'z') u[i] = static_cast<char>(u[i] - 'a' + 'A');
      }
    }
    if (random.chance(8)) {
      // Includes :443 and :80, which a URL parser drops when they are the scheme's default and
      // keeps otherwise.
      static constexpr const char* kPorts[] = {":8080", ":3000", ":8443", ":443", ":80", ":5000"};
      u += random.pick(kPorts);
    }
    const std::size_t segments = random.below(100) < 8 ? 0 : 1 + random.below(6);
    for (std::size_t i = 0; i < segments; ++i) {
      u += '/';
      append_segment(u, random);
    }
    // The slash is tried only after the file name was not chosen, so it comes to 10% of the
    // remaining 85%, or 8.5%. With no segments neither chance is drawn.
    if (segments > 0 && random.chance(15)) {
      u += '/';
      u += random.pick(kFiles);
    } else if (segments > 0 && random.chance(10)) {
      u += '/';
    }
    if (random.chance(35)) append_query(u, random);
    if (random.chance(12)) {
      u += '#';
      u += random.chance(80) ? random.pick(kWords) : "section 2";
    }
    urls.push_back(std::move(u));
  }
  return urls;
}

inline std::vector<std::string> mutated_urls(const std::vector<std::string>& seeds,
                                             std::size_t count, std::uint64_t seed) {
  // The bytes every state of the parser looks at, and some it never should see.
  static constexpr std::string_view kInteresting =
      "/\\?#@:[]%.\t\n\r :;=&+-_~!$'()*,\"<>^`{|}\x01\x7F"
      "aZ09xX\xC3\xA9\x80\xFF";
  static constexpr const char* kPieces[] = {
      "%2e", "%2E.", "..", "./", "//", "@@", "xn--", "xn--a", "0x", "[::1]", "%00",
      "%zz", ":65536", ":0", "\xE2\x80\x8D", "\xEF\xBC\x8E", "\xC3", "\xED\xA0\x80",
      "user:pw@", "HTTP://", "https:", "file:", "C|", "?", "#",
  };
  SeededRandom random(seed);
  std::vector<std::string> out;
  out.reserve(count);
  // Must come before the loop: below(0) would divide by zero.
  if (seeds.empty()) return out;
  while (out.size() < count) {
    std::string s = seeds[random.below(seeds.size())];
    // One to three edits, applied one after another, so a later edit may hit what an earlier one
    // inserted.
    for (std::size_t edits = 1 + random.below(3); edits > 0; --edits) {
      // May equal the size, which lets the insertions append. The other edits then do nothing, so
      // a result can be identical to its seed.
      const std::size_t at = s.empty() ? 0 : random.below(s.size() + 1);
      switch (random.below(5)) {
        case 0:  // insert a byte
          s.insert(at, 1, kInteresting[random.below(kInteresting.size())]);
          break;
        case 1:  // delete a few bytes
          // erase stops at the end of the string, so a count of 3 at the last byte removes just
          // that byte.
          if (at < s.size()) s.erase(at, 1 + random.below(3));
          break;
        case 2:  // replace a byte
          if (at < s.size()) s[at] = kInteresting[random.below(kInteresting.size())];
          break;
        case 3:  // insert a piece
          s.insert(at, random.pick(kPieces));
          break;
        default:  // change the case of a byte
          // Flips one bit, which swaps case for ASCII letters ("a" 0x61 to "A" 0x41) but turns
          // other bytes into something else: "/" 0x2F becomes the control character 0x0F.
          if (at < s.size()) s[at] = static_cast<char>(s[at] ^ 0x20);
          break;
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Shows control characters as \xHH so that a failing input can be read.
inline std::string printable(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : s) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would pass the
    // test below and index kHex with a negative number.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// Every "input" of a urltestdata.json file; empty when it cannot be read.
inline std::vector<std::string> conformance_inputs(const std::string& urltestdata_path) {
  std::vector<std::string> inputs;
  std::ifstream file(urltestdata_path);
  const auto data = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a missing or malformed file parses to a discarded value, which is no
  // array and so ends here.
  if (!data.is_array()) return inputs;
  for (const auto& test : data) {
    // The order matters: the key must be known to exist before the const lookup, and entries that
    // are no objects are passed over.
    if (test.is_object() && test.contains("input") && test["input"].is_string()) {
      inputs.push_back(test["input"].get<std::string>());
    }
  }
  return inputs;
}

inline std::vector<std::string> mutation_corpus(const std::string& urltestdata_path) {
  std::vector<std::string> corpus = conformance_inputs(urltestdata_path);
  // Returns nothing rather than a corpus without the conformance inputs, so a caller can detect an
  // unreadable file.
  if (corpus.empty()) return corpus;
  const auto realistic = realistic_urls(5000, 41);
  corpus.insert(corpus.end(), realistic.begin(), realistic.end());
  // Runs after the realistic URLs were added, so both kinds serve as seeds. The result holds the
  // conformance inputs, then 5,000 realistic URLs, then 60,000 mutations.
  const auto mutated = mutated_urls(corpus, 60000, 4141);
  corpus.insert(corpus.end(), mutated.begin(), mutated.end());
  return corpus;
}

}  // namespace url_corpora
