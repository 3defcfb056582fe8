#pragma once
// Gathering: a language component collects the current texts of its owner window and the window's
// components into its row lists, in the active language's column (the step that produces a window's
// German text block), and the row maintenance that goes with it: renaming a component's rows, deleting
// them, finding held rows, reading property texts, dropping rows whose property is gone.
//
// Resource strings (code patching of the loaders) and the registry form storage are used by no window
// of the program and are not provided.
#include <functional>
#include <string>

#include "lcComp.h"

// Which properties of an object are texts for the operator. The platform adapter leaves out its
// toolkit's properties that are no texts (style sheets, accessibility names ...) or that repeat the
// mapped Caption and Hint. Empty: every string property counts.
using TLcTextPropFilter = std::function<bool(ILcObject* obj, const TLcPropInfo& prop)>;

// Collects the texts. Works on copies of the lists: when anything fails on the way, every list and the
// holding list keep their rows, error gets the reason and the result is false. A suspended component
// or one without owner gathers nothing (true).
bool GatherProperties(TlcCustomLang& lang, std::string* error = nullptr, const TLcTextPropFilter& isText = {});
// Design-time rename of a component (or of the owner, whose rows are keyed by "T" + name).
void RenameComponentRows(TlcCustomLang& lang, const std::string& oldName, const std::string& newName);
// Deletes the rows of a component (propertyName empty) or of one of its properties from a list.
void DeleteComponentRows(TlcCustomLang& lang, TStringVec& list, const std::string& componentName, int type,
                         const std::string& propertyName);
// The held row (holding list) with that key, "" when none.
std::string FindHeldRow(const TlcCustomLang& lang, const std::string& key);
// A property's text as row bytes ("" when it cannot be read).
std::string PropertyText(TlcCustomLang& lang, ILcObject* obj, const std::string& propertyName);
// The name and the charset of an object's "Font" ("" and 0 without one).
std::string FontNameOf(ILcObject* obj);
int FontCharsetOf(ILcObject* obj);
// Drops the rows whose component lacks the property the row stands for, or whose property no longer
// has the kind the list needs.
void ValidateRows(TlcCustomLang& lang);
