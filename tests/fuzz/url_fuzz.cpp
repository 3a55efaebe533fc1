// Parses arbitrary bytes as a URL, alone and against a few bases. Whatever parses must
// serialize to an href that parses again to the very same URL: the serializer's output
// is a fixed point of the parser.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "url/url.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::string_view first, std::string_view second) {
  std::fprintf(stderr, "%s\n  first:  \"%.*s\"\n  second: \"%.*s\"\n", what,
               static_cast<int>(first.size()), first.data(), static_cast<int>(second.size()),
               second.data());
  std::abort();
}

void check_round_trip(const url::Url& parsed) {
  const auto again = url::parse(parsed.href());
  if (!again) fail("href does not parse again", parsed.href(), "");
  const std::string_view parts[][2] = {
      {parsed.href(), again->href()},         {parsed.protocol(), again->protocol()},
      {parsed.username(), again->username()}, {parsed.password(), again->password()},
      {parsed.host(), again->host()},         {parsed.hostname(), again->hostname()},
      {parsed.port(), again->port()},         {parsed.pathname(), again->pathname()},
      {parsed.search(), again->search()},     {parsed.hash(), again->hash()},
  };
  for (const auto& part : parts) {
    if (part[0] != part[1]) fail("re-parsed href differs", parsed.href(), again->href());
  }
  if (parsed.query() != again->query() || parsed.fragment() != again->fragment() ||
      parsed.port_number() != again->port_number() ||
      parsed.has_opaque_path() != again->has_opaque_path()) {
    fail("re-parsed record differs", parsed.href(), again->href());
  }
}

const url::Url& base(int which) {
  static const url::Url bases[] = {
      *url::parse("http://user:pass@example.org:8080/a/b/c?q#f"),
      *url::parse("file:///C:/dir/file"),
      *url::parse("sc://host/a/b"),
      *url::parse("sc:opaque?q"),
  };
  return bases[which];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto parsed = url::parse(input)) check_round_trip(*parsed);
  for (int i = 0; i < 4; ++i) {
    if (const auto parsed = url::parse(input, &base(i))) check_round_trip(*parsed);
  }
  return 0;
}
