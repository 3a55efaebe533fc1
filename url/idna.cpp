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

bool icu_to_ascii(std::string_view domain, std::string& out) {
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > INT32_MAX / 4) return false;
  const std::size_t start = out.size();
  // Most results fit in a little more room than the input; ICU tells us otherwise.
  int32_t capacity = static_cast<int32_t>(domain.size()) * 2 + 64;
  for (int attempt = 0; attempt < 2; ++attempt) {
    out.resize(start + static_cast<std::size_t>(capacity));
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                               out.data() + start, capacity, &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      capacity = length;
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return false;
    out.resize(start + static_cast<std::size_t>(length));
    return true;
  }
  return false;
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
