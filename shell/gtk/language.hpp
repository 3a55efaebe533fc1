// The interface in the desktop's language: the locale, the application's own
// catalogue and the languages the web view asks pages for.
#pragma once

#include <string>

namespace shell::gtk {

// Takes the desktop's locale and installs the lookup in the catalogue of `domain`,
// found in share/locale beside the executable's bin folder (the installed tree, or
// the build tree, which lays its catalogues out the same way). Call before GTK starts.
void use_desktop_language(const std::string& domain);

}  // namespace shell::gtk
