// Writes idna_table.inc: the code points whose UTS #46 mapping in a newer
// IdnaMappingTable differs from the one built into the ICU we link, and that can be put
// right by mapping them before ICU runs. Input: the mapping table as JSON, an array of
// [code point or [first, last], status, mapping?] with status 1 mapped, 2 valid,
// 3 disallowed, 6 deviation, 7 ignored (url/data/idna_mapping_json.py writes it from
// the Unicode Consortium's IdnaMappingTable.txt). Rerun it when ICU or the table
// changes; a unit test compares its output with the checked-in table:
//   idna_table_gen url/data/idna_mapping_VERSION.json VERSION > url/idna_table.inc
#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

enum Status { kMapped = 1, kValid = 2, kDisallowed = 3, kDeviation = 6, kIgnored = 7 };

struct Entry {
  int status = kDisallowed;
  std::string mapping;
};

std::string to_utf8(UChar32 cp) {
  char buf[4];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(buf, length, 4, cp, error);
  (void)error;  // cp is always a scalar value here
  return std::string(buf, static_cast<std::size_t>(length));
}

std::string nfc(const std::string& s) {
  std::u16string wide;
  for (int32_t i = 0; i < static_cast<int32_t>(s.size());) {
    UChar32 c;
    U8_NEXT(s.data(), i, static_cast<int32_t>(s.size()), c);
    if (U_IS_BMP(c)) {
      wide.push_back(static_cast<char16_t>(c));
    } else {
      wide.push_back(static_cast<char16_t>(U16_LEAD(c)));
      wide.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
  std::u16string out(wide.size() * 4 + 8, u'\0');
  const int32_t length = unorm2_normalize(
      normalizer, reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()),
      reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &status);
  std::string result;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(out.data(), i, length, c);
    result += to_utf8(c);
  }
  return result;
}

// ICU's mapping and validity of `input`, with the rules that are not about single code
// points (Bidi, joiners, hyphens, lengths) out of the way.
bool icu_maps(const UIDNA* idna, const std::string& input, std::string& output) {
  constexpr uint32_t kNotAboutMapping =
      UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
      UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  char buf[256];
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t length = uidna_nameToUnicodeUTF8(
      idna, input.data(), static_cast<int32_t>(input.size()), buf, sizeof buf, &info, &status);
  if (U_FAILURE(status)) return false;
  output.assign(buf, static_cast<std::size_t>(length));
  return (info.errors & ~kNotAboutMapping) == 0;
}

std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
    out += escape;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " mappingTable.json UNICODE-VERSION\n";
    return 2;
  }
  std::ifstream file(argv[1]);
  const auto data = nlohmann::json::parse(file, nullptr, false);
  if (!data.is_array()) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<Entry> table(0x110000);
  for (const auto& row : data) {
    const int first = row[0].is_array() ? row[0][0].get<int>() : row[0].get<int>();
    const int last = row[0].is_array() ? row[0][1].get<int>() : first;
    const Entry entry{row[1].get<int>(), row.size() > 2 ? row[2].get<std::string>() : ""};
    for (int cp = first; cp <= last; ++cp) table[static_cast<std::size_t>(cp)] = entry;
  }
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UIDNA, decltype(&uidna_close)> owned(
      uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE, &status),
      &uidna_close);
  if (U_FAILURE(status)) return 1;
  const UIDNA* idna = owned.get();

  std::string rows;
  int fixed = 0;
  int unfixable = 0;
  for (UChar32 cp = 0x80; cp <= 0x10FFFF; ++cp) {
    if (U_IS_SURROGATE(cp)) continue;
    const Entry& entry = table[static_cast<std::size_t>(cp)];
    // "a" in front keeps a combining mark from starting the label.
    std::string got;
    const bool accepted = icu_maps(idna, "a" + to_utf8(cp), got);
    if (entry.status == kDisallowed) {
      if (accepted) ++unfixable;  // would need a check of our own; none so far
      continue;
    }
    const std::string target = entry.status == kMapped    ? entry.mapping
                               : entry.status == kIgnored ? std::string()
                                                          : to_utf8(cp);
    const std::string expected = nfc("a" + target);
    if (accepted && got == expected) continue;
    std::string got_target;
    if (target != to_utf8(cp) && icu_maps(idna, "a" + target, got_target) &&
        got_target == expected) {
      char head[32];
      std::snprintf(head, sizeof head, "    {0x%05X, ", static_cast<unsigned>(cp));
      rows += head + c_string(target) + "},\n";
      ++fixed;
    } else {
      ++unfixable;
    }
  }
  std::cout << "// Generated by idna_table_gen from the IdnaMappingTable of Unicode " << argv[2]
            << "\n// against ICU " << U_ICU_VERSION << " (Unicode " << U_UNICODE_VERSION
            << "). Do not edit.\n// " << fixed << " code points are mapped here; " << unfixable
            << " others differ in ways a mapping\n// ahead of ICU cannot express (mostly code "
               "points ICU does not know yet).\n"
            << rows << "    {0x110000, \"\"},  // end: above every code point\n";
  return 0;
}
