// The page permission set, resolved at build time from capability.json against the
// permission catalogue in catalogue/. Nothing at run time looks a permission up by name.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "shell/core/permissions.hpp"

namespace brivane {

std::shared_ptr<const shell::PermissionSet> resolved_permissions();

// What the catalogue held for one permission group, for checks of the data.
struct PermissionGroupSummary {
  std::string_view group;   // permission prefix: "core", "core:window", "opener", ...
  std::size_t operations;   // operations the group offers
  std::size_t definitions;  // its permissions: allow- and deny- ones, scope ones
  std::span<const std::string_view> default_set;  // names in its default set, as written
  std::size_t default_operations;  // operations its default set allows, fully resolved
  std::size_t default_scopes;      // scope permissions its default set reaches
};

// In the order of the catalogue files given to the build.
std::span<const PermissionGroupSummary> permission_catalogue();

}  // namespace brivane
