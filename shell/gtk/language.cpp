#include "shell/gtk/language.hpp"

#include <clocale>
#include <string>
#include <string_view>
#include <vector>

#include <glib.h>
#include <libintl.h>

#include "shell/core/languages.hpp"
#include "shell/core/translate.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {
namespace {

std::string& text_domain() {
  static std::string domain;
  return domain;
}

// The empty message id is the catalogue's header, never a text.
const char* lookup(const char* message) {
  if (message == nullptr || *message == '\0') return message;
  return g_dgettext(text_domain().c_str(), message);
}

const char* lookup_plural(const char* singular, const char* plural, unsigned long n) {
  return g_dngettext(text_domain().c_str(), singular, plural, n);
}

// <prefix>/bin/<program> reads <prefix>/share/locale.
std::string locale_dir() {
  const glib::GCharPtr exe(g_file_read_link("/proc/self/exe", nullptr));
  if (!exe) return {};
  const glib::GCharPtr bin(g_path_get_dirname(exe.get()));
  const glib::GCharPtr prefix(g_path_get_dirname(bin.get()));
  const glib::GCharPtr dir(g_build_filename(prefix.get(), "share", "locale", nullptr));
  return dir.get();
}

}  // namespace

void use_desktop_language(const std::string& domain) {
  std::setlocale(LC_ALL, "");
  text_domain() = domain;
  const std::string dir = locale_dir();
  if (!dir.empty()) bindtextdomain(domain.c_str(), dir.c_str());
  bind_textdomain_codeset(domain.c_str(), "UTF-8");
  // The application's own texts come from its domain. GTK's come from GTK's own
  // catalogues, so under a language the application has none for (Italian, say) its
  // texts stay English while GTK's dialogs follow the language.
  textdomain(domain.c_str());
  set_translator({lookup, lookup_plural});

  std::vector<std::string_view> names;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
    names.emplace_back(*name);
  }
  set_desktop_languages(language_tags(names));
}

}  // namespace shell::gtk
