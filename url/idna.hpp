// Domain to ASCII (WHATWG URL Standard) over UTS #46. Internal to the url library.
#pragma once

#include <string>
#include <string_view>

namespace url::detail {

// Appends the ASCII form of `domain` (valid UTF-8) to `out`. beStrict is false, as the
// host parser uses it. Returns false on failure.
bool domain_to_ascii(std::string_view domain, std::string& out);

// Replaces `text` by its NFC form under the character data of the library's Unicode
// version. Exposed for its tests.
void to_nfc(std::u32string& text);

}  // namespace url::detail
