/*
 * Bounds a request by its raw text: the size test comes first, so the nesting scan walks no more
 * than max_bytes characters, and each refusal quotes the bound it was given.
 */
#include "shell/core/request_bounds.hpp"

namespace shell {

std::string request_too_large_error(const RequestBounds& bounds) {
  return "request too large: more than " + std::to_string(bounds.max_bytes) + " bytes";
}

std::string request_too_deep_error(const RequestBounds& bounds) {
  return "request nested too deeply: more than " + std::to_string(bounds.max_depth) + " levels";
}

std::size_t json_nesting_depth(std::string_view json_text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < json_text.size(); ++i) {
    const char c = json_text[i];
    if (in_string) {
      if (c == '\\') {
        // Without this skip, the escaped quote in "a\"[" would end the string and the bracket
        // after it would count.
        ++i;  // the escaped character, a quote among them
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) deepest = depth;
        // With limit 2, the text [[[[ returns 3 at its third bracket, enough for the caller's
        // comparison.
        if (deepest > limit) return deepest;
        break;
      case ']':
      case '}':
        // A stray closing bracket must not wrap the unsigned depth round to a huge value.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

Result<void> check_request_text(std::string_view json_text, const RequestBounds& bounds) {
  if (json_text.size() > bounds.max_bytes) return Error{request_too_large_error(bounds)};
  if (json_nesting_depth(json_text, bounds.max_depth) > bounds.max_depth) {
    return Error{request_too_deep_error(bounds)};
  }
  return success();
}

}  // namespace shell
