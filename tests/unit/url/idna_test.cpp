// Hosts through UTS #46: the mapping table of the Unicode version the library names,
// Punycode for labels of any length, and the rules ICU's older processing lacks.
#include "url/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::string utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

std::optional<std::string> host_of(const std::string& domain) {
  const auto parsed = url::parse("https://" + domain + "/");
  if (!parsed) return std::nullopt;
  return std::string(parsed->hostname());
}

// Unassigned in Unicode 17.0 and so disallowed by its mapping table; later versions
// assign them, and a table from one of those once mapped them (U+209D to "w").
TEST(Idna, CodePointsUnassignedInTheTablesVersionFail) {
  EXPECT_FALSE(url::parse("https://\u209Dww.google.com/"));
  std::vector<char32_t> unassigned = {0x0558, 0x058B, 0x058C, 0x209D, 0x209E,
                                      0x209F, 0xA7DD, 0xA7E2, 0xAB6C, 0xAB6D,
                                      0x1D6A6, 0x1DF95};
  for (char32_t cp = 0x107BB; cp <= 0x107BF; ++cp) unassigned.push_back(cp);
  for (char32_t cp = 0x1B123; cp <= 0x1B126; ++cp) unassigned.push_back(cp);
  for (char32_t cp = 0x1DFD0; cp <= 0x1DFFF; ++cp) unassigned.push_back(cp);
  for (const char32_t cp : unassigned) {
    EXPECT_EQ(host_of("a" + utf8(cp) + "b.com"), std::nullopt) << std::hex << "U+" << static_cast<unsigned>(cp);
  }
}

// Mappings that changed after the Unicode version of the ICU underneath: the table
// gives the current ones.
TEST(Idna, MappingsNewerThanIcusAreApplied) {
  const struct {
    char32_t code_point;
    const char* host;
  } cases[] = {
      {0x04C0, "xn--a-c2b.com"},   // to U+04CF, no longer to itself
      {0x1E9E, "xn--a-qfa.com"},   // to U+00DF, no longer to "ss"
      {0x10A0, "xn--a-9us.com"},  // to U+2D00
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_of("a" + utf8(c.code_point) + ".com"), c.host)
        << std::hex << "U+" << static_cast<unsigned>(c.code_point);
  }
}

// The sample strings of RFC 3492, section 7.1, lower-cased as UTS #46 maps them.
TEST(Idna, PunycodeOfTheRfcSamples) {
  const struct {
    const char* domain;
    const char* host;
  } cases[] = {
      {"他们为什么不说中文", "xn--ihqwcrb4cv8a8dqg056pqjye"},
      {"他們爲什麽不說中文", "xn--ihqwctvzc91f659drss3x8bo0yb"},
      {"למההםפשוטלאמדבריםעברית", "xn--4dbcagdahymbxekheh6e0a7fei0b"},
      {"なぜみんな日本語を話してくれないのか", "xn--n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},
      {"почемужеонинеговорятпорусски", "xn--b1abfaaepdrnnbgefbadotcwatmq2g4l"},
      {"3年B組金八先生.jp", "xn--3b-ww4c5e180e575a65lsy2b.jp"},
  };
  for (const auto& c : cases) EXPECT_EQ(host_of(c.domain), c.host) << c.domain;
}

// URLs set no length limit on a label (VerifyDnsLength is false), ICU's encoder stops
// at 1,000 code points.
TEST(Idna, LabelsOfMoreThanAThousandCodePoints) {
  std::string repeated;
  for (int i = 0; i < 1001; ++i) repeated += "\u00E9";
  const std::string encoded = "xn--9c" + std::string(1001, 'a');
  EXPECT_EQ(host_of(repeated + ".com"), encoded + ".com");
  // ICU decodes it and it is encoded again unchanged.
  EXPECT_EQ(host_of("\u00E9." + encoded), "xn--9ca." + encoded);

  EXPECT_EQ(host_of(std::string(1500, 'a') + "\u00E9"), "xn--" + std::string(1500, 'a') + "-443k");

  // 1,200 distinct ideographs in a scrambled order, so that each delta counts a
  // different number of smaller code points before it.
  std::string scrambled;
  for (int i = 0; i < 1200; ++i) scrambled += utf8(0x4E00 + (i * 7919) % 1200);
  const auto host = host_of(scrambled);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->size(), 4u + 2781u);
  EXPECT_EQ(host->substr(0, 34), "xn--4gqcdcghdkenofrguvhyi1a2aj5ak8");
  EXPECT_EQ(host->substr(host->size() - 30), "nv7cvny7cx8bwn27cxn57c48byn97c");
}

// A Punycode label whose decoded form starts with "xn--" again is not valid in UTS #46
// (CheckHyphens false still forbids a leading "xn--").
TEST(Idna, DecodedLabelStartingWithAcePrefixFails) {
  EXPECT_EQ(host_of("xn--xn---epa.\u00E9"), std::nullopt);
  EXPECT_EQ(host_of("xn--9ca.\u00E9"), "xn--9ca.xn--9ca");
}

}  // namespace
