// Writes idna_table.inc: every code point whose UTS #46 data in a newer Unicode version
// differ from those of the ICU we link, with all of its data of that version, so that
// url/idna.cpp asks ICU only about code points where ICU is right. Compared for each
// code point: the mapping and status (ICU's "uts46" normalizer against the mapping
// table), and for the code points a label may hold (valid and deviation ones) the
// Bidi_Class, Joining_Type, whether it is a mark, and the canonical combining class;
// the canonical decomposition for every code point.
//
// Input: the mapping table as JSON, an array of [code point or [first, last], status,
// mapping?] with status 1 mapped, 2 valid, 3 disallowed, 6 deviation, 7 ignored
// (url/data/idna_mapping_json.py), and the character properties of the same version
// (url/data/unicode_properties_json.mjs). Rerun it when ICU or the data change; a unit
// test compares its output with the checked-in table:
//   idna_table_gen url/data/idna_mapping_V.json url/data/unicode_properties_V.json V
//       > url/idna_table.inc
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "url/nfc.hpp"
#include "url/utf16.hpp"

namespace {

constexpr char32_t kCodePoints = 0x110000;

// The statuses of url/idna.cpp: a deviation is valid in nontransitional processing.
enum Status { kValid = 0, kMapped = 1, kIgnored = 2, kDisallowed = 3 };

struct Properties {
  int status = kDisallowed;
  std::u32string mapping;
  int bidi = U_LEFT_TO_RIGHT;
  int joining = U_JT_NON_JOINING;
  bool mark = false;
  unsigned combining_class = 0;
  std::u32string decomposition;
  bool excluded = false;  // Full_Composition_Exclusion
};

std::u32string to_utf32(const std::string& utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::u16string to_utf16(const std::u32string& s) {
  std::u16string out;
  url::detail::append_utf16(s, out);
  return out;
}

std::u32string from_utf16(const char16_t* s, int32_t length) {
  std::u32string out;
  url::detail::append_code_points(std::u16string_view(s, static_cast<std::size_t>(length)), out);
  return out;
}

// NFC with the data of the newer version, for the mappings it is compared on.
class NewerData {
 public:
  explicit NewerData(const std::vector<Properties>& table) : table_(table) {
    for (char32_t c = 0; c < kCodePoints; ++c) {
      const Properties& p = table[c];
      if (p.decomposition.size() == 2 && !p.excluded) {
        compositions_[{p.decomposition[0], p.decomposition[1]}] = c;
      }
    }
  }
  void decomposition(char32_t c, std::u32string& out) const { out += table_[c].decomposition; }
  unsigned combining_class(char32_t c) const { return table_[c].combining_class; }
  char32_t composition(char32_t first, char32_t second) const {
    const auto it = compositions_.find({first, second});
    return it == compositions_.end() ? 0 : it->second;
  }

 private:
  const std::vector<Properties>& table_;
  std::map<std::pair<char32_t, char32_t>, char32_t> compositions_;
};

// For each range of a property: [first, last] or [first, last, value].
template <class Apply>
void for_each_range(const nlohmann::json& ranges, Apply apply) {
  for (const auto& r : ranges) {
    for (auto c = r[0].get<char32_t>(); c <= r[1].get<char32_t>(); ++c) {
      apply(c, r.size() > 2 ? r[2] : nlohmann::json(true));
    }
  }
}

int bidi_of(const std::string& name) {
  static const std::map<std::string, int> kNames = {
      {"L", U_LEFT_TO_RIGHT},
      {"R", U_RIGHT_TO_LEFT},
      {"EN", U_EUROPEAN_NUMBER},
      {"ES", U_EUROPEAN_NUMBER_SEPARATOR},
      {"ET", U_EUROPEAN_NUMBER_TERMINATOR},
      {"AN", U_ARABIC_NUMBER},
      {"CS", U_COMMON_NUMBER_SEPARATOR},
      {"B", U_BLOCK_SEPARATOR},
      {"S", U_SEGMENT_SEPARATOR},
      {"WS", U_WHITE_SPACE_NEUTRAL},
      {"ON", U_OTHER_NEUTRAL},
      {"LRE", U_LEFT_TO_RIGHT_EMBEDDING},
      {"LRO", U_LEFT_TO_RIGHT_OVERRIDE},
      {"AL", U_RIGHT_TO_LEFT_ARABIC},
      {"RLE", U_RIGHT_TO_LEFT_EMBEDDING},
      {"RLO", U_RIGHT_TO_LEFT_OVERRIDE},
      {"PDF", U_POP_DIRECTIONAL_FORMAT},
      {"NSM", U_DIR_NON_SPACING_MARK},
      {"BN", U_BOUNDARY_NEUTRAL},
      {"FSI", U_FIRST_STRONG_ISOLATE},
      {"LRI", U_LEFT_TO_RIGHT_ISOLATE},
      {"RLI", U_RIGHT_TO_LEFT_ISOLATE},
      {"PDI", U_POP_DIRECTIONAL_ISOLATE},
  };
  return kNames.at(name);
}

int joining_of(const std::string& name) {
  static const std::map<std::string, int> kNames = {{"C", U_JT_JOIN_CAUSING},
                                                    {"D", U_JT_DUAL_JOINING},
                                                    {"L", U_JT_LEFT_JOINING},
                                                    {"R", U_JT_RIGHT_JOINING},
                                                    {"T", U_JT_TRANSPARENT}};
  return kNames.at(name);
}

bool read_json(const char* path, nlohmann::json& out) {
  std::ifstream file(path);
  out = nlohmann::json::parse(file, nullptr, false);
  if (out.is_discarded()) std::cerr << "cannot read " << path << "\n";
  return !out.is_discarded();
}

std::string hex(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%05X", static_cast<unsigned>(c));
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: " << argv[0] << " mappingTable.json properties.json UNICODE-VERSION\n";
    return 2;
  }
  nlohmann::json mapping_data;
  nlohmann::json properties_data;
  if (!read_json(argv[1], mapping_data) || !read_json(argv[2], properties_data)) return 1;
  if (properties_data.value("version", "") != argv[3]) {
    std::cerr << argv[2] << " is not of Unicode " << argv[3] << "\n";
    return 1;
  }

  std::vector<Properties> table(kCodePoints);
  for (const auto& row : mapping_data) {
    const auto first = row[0].is_array() ? row[0][0].get<char32_t>() : row[0].get<char32_t>();
    const auto last = row[0].is_array() ? row[0][1].get<char32_t>() : first;
    const int status = row[1].get<int>();
    for (char32_t c = first; c <= last; ++c) {
      Properties& p = table[c];
      p.status = status == 1   ? kMapped
                 : status == 7 ? kIgnored
                 : status == 3 ? kDisallowed
                               : kValid;
      if (status == 1) p.mapping = to_utf32(row[2].get<std::string>());
    }
  }
  for_each_range(properties_data["Bidi_Class"],
                 [&](char32_t c, const nlohmann::json& v) { table[c].bidi = bidi_of(v); });
  for_each_range(properties_data["Joining_Type"],
                 [&](char32_t c, const nlohmann::json& v) { table[c].joining = joining_of(v); });
  for_each_range(properties_data["General_Category_Mark"],
                 [&](char32_t c, const nlohmann::json&) { table[c].mark = true; });
  for_each_range(
      properties_data["Canonical_Combining_Class"],
      [&](char32_t c, const nlohmann::json& v) { table[c].combining_class = v.get<unsigned>(); });
  for_each_range(properties_data["Full_Composition_Exclusion"],
                 [&](char32_t c, const nlohmann::json&) { table[c].excluded = true; });
  for (const auto& row : properties_data["Canonical_Decomposition"]) {
    table[row[0].get<char32_t>()].decomposition = row[1].get<std::u32string>();
  }
  const NewerData newer(table);

  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* uts46 = unorm2_getInstance(nullptr, "uts46", UNORM2_COMPOSE, &status);
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return 1;

  // What differs, code point by code point, and how often.
  std::vector<bool> differs(kCodePoints, false);
  int mapping_differs = 0, bidi_differs = 0, joining_differs = 0, mark_differs = 0,
      class_differs = 0, decomposition_differs = 0;
  for (char32_t c = 0; c < kCodePoints; ++c) {
    if (U_IS_SURROGATE(c)) continue;
    const Properties& p = table[c];
    // ICU's mapping: disallowed code points become U+FFFD.
    const std::u16string input = to_utf16(std::u32string(1, c));
    char16_t buf[64];
    const int32_t length = unorm2_normalize(uts46, reinterpret_cast<const UChar*>(input.data()),
                                            static_cast<int32_t>(input.size()),
                                            reinterpret_cast<UChar*>(buf), 64, &status);
    if (U_FAILURE(status)) return 1;
    const std::u32string icu = from_utf16(buf, length);
    int icu_status = kMapped;
    if (c == 0xFFFD || icu == U"\uFFFD") {
      icu_status = kDisallowed;
    } else if (icu.empty()) {
      icu_status = kIgnored;
    } else if (icu == std::u32string(1, c)) {
      icu_status = kValid;
    }
    std::u32string expected = p.mapping;
    url::detail::normalize_nfc(expected, newer);
    if (icu_status != p.status || (p.status == kMapped && icu != expected)) {
      differs[c] = true;
      ++mapping_differs;
    }
    UChar raw[32];
    const int32_t raw_length =
        unorm2_getRawDecomposition(nfc, static_cast<UChar32>(c), raw, 32, &status);
    const bool hangul = c >= 0xAC00 && c <= 0xD7A3;
    if (!hangul && (raw_length < 0 ? std::u32string()
                                   : from_utf16(reinterpret_cast<const char16_t*>(raw),
                                                raw_length)) != p.decomposition) {
      differs[c] = true;
      ++decomposition_differs;
    }
    if (p.status != kValid) continue;
    if (u_charDirection(static_cast<UChar32>(c)) != p.bidi) {
      differs[c] = true;
      ++bidi_differs;
    }
    if (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE) != p.joining) {
      differs[c] = true;
      ++joining_differs;
    }
    if (((U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0) != p.mark) {
      differs[c] = true;
      ++mark_differs;
    }
    if (p.decomposition.empty() &&
        u_getCombiningClass(static_cast<UChar32>(c)) != p.combining_class) {
      differs[c] = true;
      ++class_differs;
    }
  }

  // Ranges of code points that differ and have the same data and no text of their own.
  std::u32string text;
  std::string rows;
  std::map<std::pair<char32_t, char32_t>, char32_t> compositions;  // sorted by the pair
  int code_points = 0, entries = 0;
  for (char32_t c = 0; c < kCodePoints;) {
    if (!differs[c]) {
      ++c;
      continue;
    }
    const Properties& p = table[c];
    char32_t last = c;
    const auto same = [&](const Properties& q) {
      return q.status == p.status && q.bidi == p.bidi && q.joining == p.joining &&
             q.mark == p.mark && q.combining_class == p.combining_class && q.mapping.empty() &&
             q.decomposition.empty();
    };
    if (p.mapping.empty() && p.decomposition.empty()) {
      while (last + 1 < kCodePoints && differs[last + 1] && same(table[last + 1])) ++last;
    }
    const std::size_t offset = text.size();
    text += p.mapping;
    text += p.decomposition;
    char row[160];
    std::snprintf(row, sizeof row, "    {%s, %s, %d, %d, %d, %d, %u, %zu, %zu, %zu},\n",
                  hex(c).c_str(), hex(last).c_str(), p.status, p.bidi, p.joining, p.mark ? 1 : 0,
                  p.combining_class, offset, p.mapping.size(), p.decomposition.size());
    rows += row;
    if (p.decomposition.size() == 2 && !p.excluded) {
      compositions[{p.decomposition[0], p.decomposition[1]}] = c;
    }
    code_points += static_cast<int>(last - c + 1);
    ++entries;
    c = last + 1;
  }
  std::cout << "// Generated by idna_table_gen from the IDNA mapping table and character data of\n"
            << "// Unicode " << argv[3] << " against ICU " << U_ICU_VERSION << " (Unicode "
            << U_UNICODE_VERSION << "). Do not edit.\n"
            << "// " << code_points << " code points in " << entries
            << " ranges differ: " << mapping_differs << " in mapping or status, "
            << decomposition_differs << " in canonical\n// decomposition; of the valid ones "
            << bidi_differs << " in Bidi_Class, " << joining_differs << " in Joining_Type, "
            << mark_differs << " in being a mark,\n// " << class_differs
            << " in canonical combining class.\n";
  std::cout << "constexpr char32_t kOverlayText[] = {";
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::cout << (i % 8 == 0 ? "\n    " : " ") << hex(text[i]) << ",";
  }
  std::cout << "\n    0};\n"
            << "// first, last, status, Bidi_Class, Joining_Type, mark, combining class, text,\n"
            << "// mapping length, decomposition length\n"
            << "constexpr OverlayEntry kOverlay[] = {\n"
            << rows << "};\n"
            << "// first, second, composite: the primary composites among them\n"
            << "constexpr OverlayComposition kOverlayCompositions[] = {\n";
  for (const auto& [pair, composite] : compositions) {
    std::cout << "    {" << hex(pair.first) << ", " << hex(pair.second) << ", " << hex(composite)
              << "},\n";
  }
  std::cout << "};\n";
  return 0;
}
