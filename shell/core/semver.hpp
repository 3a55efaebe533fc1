// Semantic versions, to SemVer 2.0.0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // without the leading "-"; "" when absent
  std::string build;        // without the leading "+"; "" when absent

  std::string to_string() const;
  friend bool operator==(const Version&, const Version&) = default;
};

// nullopt when the text is not a version of the SemVer 2.0.0 grammar.
std::optional<Version> parse_version(std::string_view text);

}  // namespace shell
