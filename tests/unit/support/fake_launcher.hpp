// A launcher without a desktop: it notes what it was asked to open and show, answers
// every request at once with `outcome`, and sends the schemes in `handled` to the
// application `handler`.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/launcher.hpp"

namespace testing_support {

class FakeLauncher final : public shell::Launcher {
 public:
  void open_uri(const std::string& uri, Done done) override {
    opened.push_back(uri);
    if (done) done(outcome);
  }
  void reveal_file(const std::string& path, Done done) override {
    revealed.push_back(path);
    if (done) done(outcome);
  }
  bool handles_scheme(std::string_view scheme, std::string_view application_id) override {
    return application_id == handler && handled.contains(std::string(scheme));
  }

  shell::Result<void> outcome = shell::Error{"no default application"};
  std::vector<std::string> opened;
  std::vector<std::string> revealed;
  std::string handler;
  std::set<std::string> handled;
};

}  // namespace testing_support
