/*
 * Checks the order and lookup rules of PluginList: plugins stay in the order they were added, find
 * gives the plugin of a name or null, and adding a name again drops the older plugin and puts the
 * new one last. Named carries a tag beside its name, so that two plugins of one name can be told
 * apart.
 */
#include "shell/core/plugin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

class Named : public Plugin {
 public:
  Named(std::string name, int tag) : name_(std::move(name)), tag_(tag) {}
  std::string_view name() const override { return name_; }
  int tag() const { return tag_; }

 private:
  std::string name_;
  int tag_;
};

std::vector<std::string> names(const PluginList& list) {
  std::vector<std::string> out;
  for (const auto& p : list.items()) out.emplace_back(p->name());
  return out;
}

TEST(PluginList, KeepsTheOrderOfRegistration) {
  PluginList list;
  list.add(std::make_unique<Named>("opener", 1));
  list.add(std::make_unique<Named>("deep-link", 2));
  EXPECT_EQ(names(list), (std::vector<std::string>{"opener", "deep-link"}));
  // The cast is unchecked; it holds because the test puts nothing but Named into the list.
  EXPECT_EQ(static_cast<Named*>(list.find("deep-link"))->tag(), 2);
  EXPECT_EQ(list.find("menu"), nullptr);
}

TEST(PluginList, ASecondRegistrationOfANameReplacesTheFirstAndMovesToTheEnd) {
  PluginList list;
  list.add(std::make_unique<Named>("opener", 1));
  list.add(std::make_unique<Named>("deep-link", 2));
  list.add(std::make_unique<Named>("opener", 3));
  EXPECT_EQ(names(list), (std::vector<std::string>{"deep-link", "opener"}));
  EXPECT_EQ(static_cast<Named*>(list.find("opener"))->tag(), 3);
}

}  // namespace
}  // namespace shell
