/*
 * Sends interface texts through two process-wide function pointers, and falls back to the caller's
 * own strings while a pointer is null.
 */
#include "shell/core/translate.hpp"

#include <atomic>

namespace shell {
namespace {

std::atomic<const char* (*)(const char*)> g_text{nullptr};
std::atomic<const char* (*)(const char*, const char*, unsigned long)> g_plural{nullptr};

}  // namespace

void set_translator(Translator translator) {
  g_text.store(translator.text);
  g_plural.store(translator.plural);
}

const char* tr(const char* message) {
  auto* text = g_text.load();
  return text != nullptr ? text(message) : message;
}

const char* tr_plural(const char* singular, const char* plural, unsigned long n) {
  auto* lookup = g_plural.load();
  if (lookup != nullptr) return lookup(singular, plural, n);
  // The English rule: 1 takes the singular, 0 and 2 the plural.
  return n == 1 ? singular : plural;
}

}  // namespace shell
