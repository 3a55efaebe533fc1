// What one page request may carry. A page decides how much it sends; without a
// bound a single request could hold the native side's memory and main thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/core/result.hpp"

namespace shell {

struct RequestBounds {
  std::size_t max_bytes = 1 << 20;  // the request's JSON text, command name included
  std::size_t max_depth = 32;       // arrays and objects inside one another
};

inline constexpr RequestBounds kRequestBounds{};

// Which bound a request went past.
enum class RequestBound { kTooLarge, kTooDeep };

// The errors a page sees for a request beyond the bounds.
std::string request_too_large_error(const RequestBounds& bounds = kRequestBounds);
std::string request_too_deep_error(const RequestBounds& bounds = kRequestBounds);

// The deepest nesting of arrays and objects in a JSON text, reading no further
// than one level past `limit`; strings are skipped. The text is not validated.
std::size_t json_nesting_depth(std::string_view json_text, std::size_t limit);

// Checks a request's JSON text against the bounds without building any value:
// its size first, then its nesting.
Result<void> check_request_text(std::string_view json_text,
                                const RequestBounds& bounds = kRequestBounds);

}  // namespace shell
