/*
 * Checks how a marker text is turned into a package kind and its short name. The first test reads
 * the marker this program itself carries, which has to be the unpackaged one. The second puts
 * hand-made texts through package_kind_of and hands the result to package_kind_name.
 */
#include "shell/core/package_kind.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(PackageKindTest, UnpackagedMarkerIsTwentySevenBytesEndingInUnk) {
  const std::string text = package_kind_marker_text();
  // Stops the test on a wrong length, since substr(24) below throws on a text shorter than 24
  // bytes.
  ASSERT_EQ(text.size(), 27u);
  EXPECT_TRUE(text.starts_with(kPackageKindMarkerPrefix)) << text;
  // The last three of the 27 bytes, 24 to 26, name the kind.
  EXPECT_EQ(text.substr(24), "UNK");
  EXPECT_EQ(package_kind(), PackageKind::kUnknown);
}

TEST(PackageKindTest, ClassifiesMarkerTexts) {
  const std::string prefix(kPackageKindMarkerPrefix);
  struct Case {
    // A std::string rather than a C string, because two of the texts contain a NUL byte that has
    // to count.
    std::string text;
    PackageKind kind;
    // Not simply the tail in lower case: NSS is named nsis.
    std::string_view name;
  };
  const Case cases[] = {
      {prefix + "DEB", PackageKind::kDeb, "deb"},
      {prefix + "RPM", PackageKind::kRpm, "rpm"},
      {prefix + "APP", PackageKind::kApp, "app"},
      {prefix + "MSI", PackageKind::kMsi, "msi"},
      {prefix + "NSS", PackageKind::kNsis, "nsis"},
      {prefix + "UNK", PackageKind::kUnknown, "unknown"},
      // Only the exact upper-case forms count.
      {prefix + "deb", PackageKind::kUnknown, "unknown"},
      {prefix + "NSI", PackageKind::kUnknown, "unknown"},
      {prefix + "DE ", PackageKind::kUnknown, "unknown"},
      {prefix + std::string("DE\0", 3), PackageKind::kUnknown, "unknown"},
      // The whole text is compared, not just its tail.
      {"X" + prefix.substr(1) + "DEB", PackageKind::kUnknown, "unknown"},
      {prefix + "DEB" + std::string(1, '\0'), PackageKind::kUnknown, "unknown"},
      {prefix + "DEBX", PackageKind::kUnknown, "unknown"},
      {prefix + "DE", PackageKind::kUnknown, "unknown"},
      {"DEB", PackageKind::kUnknown, "unknown"},
      {"", PackageKind::kUnknown, "unknown"},
  };
  for (const Case& c : cases) {
    const PackageKind kind = package_kind_of(c.text);
    EXPECT_EQ(kind, c.kind) << '"' << c.text << '"';
    EXPECT_EQ(package_kind_name(kind), c.name) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace shell
