// Hosts through UTS #46: the mapping table of the Unicode version the library names,
// Punycode for labels of any length, and the rules ICU's older processing lacks.
#include "url/url.hpp"

#include <gtest/gtest.h>
#include <unicode/unorm2.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "url/idna.hpp"
#include "url/utf16.hpp"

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

std::string utf8(const std::u32string& s) {
  std::string out;
  for (const char32_t c : s) out += utf8(c);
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

// Code points that Unicode 16.0 and 17.0 added (and one of 15.1), each as a host, against
// their status in 17.0. ICU 72, of Unicode 15.0, knows none of them. The expected
// hosts are the NFC and Punycode of the mapped label as an implementation of 17.0
// gives them.
TEST(Idna, CodePointsNewSinceIcusVersion) {
  const struct {
    std::u32string domain;
    std::optional<std::string> host;
  } cases[] = {
      // Valid: TODHRI LETTER A (16.0), a CJK ideograph of Extension J (17.0).
      {U"\U000105C0", "xn--4u8c"},
      {U"\U000323B0", "xn--031o"},
      // Valid in 17.0, disallowed before: MONGOLIAN TODO SOFT HYPHEN.
      {U"a\u1806", "xn--a-f3j"},
      // Mapped: CYRILLIC CAPITAL LETTER TJE (16.0) to its small letter; GARAY CAPITAL
      // LETTER A (16.0, right to left); BERIA ERFE CAPITAL LETTER ARKAB (17.0);
      // MODIFIER LETTER CAPITAL S (17.0) to "s".
      {U"\u1C89", "xn--d4f"},
      {U"\U00010D50", "xn--dh0d"},
      {U"\U00016EA0", "xn--zs0f"},
      {U"\uA7F1", "s"},
      {U"\uA7F1\u00E9", "xn--s-bga"},
      // Disallowed: IDEOGRAPHIC DESCRIPTION CHARACTER SURROUND FROM RIGHT (15.1).
      {U"\u2FFC", std::nullopt},
      {U"a\u2FFC", std::nullopt},
      // A new combining mark, COMBINING DOUBLE CARON (17.0): not at the start of a label.
      {U"\u1ACF", std::nullopt},
      {U"a\u1ACF", "xn--a-58k"},
      // COMBINING DOT-AND-RING BELOW (17.0) has class 220: it goes before U+0300, which
      // then composes with "a", in either order of input.
      {U"a\u0300\u1ADD", "xn--0ca024k"},
      {U"a\u1ADD\u0300", "xn--0ca024k"},
      // A new right-to-left letter, SIDETIC LETTER N01 (17.0): alone, with digits, and
      // against the Bidi rule (a left-to-right letter in a right-to-left label, Arabic
      // and European digits in one label, a European digit starting a label).
      {U"\U00010940", "xn--ql9c"},
      {U"\U00010940\u0661", "xn--9hb5563k"},
      {U"\U00010940" U"1", "xn--1-6w4i"},
      {U"\U00010940a", std::nullopt},
      {U"\U00010940\u0661" U"1", std::nullopt},
      {U"1.\U00010940", std::nullopt},
      {U"a.\U00010940", "a.xn--ql9c"},
      // A new virama, TULU-TIGALARI SIGN VIRAMA (16.0), lets a zero width joiner follow.
      {U"\U00011380\U000113CE\u200D", "xn--1ug1007gyga"},
      {U"\U00011380\u200D", std::nullopt},
      // A new canonical composition: two TULU-TIGALARI VOWEL SIGN EE make VOWEL SIGN AI.
      {U"\U00011380\U000113C2\U000113C2", "xn--pq1dse"},
      // A new right-joining letter (17.0) after a zero width non-joiner, not before it.
      {U"\u0628\u200C\U00010EC2", "xn--ngb073k932o"},
      {U"\U00010EC2\u200C\u0628", std::nullopt},
      // Punycode labels of new code points are decoded and checked as well: valid, a
      // mapped one, one starting with a mark, and ones not in NFC.
      {U"\u00E9.xn--4u8c", "xn--9ca.xn--4u8c"},
      {U"\u00E9.xn--a-58k", "xn--9ca.xn--a-58k"},
      {U"\u00E9.xn--c4f", std::nullopt},
      {U"\u00E9.xn--prf", std::nullopt},
      {U"\u00E9.xn--a-vbb144p", std::nullopt},
      {U"\u00E9.xn--a-vbb044p", std::nullopt},
      {U"\u00E9.xn--pq1dmea", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const char32_t cp : c.domain) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "U+%04X ", static_cast<unsigned>(cp));
      shown += buf;
    }
    EXPECT_EQ(host_of(utf8(c.domain)), c.host) << shown;
  }
}

// Long domains are mapped in pieces and put into NFC by the library: a composition
// across the end of a piece, and a long run of marks put into canonical order.
TEST(Idna, LongDomainsAreNormalizedWhole) {
  const std::string prefix(255, 'a');
  EXPECT_EQ(host_of(prefix + "e\u0301.com"), host_of(prefix + "\u00E9.com"));
  EXPECT_EQ(host_of(prefix + "E\u0301\u0316.com"), host_of(prefix + "\u00E9\u0316.com"));

  std::string marks = "a";
  std::string ordered = "\u00E0";
  for (int i = 0; i < 400; ++i) {
    marks += "\u0300\u0316";
    ordered += "\u0316";
  }
  for (int i = 0; i < 399; ++i) ordered += "\u0300";
  const auto host = host_of(marks);
  ASSERT_TRUE(host);
  EXPECT_EQ(host, host_of(ordered));
  EXPECT_EQ(host, host_of("\u00E9." + *host).value_or("").substr(8));
}

// Punycode that does not decode: digits that overflow, a digit sequence cut short, a
// delimiter with nothing before it, a character that is no digit, a surrogate or a
// value beyond U+10FFFF; and labels that decode to nothing or to ASCII only.
TEST(Idna, InvalidPunycodeFails) {
  for (const char* label : {"xn--99999999999a", "xn--ls8h9", "xn---ls8h", "xn--ls8h_",
                            "xn--ib9b", "xn--a-qo7g", "xn--en32g", "xn--9ca27883t", "xn---",
                            "xn--a-", "xn--"}) {
    EXPECT_EQ(host_of(std::string("\u00E9.") + label), std::nullopt) << label;
  }
  EXPECT_EQ(host_of("\u00E9.xn--ls8h"), "xn--9ca.xn--ls8h");
}

// The library's NFC, run on ICU's data for the characters ICU has right, gives ICU's
// NFC for random strings of such characters: composites and their parts, marks of many
// classes, Hangul, two-part vowels, singletons and composition exclusions.
TEST(Idna, NfcMatchesIcuOnItsOwnCharacters) {
  const std::u32string pool =
      U"aAeEoOsS\u00C0\u00E9\u00C5\u212B\u2126\u0300\u0301\u0302\u0308\u0316\u0323"
      U"\u0327\u0328\u0340\u0344\u0345\u035C\u035D\u05B0\u05B8\u05BC\u093C\u094D\u0915"
      U"\u0958\u0B47\u0B3E\u0B56\u0B57\u0DD9\u0DCF\u0DDF\u0F71\u0F72\u0F73\u0F74\u0F80"
      U"\u1100\u1161\u11A8\u11A7\u11C3\uAC00\uAC01\uD7A3\u1E0A\u1E9B\u1EA0\u3099\u304B"
      U"\uF900\U0001D15E\U0001D165\U00011131\U00011127\U000110A5\U000110BA";
  const UNormalizer2* icu = [] {
    UErrorCode status = U_ZERO_ERROR;
    return unorm2_getNFCInstance(&status);
  }();
  ASSERT_NE(icu, nullptr);
  std::mt19937 random(46);
  for (int round = 0; round < 20000; ++round) {
    std::u32string text;
    const std::size_t length = 1 + random() % 8;
    for (std::size_t i = 0; i < length; ++i) text.push_back(pool[random() % pool.size()]);

    std::u16string wide;
    url::detail::append_utf16(text, wide);
    std::u16string normalized(wide.size() * 3 + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = unorm2_normalize(
        icu, reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()),
        reinterpret_cast<UChar*>(normalized.data()), static_cast<int32_t>(normalized.size()),
        &status);
    ASSERT_TRUE(U_SUCCESS(status));
    std::u32string expected;
    url::detail::append_code_points(
        std::u16string_view(normalized).substr(0, static_cast<std::size_t>(n)), expected);

    std::u32string actual = text;
    url::detail::to_nfc(actual);
    ASSERT_EQ(actual, expected) << "round " << round;
  }
}

}  // namespace
