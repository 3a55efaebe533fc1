// Parses arbitrary bytes as a URL, alone and against a few bases. Whatever parses must
// serialize to an href that parses again to the very same URL: the serializer's output
// is a fixed point of the parser. Whatever the short way for serialized http(s) URLs
// takes must come out of the whole parser the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "url/parse_paths.hpp"
#include "url/url.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::string_view first, std::string_view second) {
  std::fprintf(stderr, "%s\n  first:  \"%.*s\"\n  second: \"%.*s\"\n", what,
               static_cast<int>(first.size()), first.data(), static_cast<int>(second.size()),
               second.data());
  std::abort();
}

// `again` is `parsed` read a second time: its href parsed again, or its input read the
// whole way.
void check_same(const url::Url& parsed, const std::optional<url::Url>& again) {
  if (!again) fail("the second reading fails", parsed.href(), "");
  const std::string_view parts[][2] = {
      {parsed.href(), again->href()},         {parsed.protocol(), again->protocol()},
      {parsed.username(), again->username()}, {parsed.password(), again->password()},
      {parsed.host(), again->host()},         {parsed.hostname(), again->hostname()},
      {parsed.port(), again->port()},         {parsed.pathname(), again->pathname()},
      {parsed.search(), again->search()},     {parsed.hash(), again->hash()},
  };
  for (const auto& part : parts) {
    if (part[0] != part[1]) fail("the second reading differs", parsed.href(), again->href());
  }
  if (parsed.query() != again->query() || parsed.fragment() != again->fragment() ||
      parsed.port_number() != again->port_number() ||
      parsed.has_opaque_path() != again->has_opaque_path()) {
    fail("the second reading's record differs", parsed.href(), again->href());
  }
}

void check_round_trip(const url::Url& parsed) { check_same(parsed, url::parse(parsed.href())); }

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
  if (const auto short_way = url::detail::parse_serialized_http(input)) {
    check_same(*short_way, url::detail::parse_the_whole_way(input));
  }
  if (const auto parsed = url::parse(input)) check_round_trip(*parsed);
  for (int i = 0; i < 4; ++i) {
    if (const auto parsed = url::parse(input, &base(i))) check_round_trip(*parsed);
  }
  return 0;
}
