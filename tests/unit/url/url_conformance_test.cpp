// Runs the web-platform-tests URL data through the parser. Each file is one test that
// lists every case that fails and then a one-line summary.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/unit/support/url_corpora.hpp"
#include "url/url.hpp"

namespace {

// A URL reads its input as a USVString, where a lone surrogate is U+FFFD; the JSON
// escapes of lone surrogates (which a strict reader refuses) are made "\uFFFD" first.
std::string lone_surrogates_replaced(const std::string& json) {
  const auto escape_at = [&](std::size_t i) -> long {
    if (i + 6 > json.size() || json[i] != '\\' || json[i + 1] != 'u') return -1;
    return std::stol(json.substr(i + 2, 4), nullptr, 16);
  };
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] != '\\' || i + 1 >= json.size()) {
      out += json[i];
      continue;
    }
    const long unit = escape_at(i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const long next = escape_at(i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(json, i, 12);
        i += 11;
      } else {
        out += "\\uFFFD";
        i += 5;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += "\\uFFFD";
      i += 5;
    } else {
      out.append(json, i, 2);  // any other escape, an escaped backslash included, as it is
      ++i;
    }
  }
  return out;
}

nlohmann::json load(const std::string& name) {
  std::ifstream file(std::string(BRIVANE_TEST_DATA) + "/" + name);
  if (!file) return nlohmann::json();
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return nlohmann::json::parse(lone_surrogates_replaced(text), nullptr,
                               /*allow_exceptions=*/false);
}

using url_corpora::printable;

// Returns the differences between the parse result and the expectation, or "".
std::string check_case(const nlohmann::json& test) {
  const std::string input = test.at("input").get<std::string>();
  std::optional<url::Url> base;
  bool base_failed = false;
  if (test.contains("base") && test.at("base").is_string()) {
    base = url::parse(test.at("base").get<std::string>());
    base_failed = !base.has_value();
  }
  const std::optional<url::Url> result =
      base_failed ? std::nullopt : url::parse(input, base ? &*base : nullptr);
  const bool expect_failure = test.value("failure", false);
  if (expect_failure) return result ? "parsed as " + std::string(result->href()) : "";
  if (!result) return base_failed ? "base failed to parse" : "failed to parse";

  std::ostringstream diff;
  const auto compare = [&](const char* key, std::string_view actual) {
    const std::string expected = test.at(key).get<std::string>();
    if (expected != actual) {
      diff << "  " << key << ": expected \"" << printable(expected) << "\", got \""
           << printable(actual) << "\"\n";
    }
  };
  compare("href", result->href());
  compare("protocol", result->protocol());
  compare("username", result->username());
  compare("password", result->password());
  compare("host", result->host());
  compare("hostname", result->hostname());
  compare("port", result->port());
  compare("pathname", result->pathname());
  compare("search", result->search());
  compare("hash", result->hash());
  return diff.str();
}

TEST(UrlConformance, UrlTestData) {
  const nlohmann::json data = load("urltestdata.json");
  ASSERT_TRUE(data.is_array()) << "cannot read urltestdata.json";
  int passed = 0;
  int failed = 0;
  for (const auto& test : data) {
    if (!test.is_object()) continue;  // comments
    const std::string problem = check_case(test);
    if (problem.empty()) {
      ++passed;
      continue;
    }
    ++failed;
    std::cout << "FAIL input \"" << printable(test.at("input").get<std::string>()) << "\"";
    if (test.at("base").is_string()) {
      std::cout << " base \"" << printable(test.at("base").get<std::string>()) << "\"";
    }
    std::cout << "\n" << (problem.back() == '\n' ? problem : "  " + problem + "\n");
  }
  std::cout << "urltestdata: " << passed << " passed, " << failed << " failed" << std::endl;
  EXPECT_EQ(failed, 0);
  EXPECT_GT(passed, 0);
}

// Each case is a host: it is checked as the host of an https URL, as the data's own
// harness does. A null output means the URL must not parse. Prints the failing cases
// and a summary line under `label`.
void check_host_cases(const char* file, const char* label) {
  const nlohmann::json data = load(file);
  ASSERT_TRUE(data.is_array()) << "cannot read " << file;
  int passed = 0;
  int failed = 0;
  for (const auto& test : data) {
    if (!test.is_object()) continue;
    const std::string input = test.at("input").get<std::string>();
    // The empty input cannot be written as a host; the data's own runner skips it.
    if (input.empty()) continue;
    const auto result = url::parse("https://" + input + "/x");
    const nlohmann::json& output = test.at("output");
    std::string problem;
    if (output.is_null()) {
      if (result) problem = "parsed, host \"" + std::string(result->host()) + "\"";
    } else if (!result) {
      problem = "failed to parse";
    } else if (result->host() != output.get<std::string>() || result->pathname() != "/x") {
      problem = "expected host \"" + output.get<std::string>() + "\", got \"" +
                std::string(result->host()) + "\"";
    }
    if (problem.empty()) {
      ++passed;
    } else {
      ++failed;
      std::cout << "FAIL input \"" << printable(input) << "\"\n  " << problem << "\n";
    }
  }
  std::cout << label << ": " << passed << " passed, " << failed << " failed" << std::endl;
  EXPECT_EQ(failed, 0);
  EXPECT_GT(passed, 0);
}

TEST(UrlConformance, ToAscii) { check_host_cases("toascii.json", "toascii"); }

// The Unicode Consortium's UTS #46 conformance cases of the library's Unicode version,
// as the web-platform-tests give them for URLs.
TEST(UrlConformance, IdnaTestV2) { check_host_cases("IdnaTestV2.json", "IdnaTestV2"); }

// The rows of an older version's conformance data that hold for the library's table
// (see tests/data/README.md for which rows and why).
TEST(UrlConformance, IdnaConformanceRows) {
  check_host_cases("idna_conformance.json", "idna_conformance");
}

}  // namespace
