// Page commands by their full identifier, "plugin:<group>|<operation>". The bridge
// looks a permitted command up here; a command nobody registered is refused.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/plugin.hpp"

namespace shell {

class App;

// Carries out one command and answers it through the reply, exactly once.
using CommandHandler = std::function<void(App&, const Invocation&, const Reply&)>;

// "plugin:" + group + "|" + operation.
std::string command_identifier(std::string_view group, std::string_view operation);

// Splits "plugin:<group>|<operation>"; nullopt when the identifier has another form
// (no prefix, no bar, an empty group or an empty operation).
struct CommandName {
  std::string_view group;
  std::string_view operation;
};
std::optional<CommandName> split_command(std::string_view command);

class CommandTable {
 public:
  // A later handler for the same command replaces the earlier one.
  void add(std::string_view group, std::string_view operation, CommandHandler handler);
  const CommandHandler* find(std::string_view command) const;

  // Groups the permission set may grant but this platform does not offer: their
  // commands answer "<command> is not available on this platform".
  void add_unavailable_group(std::string_view group);
  bool unavailable(std::string_view command) const;

  // Every command with a handler, sorted.
  std::vector<std::string> commands() const;

 private:
  std::map<std::string, CommandHandler, std::less<>> handlers_;
  std::set<std::string, std::less<>> unavailable_groups_;
};

}  // namespace shell
