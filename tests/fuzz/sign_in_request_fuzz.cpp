// Whatever a peer sends to the loopback receiver must be read without a crash or
// undefined behaviour, and a token found must be valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/sign_in_request.hpp"
#include "url/encoding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view received(reinterpret_cast<const char*>(data), size);
  if (const auto token = brivane::token_from_request(received)) {
    if (url::utf8_decode_lossy(*token) != *token) std::abort();
  }
  return 0;
}
