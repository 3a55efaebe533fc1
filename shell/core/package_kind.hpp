// Which kind of package the running executable came in.
//
// The executable carries a fixed marker text whose last three letters start out as
// "UNK". A packaging step rewrites those three bytes in the packaged copy of the
// binary, so the answer is read from memory at run time, never from a constant the
// compiler could see.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The exported reference to the marker text, found by the packaging step's tools and
// by anyone inspecting a binary. Its bytes are not NUL-terminated as far as the
// packaging step is concerned: only the first kPackageKindMarkerSize count.
extern "C" const char* const volatile shell_package_kind_marker;

namespace shell {

enum class PackageKind { kUnknown, kDeb, kRpm, kApp, kMsi, kNsis };

// Length of the marker text, the three letters of the kind included.
inline constexpr std::size_t kPackageKindMarkerSize = 27;

// What comes before the three letters. The whole unmarked text is spelled out only
// where the marker is defined, so that it occurs once in the executable.
inline constexpr std::string_view kPackageKindMarkerPrefix = "SHELL_PACKAGE_KIND_MARK_";

// The kind that a marker text names: one of the five packaged forms, or unknown for
// anything else (the unmarked text, a different length, a damaged prefix).
PackageKind package_kind_of(std::string_view marker_text);

// The marker text of this executable, read byte by byte through the exported pointer.
std::string package_kind_marker_text();

// The kind of package this executable came in.
PackageKind package_kind();

// "deb", "rpm", "app", "msi", "nsis", or "unknown".
std::string_view package_kind_name(PackageKind kind);

}  // namespace shell
