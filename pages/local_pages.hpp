// The application's local page set, compiled in from this folder at build time.
#pragma once

#include <memory>

#include "shell/core/page_set.hpp"

namespace brivane {

// The five start-page files, each Brotli-compressed, with the hash of "/main.js" as
// the one script hash that applies to every page.
std::shared_ptr<const shell::PageSet> local_pages();

}  // namespace brivane
