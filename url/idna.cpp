#include "url/idna.hpp"

#include "url/ascii.hpp"
#include "url/host.hpp"
#include "url/utf8.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace url::detail {
namespace {

// https://url.spec.whatwg.org/#forbidden-domain-code-point
// The forbidden domain code points: the forbidden host code points, C0 controls, "%"
// and DEL.
bool is_forbidden_domain_code_point(unsigned char b) {
  return is_forbidden_host_code_point(b) || b <= 0x1F || b == '%' || b == 0x7F;
}

// ICU ships the mapping table of its own Unicode version. UTS #46 maps each code point
// on its own before anything else, so where the current table maps a code point to
// something ICU accepts unchanged, mapping it first gives the current result.
struct Remapping {
  std::uint32_t code_point;
  const char* target;  // UTF-8; empty for an ignored code point
};
constexpr Remapping kRemappings[] = {
#include "url/idna_table.inc"
};

const Remapping* find_remapping(std::uint32_t cp) {
  const auto* it = std::lower_bound(
      std::begin(kRemappings), std::end(kRemappings), cp,
      [](const Remapping& r, std::uint32_t value) { return r.code_point < value; });
  return it != std::end(kRemappings) && it->code_point == cp ? it : nullptr;
}

// The domain with the remappings applied, or nullopt when none applies.
std::optional<std::string> remap(std::string_view domain) {
  std::optional<std::string> out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < domain.size();) {
    const Utf8Sequence seq = decode_utf8_at(domain, i);
    const std::size_t length = seq.length;
    const std::uint32_t cp = seq.code_point;
    if (cp >= 0x80) {
      if (const Remapping* r = find_remapping(cp)) {
        if (!out) out.emplace();
        out->append(domain.substr(copied, i - copied));
        out->append(r->target);
        copied = i + length;
      }
    }
    i += length;
  }
  if (out) out->append(domain.substr(copied));
  return out;
}

const UIDNA* uts46() {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    // CheckBidi and CheckJoiners on, nontransitional; UseSTD3ASCIIRules off.
    const uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                             UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE;
    UIDNA* idna = uidna_openUTS46(options, &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  return instance;
}

// ICU always reports hyphen and length problems; CheckHyphens and VerifyDnsLength are
// false for URLs, so these are not failures.
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// UTS #46 processing and validation by ICU: the mapped, normalized domain with its
// Punycode labels decoded. ICU's own ToASCII is not used because it refuses to encode a
// label of more than 1,000 code points, a limit URLs do not have.
bool icu_to_unicode(std::string_view domain, std::string& out) {
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > INT32_MAX / 4) return false;
  // Decoding a Punycode label can give more bytes than it had; ICU tells us how many.
  int32_t capacity = static_cast<int32_t>(domain.size()) * 2 + 64;
  for (int attempt = 0; attempt < 2; ++attempt) {
    out.resize(static_cast<std::size_t>(capacity));
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToUnicodeUTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                out.data(), capacity, &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      capacity = length;
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return false;
    out.resize(static_cast<std::size_t>(length));
    return true;
  }
  return false;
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
bool punycode_encode(const std::u32string& label, std::string& out) {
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

bool starts_with_ace_prefix(std::string_view label) {
  return equals_ignoring_ascii_case(label.substr(0, 4), "xn--");
}

// ToASCII of UTS #46 over ICU's processing: each label that is not ASCII becomes
// Punycode.
bool icu_to_ascii(std::string_view domain, std::string& out) {
  std::string unicode;
  if (!icu_to_unicode(domain, unicode)) return false;
  std::u32string code_points;
  for (std::size_t start = 0; start <= unicode.size();) {
    const std::size_t dot = std::min(unicode.find('.', start), unicode.size());
    const std::string_view label = std::string_view(unicode).substr(start, dot - start);
    // A decoded label that starts with "xn--" again would not read back as itself.
    if (starts_with_ace_prefix(label)) return false;
    if (is_ascii(label)) {
      out.append(label);
    } else {
      code_points.clear();
      for (std::size_t i = 0; i < label.size();) {
        const Utf8Sequence seq = decode_utf8_at(label, i);
        code_points.push_back(seq.code_point);
        i += seq.length;
      }
      out.append("xn--");
      if (!punycode_encode(code_points, out)) return false;
    }
    if (dot < unicode.size()) out.push_back('.');
    start = dot + 1;
  }
  return true;
}

}  // namespace

// https://url.spec.whatwg.org/#concept-domain-to-ascii
bool domain_to_ascii(std::string_view domain, std::string& out) {
  const std::size_t start = out.size();
  // An ASCII domain is only lower-cased: its labels, "xn--" ones included, are not
  // run through UTS #46, so an ASCII host that is not valid IDNA still parses.
  if (is_ascii(domain)) {
    for (const char c : domain) out.push_back(to_ascii_lower(c));
  } else if (const auto remapped = remap(domain)) {
    if (!icu_to_ascii(*remapped, out)) return false;
  } else if (!icu_to_ascii(domain, out)) {
    return false;
  }
  if (out.size() == start) return false;
  for (std::size_t i = start; i < out.size(); ++i) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(out[i]))) return false;
  }
  return true;
}

}  // namespace url::detail
