// The compiled-in permission set against the commands the application offers.
#include <gtest/gtest.h>

#include "config/permissions/resolved_permissions.hpp"
#include "shell/core/core_commands.hpp"
#include "src/application.hpp"

namespace {

struct NoWindows final : shell::WindowInspector {
  shell::WindowState* window_state(std::string_view) override { return nullptr; }
  std::vector<std::string> window_labels() const override { return {}; }
};

struct NoEvents final : shell::PageEvents {
  std::uint64_t subscribe(const shell::Caller&, const std::string&) override { return 0; }
  void unsubscribe(const shell::Caller&, std::uint64_t) override {}
};

// What the application's bridge offers: the shell's commands and its plug-ins'.
shell::CommandTable offered_commands() {
  static NoWindows windows;
  static NoEvents events;
  return shell::command_table(brivane::application_builder().take_plugins(), windows, events);
}

// A command a page is allowed but that nobody carries out would answer the refusal
// meant for a forbidden one; each must have a handler, or belong to a group this
// platform declares it does not offer.
TEST(PermittedCommands, EachHasAHandlerOrIsDeclaredNotAvailableHere) {
  const auto table = offered_commands();
  const auto permissions = brivane::resolved_permissions();
  ASSERT_FALSE(permissions->tables().allowed.empty());
  for (const auto& [command, entries] : permissions->tables().allowed) {
    EXPECT_TRUE(table.find(command) != nullptr || table.unavailable(command)) << command;
  }
}

// Every handler is also something a page may be granted: a handler no grant reaches
// is dead code or a misspelt command.
TEST(PermittedCommands, EveryHandledCommandIsInThePermissionCatalogue) {
  const auto table = offered_commands();
  const auto permissions = brivane::resolved_permissions();
  const auto& allowed = permissions->tables().allowed;
  for (const auto& command : table.commands()) {
    EXPECT_TRUE(allowed.contains(command)) << command;
  }
}

}  // namespace
