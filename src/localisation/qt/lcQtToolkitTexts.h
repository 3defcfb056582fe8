#pragma once
// Qt's own texts in the program's language: the questions and column headers of Qt's dialogs (the
// save dialog's "... already exists. Do you want to replace it?", the file list's "Name", "Size" ...)
// and the edit fields' context menus (Undo, Cut, Copy, Paste ...). The program's words on its dialogs
// come from its own rows (lcDialog); the rest is Qt's, so Qt's translation catalogue of the active
// language is installed in the application, and Qt's English stays where Qt has no catalogue for it.
//
//   CreateLangDataModule(...);
//   LinkToolkitLanguage(*LangDataModule()); // now and on each language switch
#include <QLocale>
#include <string>

class TLangDataModule;

// The Qt locale of a language name of the translation data: the language's English or native name
// ("German", "Deutsch"; letter case ignored) or a locale code ("de", "de_DE"); the C locale when the
// name names no language.
QLocale LcToolkitLocale(const std::string& languageName);
// Installs Qt's catalogue ("qtbase", else the "qt" collection) of the language in place of the one
// installed before; false when Qt has none for it (Qt's English texts then).
bool SetToolkitLanguage(const std::string& languageName);
// Sets Qt's texts to the language module's active language, and again on each switch of the language.
void LinkToolkitLanguage(TLangDataModule& module);
