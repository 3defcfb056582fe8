#pragma once
// Gathering over Qt windows: which Qt properties are texts for the operator, the gathering of a
// window's texts into a fresh German component, and the writer of a window's text block
// (resources/lang/<class name>.lcd) for when a window changes.
#include <QWidget>
#include <string>

#include "lcGather.h"

class TlcLangDispatcher;

// Qt's string properties that are no texts for the operator (style sheets, accessibility and window
// file texts ...) or that repeat the mapped "Caption" ("text", "title", "windowTitle") and "Hint"
// ("toolTip") are left out; so are menu separators.
bool QtTextProperty(ILcObject* obj, const TLcPropInfo& prop);
// Gathers a window's texts into a fresh one-language component and returns that component's block;
// the stDlgsCaptions and stStrings rows are taken from existingBlock (gathering does not make them;
// without dialog rows there the block gets the 15 message-dialog rows of a new component).
// False with the reason when the gathering fails.
bool GatherWindowBlock(QWidget* window, const std::string& className, const std::string& existingBlock,
                       std::string& block, std::string* error = nullptr);
// The same written to a file (the file's previous block gives the dialog and message rows).
bool WriteWindowBlock(QWidget* window, const std::string& className, const std::string& path,
                      std::string* error = nullptr);

// Gathers a window's texts as GatherWindowBlock does, its message rows taken from the window's own
// language component (its Strings rows in their first language and the built-in texts it has read),
// without the components it never translates and the values of its edits, and adds them to the text
// of a translation file: rows "<class name>.<key>", one section per list kind, one language (German).
bool GatherWindowIntoTextFile(QWidget* window, const std::string& className, std::string& fileText,
                              std::string* error = nullptr);
// The same for every window whose language component is linked to the dispatcher, each window class
// once; a class whose rows the text holds already keeps them (gathered earlier, in another state).
bool GatherLinkedWindows(TlcLangDispatcher& dispatcher, std::string& fileText, std::string* error = nullptr);
