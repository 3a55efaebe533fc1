/*
 * Builds and splits command identifiers and keeps handlers under the joined form. Handlers are
 * found by the whole identifier, unavailable groups by the group part alone.
 */
#include "shell/core/commands.hpp"

#include "shell/core/bridge.hpp"

namespace shell {

std::optional<CommandName> split_command(std::string_view command) {
  constexpr std::string_view kPrefix = "plugin:";
  if (!command.starts_with(kPrefix)) return std::nullopt;
  command.remove_prefix(kPrefix.size());
  // The first bar divides: "plugin:core:window|close" gives "core:window" and "close", and a
  // further bar would stay in the operation. The views returned point into the caller's text,
  // which must outlive them.
  const size_t bar = command.find('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == command.size()) return std::nullopt;
  return CommandName{command.substr(0, bar), command.substr(bar + 1)};
}

std::string command_identifier(std::string_view group, std::string_view operation) {
  std::string identifier = "plugin:";
  identifier += group;
  identifier += '|';
  identifier += operation;
  return identifier;
}

void CommandTable::add(std::string_view group, std::string_view operation,
                       CommandHandler handler) {
  handlers_[command_identifier(group, operation)] = std::move(handler);
}

const CommandHandler* CommandTable::find(std::string_view command) const {
  // The pointer stays valid while other commands are added, since map entries do not move.
  auto it = handlers_.find(command);
  return it == handlers_.end() ? nullptr : &it->second;
}

void CommandTable::add_unavailable_group(std::string_view group) {
  unavailable_groups_.emplace(group);
}

bool CommandTable::unavailable(std::string_view command) const {
  // Does not look at handlers_; Bridge::run asks find first, so a handler registered in such a
  // group still wins.
  const auto name = split_command(command);
  return name && unavailable_groups_.contains(name->group);
}

std::vector<std::string> CommandTable::commands() const {
  std::vector<std::string> out;
  out.reserve(handlers_.size());
  for (const auto& [command, handler] : handlers_) out.push_back(command);
  return out;
}

}  // namespace shell
