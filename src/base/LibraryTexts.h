#pragma once
// Translatable texts of library-level units (units without a window of their own). Each unit holds its
// texts in variables with German initial values and registers them here under the key
// "str" + unit name + "_" + variable name (for example "strLayer_UDPIPBase_sPacketTooBig"). The
// language data module overwrites every registered variable with the active language's text on each
// language change; until then the initial values stand.
//
//   std::string sPacketTooBig = "ACHTUNG: Paket evt. zu groß (%d Bytes)";
//   static TLibraryTextReg regPacketTooBig("strLayer_UDPIPBase_sPacketTooBig", &sPacketTooBig);
//
// Texts are UTF-8. Updates happen on the GUI thread; readers on other threads see whole strings only
// when they read between language changes (as the original variables behave).
#include <functional>
#include <string>

// Registers a text variable. germanDefault (when given) is the German text the variable should carry
// when no translation has it; otherwise the variable's value at registration is taken. Registering the
// same variable again replaces the earlier entry; several variables may share one key.
void RegisterLibraryText(const char* key, std::string* var, const char* germanDefault = nullptr);
// Removes every registration of a variable (for variables that die before the program ends).
void UnregisterLibraryText(std::string* var);

struct TLibraryTextEntry {
    std::string Key;
    std::string GermanDefault;
    std::string* Var = nullptr;
};

// Calls fn for every registered text in registration order.
void ForEachLibraryText(const std::function<void(const TLibraryTextEntry& entry)>& fn);
// The German default of a key ("" when unknown).
std::string LibraryTextDefault(const std::string& key);

// Registration helper for namespace-scope variables.
struct TLibraryTextReg {
    TLibraryTextReg(const char* key, std::string* var, const char* germanDefault = nullptr)
    {
        RegisterLibraryText(key, var, germanDefault);
    }
};
