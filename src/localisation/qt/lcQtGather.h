#pragma once
// Gathering over Qt windows: which Qt properties are texts for the operator, the gathering of a
// window's texts into a fresh German component, and the writer of a window's text block
// (resources/lang/<class name>.lcd) for when a window changes.
#include <QWidget>
#include <string>

#include "lcGather.h"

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
