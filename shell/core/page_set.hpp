// The local page set: the application's own pages, compiled in Brotli-compressed
// (RFC 7932) and served to web views under the local page scheme.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace shell {

// Pages are served as <the application's local scheme> + "://" + kLocalPageHost +
// path. Pages under this scheme and host are the local pages of the permission set.
inline constexpr std::string_view kLocalPageHost = "localhost";

struct ServedPage {
  std::string key;  // the entry that answered, e.g. "/index.html"
  std::vector<std::uint8_t> bytes;
  std::string media_type;
};

class PageSet {
 public:
  struct Entry {
    std::string key;         // begins with "/"
    std::string media_type;  // chosen from the key's extension when the set was built
    std::span<const std::uint8_t> compressed;  // a Brotli stream; must outlive the set
  };
  // Content-security-policy sources such as "'sha256-...'", keyed by page.
  using InlineScriptHashes = std::map<std::string, std::vector<std::string>, std::less<>>;

  PageSet(std::vector<Entry> entries, std::vector<std::string> global_script_hashes,
          InlineScriptHashes inline_script_hashes);

  // The decompressed bytes of one entry, in a fresh buffer each call. The key gains a
  // leading "/" if it lacks one. nullopt when there is no such entry (or its stream is
  // damaged).
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

  // Every entry with its stored, still compressed bytes.
  std::span<const Entry> entries() const { return entries_; }

  // The hashes that apply to every page, then those of the page's inline scripts.
  std::vector<std::string> script_hashes(std::string_view page_key) const;

  // Answers a request for a URL path under the local page scheme. Every path falls
  // back to the start page, so this is nullopt only for a set without "/index.html".
  std::optional<ServedPage> serve(std::string_view url_path) const;

 private:
  const Entry* find(std::string_view key) const;

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;  // key -> position in entries_
  std::vector<std::string> global_script_hashes_;
  InlineScriptHashes inline_script_hashes_;
};

// Decompresses a whole Brotli stream; nullopt when it is damaged, truncated or
// followed by stray bytes.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream);

}  // namespace shell
