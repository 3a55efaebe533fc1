// Turns WebKit's spell checker on in the desktop's languages that have a dictionary.
#pragma once

#include <webkit2/webkit2.h>

namespace shell::gtk {

void enable_spelling(WebKitWebContext* context);

}  // namespace shell::gtk
