// Domain to ASCII of the URL Standard over UTS #46.
#include "url/idna.hpp"

#include "url/ascii.hpp"
#include "url/host.hpp"
#include "url/nfc.hpp"
#include "url/utf16.hpp"
#include "url/utf8.hpp"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// UTS #46 processing (nontransitional; CheckBidi and CheckJoiners on, CheckHyphens,
// UseSTD3ASCIIRules and VerifyDnsLength off, as the URL Standard asks) of the Unicode
// version of url/idna_table.inc. ICU supplies the mapping, normalization and character
// properties of the code points its own version has right; the table holds every code
// point where it has not (the characters added since, and the few whose data changed)
// with all of its data, and for those the steps run here.

namespace url::detail {
namespace {

// https://url.spec.whatwg.org/#forbidden-domain-code-point
// The forbidden domain code points: the forbidden host code points, C0 controls, "%"
// and DEL.
bool is_forbidden_domain_code_point(unsigned char b) {
  return is_forbidden_host_code_point(b) || b <= 0x1F || b == '%' || b == 0x7F;
}

enum Status : std::uint8_t { kValid = 0, kMapped = 1, kIgnored = 2, kDisallowed = 3 };

// A range of code points whose data differ from ICU's, with the data of the table's
// version: its status, UCharDirection, UJoiningType, whether it is a mark (General
// Category M), its canonical combining class, and in kOverlayText from `text` on its
// mapping and then its one-level canonical decomposition.
struct OverlayEntry {
  char32_t first;
  char32_t last;
  std::uint8_t status;
  std::uint8_t bidi;
  std::uint8_t joining;
  std::uint8_t mark;
  std::uint8_t combining_class;
  std::uint32_t text;
  std::uint8_t mapping_length;
  std::uint8_t decomposition_length;
};
struct OverlayComposition {
  char32_t first;
  char32_t second;
  char32_t composite;
};
#include "url/idna_table.inc"

// One bit per block of 64 code points: whether the overlay has any of them. Most
// code points of a domain are in blocks it has none of and take no search.
constexpr std::size_t kBlockShift = 6;
constexpr std::size_t kBlocks = 0x110000 >> kBlockShift;
constexpr auto kOverlayBlocks = [] {
  std::array<std::uint64_t, kBlocks / 64> bits{};
  for (const OverlayEntry& e : kOverlay) {
    for (char32_t block = e.first >> kBlockShift; block <= e.last >> kBlockShift; ++block) {
      bits[block / 64] |= std::uint64_t{1} << (block % 64);
    }
  }
  return bits;
}();

const OverlayEntry* overlay(char32_t c) {
  const char32_t block = c >> kBlockShift;
  if (block >= kBlocks || ((kOverlayBlocks[block / 64] >> (block % 64)) & 1) == 0) return nullptr;
  const auto* it =
      std::upper_bound(std::begin(kOverlay), std::end(kOverlay), c,
                       [](char32_t value, const OverlayEntry& e) { return value < e.first; });
  if (it == std::begin(kOverlay)) return nullptr;
  --it;
  return c <= it->last ? it : nullptr;
}

bool has_overlay(std::u32string_view s) {
  return std::any_of(s.begin(), s.end(), [](char32_t c) { return c >= 0x80 && overlay(c); });
}

struct IcuNormalizers {
  const UNormalizer2* uts46 = nullptr;  // UTS #46 mapping followed by NFC
  const UNormalizer2* nfc = nullptr;
};

const IcuNormalizers& icu() {
  static const IcuNormalizers instance = [] {
    IcuNormalizers n;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* uts46 = unorm2_getInstance(nullptr, "uts46", UNORM2_COMPOSE, &status);
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_SUCCESS(status)) n = {uts46, nfc};
    return n;
  }();
  return instance;
}

void append_utf32(const UChar* s, int32_t length, std::u32string& out) {
  append_code_points(
      std::u16string_view(reinterpret_cast<const char16_t*>(s), static_cast<std::size_t>(length)),
      out);
}

// Appends ICU's UTS #46 mapping and NFC of `in`. False when it holds a code point that
// ICU's table disallows, which it maps to U+FFFD (U+FFFD itself is disallowed too).
bool icu_map(std::u32string_view in, std::u32string& out) {
  const UNormalizer2* uts46 = icu().uts46;
  if (uts46 == nullptr || in.size() > INT32_MAX / 8) return false;
  // Kept from call to call, so that a host costs no allocation here.
  thread_local std::u16string wide;
  thread_local std::u16string mapped;
  wide.clear();
  append_utf16(in, wide);
  if (mapped.size() < wide.size() + wide.size() / 2 + 16) {
    mapped.resize(wide.size() + wide.size() / 2 + 16);
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = unorm2_normalize(
        uts46, reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()),
        reinterpret_cast<UChar*>(mapped.data()), static_cast<int32_t>(mapped.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      mapped.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status)) return false;
    const std::size_t start = out.size();
    append_utf32(reinterpret_cast<const UChar*>(mapped.data()), length, out);
    return std::find(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), U'\uFFFD') ==
           out.end();
  }
  return false;
}

// The character data of the table's version, for NFC over strings that ICU's own
// version does not know.
struct LibraryData {
  void decomposition(char32_t c, std::u32string& out) const {
    if (const OverlayEntry* e = overlay(c)) {
      const char32_t* text = kOverlayText + e->text + e->mapping_length;
      out.append(text, e->decomposition_length);
      return;
    }
    UChar raw[32];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        unorm2_getRawDecomposition(icu().nfc, static_cast<UChar32>(c), raw, 32, &status);
    if (U_SUCCESS(status) && length > 0) append_utf32(raw, length, out);
  }
  unsigned combining_class(char32_t c) const {
    if (c < 0x300) return 0;
    if (const OverlayEntry* e = overlay(c)) return e->combining_class;
    return u_getCombiningClass(static_cast<UChar32>(c));
  }
  char32_t composition(char32_t first, char32_t second) const {
    const auto* it = std::lower_bound(
        std::begin(kOverlayCompositions), std::end(kOverlayCompositions), std::pair(first, second),
        [](const OverlayComposition& c, std::pair<char32_t, char32_t> v) {
          return std::pair(c.first, c.second) < v;
        });
    if (it != std::end(kOverlayCompositions) && it->first == first && it->second == second) {
      return it->composite;
    }
    const UChar32 composite =
        unorm2_composePair(icu().nfc, static_cast<UChar32>(first), static_cast<UChar32>(second));
    return composite < 0 ? 0 : static_cast<char32_t>(composite);
  }
};

unsigned bidi_class(char32_t c) {
  if (const OverlayEntry* e = c >= 0x80 ? overlay(c) : nullptr) return e->bidi;
  return static_cast<unsigned>(u_charDirection(static_cast<UChar32>(c)));
}

unsigned joining_type(char32_t c) {
  if (const OverlayEntry* e = c >= 0x80 ? overlay(c) : nullptr) return e->joining;
  return static_cast<unsigned>(u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE));
}

bool is_mark(char32_t c) {
  if (c < 0x300) return false;
  if (const OverlayEntry* e = overlay(c)) return e->mark != 0;
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

// The UTS #46 status of one code point, deviations counted as valid.
Status status_of(char32_t c) {
  if (const OverlayEntry* e = c >= 0x80 ? overlay(c) : nullptr)
    return static_cast<Status>(e->status);
  if (c == 0xFFFD) return kDisallowed;
  std::u32string mapped;
  if (!icu_map(std::u32string(1, c), mapped)) return kDisallowed;
  if (mapped.empty()) return kIgnored;
  return mapped.size() == 1 && mapped[0] == c ? kValid : kMapped;
}

// ICU puts each mark into canonical order by moving it past the ones before it, which
// takes quadratic time on a long run of marks; longer domains are mapped in pieces of
// at most this many code points and put into NFC here, in O(n log n).
constexpr std::size_t kIcuPiece = 256;

// Step 1 and 2 of the processing: each code point mapped, then NFC. False when a code
// point is disallowed.
bool map_and_normalize(std::u32string_view domain, std::u32string& out) {
  if (domain.size() <= kIcuPiece && !has_overlay(domain)) return icu_map(domain, out);
  std::u32string run;  // code points ICU has right, mapped together
  for (const char32_t c : domain) {
    const OverlayEntry* e = c >= 0x80 ? overlay(c) : nullptr;
    if (e == nullptr) {
      run.push_back(c);
      if (run.size() == kIcuPiece) {
        if (!icu_map(run, out)) return false;
        run.clear();
      }
      continue;
    }
    if (!run.empty() && !icu_map(run, out)) return false;
    run.clear();
    switch (e->status) {
      case kDisallowed:
        return false;
      case kMapped:
        out.append(kOverlayText + e->text, e->mapping_length);
        break;
      case kValid:
        out.push_back(c);
        break;
      default:  // ignored
        break;
    }
  }
  if (!run.empty() && !icu_map(run, out)) return false;
  normalize_nfc(out, LibraryData{});
  return true;
}

// Validity criteria 1 and 7 for a decoded Punycode label: it is NFC and every code
// point is valid.
bool is_normalized_and_valid(std::u32string_view label) {
  if (!has_overlay(label)) {
    // ICU's UTS #46 normalizer leaves a string unchanged exactly when it is NFC and
    // every code point maps to itself.
    if (std::find(label.begin(), label.end(), U'\uFFFD') != label.end()) return false;
    if (icu().uts46 == nullptr || label.size() > INT32_MAX / 8) return false;
    std::u16string wide;
    append_utf16(label, wide);
    UErrorCode status = U_ZERO_ERROR;
    const UBool normalized =
        unorm2_isNormalized(icu().uts46, reinterpret_cast<const UChar*>(wide.data()),
                            static_cast<int32_t>(wide.size()), &status);
    return U_SUCCESS(status) && normalized;
  }
  for (const char32_t c : label) {
    if (status_of(c) != kValid) return false;
  }
  std::u32string normalized(label);
  normalize_nfc(normalized, LibraryData{});
  return normalized == label;
}

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr unsigned kVirama = 9;

// The ContextJ rules of RFC 5892, appendix A.1 and A.2.
bool satisfies_joiner_rules(std::u32string_view label) {
  const LibraryData data;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char32_t c = label[i];
    if (c != kZeroWidthNonJoiner && c != kZeroWidthJoiner) continue;
    if (i > 0 && data.combining_class(label[i - 1]) == kVirama) continue;
    if (c == kZeroWidthJoiner) return false;
    // (Joining_Type:{L,D})(Joining_Type:T)*\u200C(Joining_Type:T)*(Joining_Type:{R,D})
    std::size_t before = i;
    while (before > 0 && joining_type(label[before - 1]) == U_JT_TRANSPARENT) --before;
    if (before == 0) return false;
    const unsigned left = joining_type(label[before - 1]);
    if (left != U_JT_LEFT_JOINING && left != U_JT_DUAL_JOINING) return false;
    std::size_t after = i + 1;
    while (after < label.size() && joining_type(label[after]) == U_JT_TRANSPARENT) ++after;
    if (after == label.size()) return false;
    const unsigned right = joining_type(label[after]);
    if (right != U_JT_RIGHT_JOINING && right != U_JT_DUAL_JOINING) return false;
  }
  return true;
}

constexpr unsigned bit(UCharDirection d) { return 1u << d; }

// The six conditions of RFC 5893, section 2, for a non-empty label of a Bidi domain name.
bool satisfies_bidi_rule(std::u32string_view label) {
  const unsigned first = bidi_class(label[0]);
  const bool rtl = first == U_RIGHT_TO_LEFT || first == U_RIGHT_TO_LEFT_ARABIC;
  if (!rtl && first != U_LEFT_TO_RIGHT) return false;
  constexpr unsigned kNeutral = bit(U_EUROPEAN_NUMBER_SEPARATOR) | bit(U_COMMON_NUMBER_SEPARATOR) |
                                bit(U_EUROPEAN_NUMBER_TERMINATOR) | bit(U_OTHER_NEUTRAL) |
                                bit(U_BOUNDARY_NEUTRAL) | bit(U_DIR_NON_SPACING_MARK);
  const unsigned allowed =
      kNeutral | bit(U_EUROPEAN_NUMBER) |
      (rtl ? bit(U_RIGHT_TO_LEFT) | bit(U_RIGHT_TO_LEFT_ARABIC) | bit(U_ARABIC_NUMBER)
           : bit(U_LEFT_TO_RIGHT));
  const unsigned allowed_last = rtl ? bit(U_RIGHT_TO_LEFT) | bit(U_RIGHT_TO_LEFT_ARABIC) |
                                          bit(U_EUROPEAN_NUMBER) | bit(U_ARABIC_NUMBER)
                                    : bit(U_LEFT_TO_RIGHT) | bit(U_EUROPEAN_NUMBER);
  unsigned seen = 0;
  unsigned last = 0;  // the class of the last character that is not NSM
  for (const char32_t c : label) {
    const unsigned d = bidi_class(c);
    if ((bit(static_cast<UCharDirection>(d)) & allowed) == 0) return false;
    seen |= bit(static_cast<UCharDirection>(d));
    if (d != U_DIR_NON_SPACING_MARK) last = d;
  }
  if ((bit(static_cast<UCharDirection>(last)) & allowed_last) == 0) return false;
  return !(rtl && (seen & bit(U_EUROPEAN_NUMBER)) && (seen & bit(U_ARABIC_NUMBER)));
}

// Counts marked positions below an index in O(log n): the Punycode encoder asks, for
// each code point, how many smaller ones stand before it.
class PositionCounter {
 public:
  explicit PositionCounter(std::size_t size) : tree_(size + 1, 0) {}
  void mark(std::size_t position) {
    for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
  }
  // Marked positions in [0, end).
  std::uint32_t below(std::size_t end) const {
    std::uint32_t count = 0;
    for (std::size_t i = end; i > 0; i -= i & (~i + 1)) count += tree_[i];
    return count;
  }

 private:
  std::vector<std::uint32_t> tree_;
};

// https://www.rfc-editor.org/rfc/rfc3492#section-6.3 with the IDNA parameters.
constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
// The overflow bound of the common JavaScript encoder, so that the hosts that are too
// long to encode are the same.
constexpr std::uint64_t kMaxDelta = 0x7FFFFFFF;

std::uint32_t adapt(std::uint64_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + static_cast<std::uint32_t>((kBase - kTMin + 1) * delta / (delta + kSkew));
}

char punycode_digit(std::uint64_t d) {
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

void append_delta(std::uint64_t delta, std::uint32_t bias, std::string& out) {
  std::uint64_t q = delta;
  for (std::uint32_t k = kBase;; k += kBase) {
    const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
    if (q < t) break;
    out.push_back(punycode_digit(t + (q - t) % (kBase - t)));
    q = (q - t) / (kBase - t);
  }
  out.push_back(punycode_digit(q));
}

// The RFC's encoder scans the whole label once per distinct code point, quadratic in
// the label's length; this one visits each code point once in order of value and
// counts the smaller ones before it, which gives the same deltas.
bool punycode_encode(std::u32string_view label, std::string& out) {
  std::uint32_t basic = 0;
  PositionCounter smaller(label.size());
  std::vector<std::pair<char32_t, std::size_t>> others;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] < kInitialN) {
      out.push_back(static_cast<char>(label[i]));
      smaller.mark(i);
      ++basic;
    } else {
      others.emplace_back(label[i], i);
    }
  }
  if (basic > 0) out.push_back('-');
  std::sort(others.begin(), others.end());
  std::uint64_t delta = 0;
  std::uint32_t n = kInitialN;
  std::uint32_t bias = kInitialBias;
  std::uint32_t handled = basic;
  for (std::size_t first = 0; first < others.size();) {
    const std::uint32_t m = others[first].first;
    std::size_t last = first;
    while (last < others.size() && others[last].first == m) ++last;
    const std::uint64_t step = std::uint64_t{m - n} * (handled + 1);
    if (step > kMaxDelta - delta) return false;
    delta += step;
    n = m;
    std::size_t from = 0;  // the scan's position
    for (std::size_t k = first; k < last; ++k) {
      const std::size_t at = others[k].second;
      delta += smaller.below(at) - smaller.below(from);
      if (delta > kMaxDelta) return false;
      append_delta(delta, bias, out);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
      from = at + 1;
    }
    delta += smaller.below(label.size()) - smaller.below(from) + 1;
    if (delta > kMaxDelta) return false;
    ++n;
    for (std::size_t k = first; k < last; ++k) smaller.mark(others[k].second);
    first = last;
  }
  return true;
}

int punycode_digit_value(char32_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A');
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0' + 26);
  return -1;
}

// Places each code point at its final position: the k-th insertion put its code point
// at index `at` of the output as it was then. Going backwards, that is the (at+1)-th
// position still free, which a Fenwick tree of free positions finds in O(log n), so
// long labels do not take quadratic time.
std::u32string apply_insertions(const std::vector<std::pair<std::size_t, char32_t>>& insertions) {
  const std::size_t n = insertions.size();
  std::vector<std::uint32_t> tree(n + 1, 0);
  for (std::size_t i = 1; i <= n; ++i) {
    tree[i] += 1;
    const std::size_t parent = i + (i & (~i + 1));
    if (parent <= n) tree[parent] += tree[i];
  }
  std::size_t top = 1;
  while (top * 2 <= n) top *= 2;
  std::u32string out(n, U'\0');
  for (std::size_t k = n; k-- > 0;) {
    // The smallest position whose count of free positions up to it is at+1.
    std::size_t remaining = insertions[k].first + 1;
    std::size_t position = 0;
    for (std::size_t step = top; step > 0; step /= 2) {
      if (position + step <= n && tree[position + step] < remaining) {
        position += step;
        remaining -= tree[position];
      }
    }
    out[position] = insertions[k].second;  // position + 1 in the tree's numbering
    for (std::size_t i = position + 1; i <= n; i += i & (~i + 1)) --tree[i];
  }
  return out;
}

// https://www.rfc-editor.org/rfc/rfc3492#section-6.2 for the part of a label after
// "xn--" (ASCII). False on any failure the RFC names, and for results that are not
// Unicode scalar values. (A basic code point cannot come out of the deltas: they only
// count up from U+0080.)
bool punycode_decode(std::u32string_view input, std::u32string& out) {
  std::vector<std::pair<std::size_t, char32_t>> insertions;
  std::size_t pos = 0;
  const std::size_t delimiter = input.rfind(U'-');
  if (delimiter != std::u32string_view::npos && delimiter > 0) {
    for (std::size_t i = 0; i < delimiter; ++i) insertions.emplace_back(i, input[i]);
    pos = delimiter + 1;
  }
  std::uint64_t n = kInitialN;
  std::uint64_t i = 0;
  std::uint32_t bias = kInitialBias;
  while (pos < input.size()) {
    const std::uint64_t old_i = i;
    std::uint64_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (pos >= input.size()) return false;
      const int digit = punycode_digit_value(input[pos++]);
      if (digit < 0) return false;
      if (static_cast<std::uint64_t>(digit) > (kMaxDelta - i) / w) return false;
      i += static_cast<std::uint64_t>(digit) * w;
      const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
      if (static_cast<std::uint64_t>(digit) < t) break;
      if (w > kMaxDelta / (kBase - t)) return false;
      w *= kBase - t;
    }
    const std::uint64_t length = insertions.size() + 1;
    bias = adapt(i - old_i, static_cast<std::uint32_t>(length), old_i == 0);
    if (i / length > kMaxDelta - n) return false;
    n += i / length;
    i %= length;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return false;
    insertions.emplace_back(static_cast<std::size_t>(i), static_cast<char32_t>(n));
    ++i;
  }
  out = apply_insertions(insertions);
  return true;
}

bool is_ascii_text(std::u32string_view s) {
  return std::all_of(s.begin(), s.end(), [](char32_t c) { return c < 0x80; });
}

bool starts_with_ace_prefix(std::u32string_view label) {
  return label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' &&
         label[3] == '-';
}

// UTS #46 ToASCII of a domain that is not ASCII, as code points.
// Calls `visit(label, last)` for each label of `domain`, stopping at the first false.
template <class Visit>
bool each_label(std::u32string_view domain, Visit visit) {
  for (std::size_t start = 0;;) {
    const std::size_t dot = std::min(domain.find(U'.', start), domain.size());
    const bool last = dot == domain.size();
    if (!visit(domain.substr(start, dot - start), last)) return false;
    if (last) return true;
    start = dot + 1;
  }
}

// UTS #46 ToASCII of a domain that is not ASCII, as code points.
bool uts46_to_ascii(std::u32string_view domain, std::string& out) {
  std::u32string mapped;
  if (!map_and_normalize(domain, mapped)) return false;

  // Break, and convert and validate each label. Decoded Punycode labels take the place
  // of their ASCII form in `decoded`, a copy of the domain made only when there is one.
  std::u32string decoded;
  bool has_decoded = false;
  bool bidi_domain = false;
  std::size_t start = 0;  // of the label in `mapped`
  std::u32string unicode;
  const bool valid = each_label(mapped, [&](std::u32string_view label, bool last) {
    const std::size_t length = label.size();
    if (starts_with_ace_prefix(label)) {
      if (!is_ascii_text(label)) return false;
      if (!punycode_decode(label.substr(4), unicode)) return false;
      if (unicode.empty() || is_ascii_text(unicode)) return false;
      if (!is_normalized_and_valid(unicode)) return false;
      // CheckHyphens is off, yet a label may not start with "xn--".
      if (starts_with_ace_prefix(unicode)) return false;
      if (!has_decoded) decoded.assign(mapped, 0, start);
      has_decoded = true;
      label = unicode;
    }
    if (has_decoded) {
      decoded.append(label);
      if (!last) decoded.push_back('.');
    }
    start += length + 1;
    if (label.empty()) return true;
    if (is_mark(label[0]) || !satisfies_joiner_rules(label)) return false;
    for (std::size_t i = 0; i < label.size() && !bidi_domain; ++i) {
      const unsigned d = bidi_class(label[i]);
      bidi_domain = d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_ARABIC_NUMBER;
    }
    return true;
  });
  if (!valid) return false;
  const std::u32string_view processed = has_decoded ? decoded : mapped;
  if (bidi_domain && !each_label(processed, [](std::u32string_view label, bool) {
        return label.empty() || satisfies_bidi_rule(label);
      })) {
    return false;
  }

  return each_label(processed, [&](std::u32string_view label, bool last) {
    if (is_ascii_text(label)) {
      for (const char32_t c : label) out.push_back(static_cast<char>(c));
    } else {
      out.append("xn--");
      if (!punycode_encode(label, out)) return false;
    }
    if (!last) out.push_back('.');
    return true;
  });
}

}  // namespace

void to_nfc(std::u32string& text) { normalize_nfc(text, LibraryData{}); }

// https://url.spec.whatwg.org/#concept-domain-to-ascii
bool domain_to_ascii(std::string_view domain, std::string& out) {
  const std::size_t start = out.size();
  // An ASCII domain is only lower-cased: its labels, "xn--" ones included, are not
  // run through UTS #46, so an ASCII host that is not valid IDNA still parses.
  if (is_ascii(domain)) {
    for (const char c : domain) out.push_back(to_ascii_lower(c));
  } else {
    std::u32string code_points;
    code_points.reserve(domain.size());
    for (std::size_t i = 0; i < domain.size();) {
      const Utf8Sequence seq = decode_utf8_at(domain, i);
      code_points.push_back(seq.code_point);
      i += seq.length;
    }
    if (!uts46_to_ascii(code_points, out)) return false;
  }
  if (out.size() == start) return false;
  for (std::size_t i = start; i < out.size(); ++i) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(out[i]))) return false;
  }
  return true;
}

}  // namespace url::detail
