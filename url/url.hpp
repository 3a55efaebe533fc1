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
  // The serialization and the offsets of its components:
  //   scheme ":" ["//" [username [":" password] "@"] host [":" port]] ["/."] path
  //   ["?" query] ["#" fragment]
  std::string href_;
  std::uint32_t scheme_end_ = 0;    // the ':' after the scheme
  std::uint32_t username_end_ = 0;  // end of username; == host_start_ without credentials
  std::uint32_t host_start_ = 0;
  std::uint32_t host_end_ = 0;
  std::uint32_t port_end_ = 0;    // end of ":port"; == host_end_ without a port
  std::uint32_t path_start_ = 0;  // after any "/." that keeps a leading "//" from
                                  // being read as an authority
  std::uint32_t path_end_ = 0;    // the '?' of the query, else as query_end_
  std::uint32_t query_end_ = 0;   // the '#' of the fragment, else the end
  std::optional<std::uint16_t> port_;
  bool has_host_ = false;
  bool opaque_path_ = false;
  bool special_ = false;
};

// The basic URL parser, with an optional base URL. nullopt means failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

}  // namespace url
