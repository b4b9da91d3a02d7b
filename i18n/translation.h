// The programs' own messages in the user's language. The code holds them in English, each
// wrapped in Tr; po/ru.po translates them into Russian. Word's texts, the system's texts and
// the texts that the programs have always shown as they stand are never passed through Tr.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace i18n {

// Chooses the language of the messages, once, at start-up: on POSIX the locale's (the catalog
// found from the program's own file: share/locale beside it, as the build tree has it, else
// share/locale next to the bin folder it is installed in), on Windows the user's interface
// language (the catalog built in, so that the programs speak it from any folder). Without it
// every message is English.
void UseUserLanguage();

#ifndef _WIN32
// The character set of the locale's character types, in which the programs write every text
// (POSIX): the plain C locale's is taken as UTF-8, as current systems name their files. The
// catalog is given in it too, whatever language the locale's messages name.
std::string LocaleCharset();
#endif

// The message in the chosen language, in the program's character set (the locale's on POSIX,
// the ANSI code page on Windows); the English text when the catalog lacks it.
std::string Tr(const char* english);

// Tr, then %1 to %9 replaced by the arguments, which are inserted as they are.
std::string Tr(const char* english, std::initializer_list<std::string_view> arguments);

// Marks a text for the catalog that Tr translates later, where it is shown.
constexpr const char* TrLater(const char* english) {
  return english;
}

// %1 to %9 in the text replaced by the arguments; a number without its argument stays.
std::string Substitute(std::string_view text, std::initializer_list<std::string_view> arguments);

}  // namespace i18n
