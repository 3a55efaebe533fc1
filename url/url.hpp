// A URL as the WHATWG URL Standard defines it, with its basic URL parser and its
// serializer. Accessors are named after the Standard's URL API.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace url {

class Url {
 public:
  // The URL serializer's output.
  std::string_view href() const;
  // The API's getters: protocol() is the scheme followed by ":", search() and hash()
  // are "" or start with "?" and "#".
  std::string_view protocol() const;
  std::string_view username() const;
  std::string_view password() const;
  std::string_view host() const;
  std::string_view hostname() const;
  std::string_view port() const;
  std::string_view pathname() const;
  std::string_view search() const;
  std::string_view hash() const;

  // The record's own fields: the scheme without ":", and query and fragment without
  // their leading "?" / "#", null (nullopt) when the URL has none.
  std::string_view scheme() const;
  std::optional<std::string_view> query() const;
  std::optional<std::string_view> fragment() const;
  std::optional<std::uint16_t> port_number() const;
  bool has_opaque_path() const;
  bool is_special() const;

  friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

 private:
  friend class Parser;
  // The serialization with the offsets of its components; see url.cpp.
  std::string href_;
  std::uint32_t scheme_end_ = 0;    // index of ':' after the scheme
  std::uint32_t username_end_ = 0;  // end of username
  std::uint32_t host_start_ = 0;    // start of host
  std::uint32_t host_end_ = 0;      // end of host
  std::uint32_t port_end_ = 0;      // end of ":port" (== host_end_ when no port)
  std::uint32_t path_end_ = 0;      // start of "?query" or "#fragment" or end
  std::uint32_t query_end_ = 0;     // start of "#fragment" or end
  std::optional<std::uint16_t> port_;
  bool has_credentials_ = false;
  bool has_host_ = false;
  bool opaque_path_ = false;
  bool special_ = false;
};

// The basic URL parser, with an optional base URL. nullopt means failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

}  // namespace url
