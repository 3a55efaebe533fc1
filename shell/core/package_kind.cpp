#include "shell/core/package_kind.hpp"

#include <array>

namespace {

// Deliberately not const: the compiler copies the value of a constant array into the
// debug information, and then the packaging step would find the unmarked text twice.
// Nothing writes to it.
__attribute__((used)) char marker[shell::kPackageKindMarkerSize + 1] =
    "SHELL_PACKAGE_KIND_MARK_UNK";

struct Form {
  std::string_view letters;
  shell::PackageKind kind;
};

constexpr std::array<Form, 5> kForms{{
    {"DEB", shell::PackageKind::kDeb},
    {"RPM", shell::PackageKind::kRpm},
    {"APP", shell::PackageKind::kApp},
    {"MSI", shell::PackageKind::kMsi},
    {"NSS", shell::PackageKind::kNsis},
}};

using shell::kPackageKindMarkerPrefix;
static_assert(kPackageKindMarkerPrefix.size() + 3 == shell::kPackageKindMarkerSize);

}  // namespace

// volatile: the compiler must load the pointer, and the bytes behind it, when asked,
// because the bytes in the file are not the ones it compiled.
extern "C" __attribute__((visibility("default"), used))
const char* const volatile shell_package_kind_marker = marker;

namespace shell {

PackageKind package_kind_of(std::string_view marker_text) {
  if (marker_text.size() != kPackageKindMarkerSize ||
      !marker_text.starts_with(kPackageKindMarkerPrefix)) {
    return PackageKind::kUnknown;
  }
  const std::string_view letters = marker_text.substr(kPackageKindMarkerPrefix.size());
  for (const Form& form : kForms) {
    if (letters == form.letters) return form.kind;
  }
  return PackageKind::kUnknown;
}

std::string package_kind_marker_text() {
  const volatile char* bytes = shell_package_kind_marker;
  std::string text(kPackageKindMarkerSize, '\0');
  for (std::size_t i = 0; i < kPackageKindMarkerSize; ++i) text[i] = bytes[i];
  return text;
}

PackageKind package_kind() { return package_kind_of(package_kind_marker_text()); }

std::string_view package_kind_name(PackageKind kind) {
  switch (kind) {
    case PackageKind::kDeb:
      return "deb";
    case PackageKind::kRpm:
      return "rpm";
    case PackageKind::kApp:
      return "app";
    case PackageKind::kMsi:
      return "msi";
    case PackageKind::kNsis:
      return "nsis";
    case PackageKind::kUnknown:
      break;
  }
  return "unknown";
}

}  // namespace shell
