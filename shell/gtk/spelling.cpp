/*
 * Picks the languages for WebKit's spell checker and switches it on. The desktop's language names
 * go to the core's spelling_languages together with dictionary_file, the lookup that finds a
 * language's dictionary on disk. The context is left untouched if no language comes back.
 */
#include "shell/gtk/spelling.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "shell/core/spelling.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {
namespace {

// The desktop's language list, as the interface uses it.
std::vector<std::string> desktop_language_names() {
  std::vector<std::string> names;
  // For the locale de_DE.UTF-8 the names include de_DE and de, and end with C. The array is GLib's
  // own, so the names are copied.
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
    names.emplace_back(*name);
  }
  return names;
}

// Where Enchant's Hunspell back end finds dictionaries: the first it would use.
std::optional<std::string> dictionary_file(std::string_view tag) {
  const std::string file = std::string(tag) + ".dic";
  // The user's directory is searched before the system's. For de_DE the first path tried is
  // usually ~/.config/enchant/hunspell/de_DE.dic, and a later one /usr/share/hunspell/de_DE.dic.
  std::vector<std::string> roots{g_get_user_config_dir() + std::string("/enchant")};
  for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir) {
    roots.emplace_back(*dir);
  }
  for (const std::string& root : roots) {
    for (const char* sub : {"hunspell", "myspell"}) {
      const glib::GCharPtr path(g_build_filename(root.c_str(), sub, file.c_str(), nullptr));
      if (!g_file_test(path.get(), G_FILE_TEST_IS_REGULAR)) continue;
      std::error_code error;
      // Symbolic links are resolved, so two tags whose files are links to one dictionary give the
      // same path. If that fails, the path as found is used.
      const std::filesystem::path real = std::filesystem::canonical(path.get(), error);
      return error ? std::string(path.get()) : real.string();
    }
  }
  return std::nullopt;
}

}  // namespace

void enable_spelling(WebKitWebContext* context) {
  const std::vector<std::string> tags = spelling_languages(desktop_language_names(), dictionary_file);
  if (tags.empty()) return;  // no dictionary: underlining every word helps nobody
  std::vector<const gchar*> list;
  for (const std::string& tag : tags) list.push_back(tag.c_str());
  // WebKit expects a null-terminated array. Its entries point into `tags`, which must stay
  // unchanged until the call is done.
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, list.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace shell::gtk
