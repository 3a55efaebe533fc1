#include "url/idna.hpp"

#include <unicode/uidna.h>

#include <climits>

namespace url::detail {
namespace {

bool is_forbidden_domain_code_point(unsigned char b) {
  switch (b) {
    case '#':
    case '%':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
    case ' ':
      return true;
    default:
      return b <= 0x1F || b == 0x7F;
  }
}

bool is_ascii(std::string_view domain) {
  for (const char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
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

bool domain_to_ascii(std::string_view domain, std::string& out) {
  const std::size_t start = out.size();
  // An ASCII domain is only lower-cased: its labels, "xn--" ones included, are not
  // run through UTS #46, so an ASCII host that is not valid IDNA still parses.
  if (is_ascii(domain)) {
    for (const char c : domain)
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c);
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
