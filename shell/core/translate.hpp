// The interface's texts in the user's language. Every text the application shows is
// written once, in English, as `tr("...")` (or `tr_plural`) beside the behaviour it
// belongs to; the backend installs the catalogue lookup at start. Without one the
// English text is shown.
#pragma once

namespace shell {

struct Translator {
  const char* (*text)(const char* message) = nullptr;
  const char* (*plural)(const char* singular, const char* plural, unsigned long n) = nullptr;
};
void set_translator(Translator translator);

const char* tr(const char* message);
const char* tr_plural(const char* singular, const char* plural, unsigned long n);

// Marks a text for the catalogue where it cannot be translated yet (a table of
// constants); translate it with tr() where it is shown.
#define SHELL_TEXT(message) (message)

}  // namespace shell
