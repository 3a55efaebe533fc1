// The desktop's languages as the web speaks them (BCP 47 tags, "fr-FR"), for the web
// view's preferred languages and the spell checker.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// Turns locale names in the desktop's order of preference ("fr_FR.UTF-8", "fr_FR",
// "fr", "C") into language tags: the codeset and modifier go, "C" and "POSIX" are no
// language, "_" becomes "-"; the order stays and each tag appears once.
std::vector<std::string> language_tags(std::span<const std::string_view> locale_names);

// The desktop's languages as tags, set once by the backend at start (empty before).
void set_desktop_languages(std::vector<std::string> tags);
const std::vector<std::string>& desktop_languages();

// The languages pages are asked for (Accept-Language, navigator.languages): the
// desktop's, or, where it names none (the C and POSIX locales, in every form), the
// English the interface then speaks, never the locale's name.
std::vector<std::string> page_languages(const std::vector<std::string>& desktop);

}  // namespace shell
