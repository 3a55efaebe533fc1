// What the desktop does for the application: hand a link or a file to the user's
// default application for it, show a file in the file manager, and say which program
// receives the links of a scheme. The backend implements it with the platform's own
// services; plug-ins reach it through App::launcher().
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/core/result.hpp"

namespace shell {

class Launcher {
 public:
  // Runs on the main thread with the outcome, once.
  using Done = std::function<void(Result<void>)>;

  virtual ~Launcher() = default;

  // Main thread. Asks the default handler of `uri` to open it, without waiting; a
  // mail link goes as mail_link_without_attachments makes it.
  virtual void open_uri(const std::string& uri, Done done) = 0;

  // Main thread. Shows the file at the absolute `path` selected in the file manager,
  // without waiting; where no file manager answers, opens the folder holding it.
  virtual void reveal_file(const std::string& path, Done done) = 0;

  // Main thread. Whether the desktop sends links of `scheme` to the application
  // `application_id` (its reverse-domain id).
  virtual bool handles_scheme(std::string_view scheme, std::string_view application_id) = 0;
};

// A mailto: link without the query parameters that ask the mail program to attach
// files (`attach`, `attachment`, in any case, percent-encoded or not): common mail
// programs honour them, and a page must not mail the user's files away. Every other
// part of the link is kept as it is; any other link is returned unchanged.
std::string mail_link_without_attachments(std::string_view uri);

}  // namespace shell
