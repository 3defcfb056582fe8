#include "lcQtGather.h"

#include <QAction>
#include <QLineEdit>

#include "MemIni.h"
#include "Stream.h"
#include "lcComp.h"
#include "lcFormData.h"
#include "lcQtLang.h"
#include "lcQtOwner.h"
#include "lcStrUtils.h"
#include "lcTextFile.h"

#include <set>

namespace {

// A window as the writer of a translation file sees it: its rows are keyed by the class name alone
// (the writer drops rows that start with the owner's component name, which for our windows is often
// the class name too).
class TClassKeyedOwner : public TQtLangOwner {
public:
    using TQtLangOwner::TQtLangOwner;
    std::string Name() const override { return {}; }
};

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

} // namespace

bool QtTextProperty(ILcObject* obj, const TLcPropInfo& prop)
{
    const std::string& n = prop.Name;
    if (IsOneOf(n, {"styleSheet", "windowIconText", "windowFilePath", "accessibleName", "accessibleDescription",
                    "accessibleIdentifier", "whatsThis", "statusTip", "windowRole", "inputMask", "iconText",
                    "html", "plainText", "markdown", "documentTitle", "currentText", "toolTip"}))
        return false;
    // Repeats of the caption the adapter maps (the window's title is its caption too).
    std::string dummy;
    if (IsOneOf(n, {"text", "title", "windowTitle"}) && obj->GetPropText("Caption", dummy)) return false;
    auto* c = dynamic_cast<TQtComponent*>(obj);
    QObject* o = c ? c->Object() : nullptr;
    if (!o) return true;
    if (auto* a = qobject_cast<QAction*>(o); a && a->isSeparator()) return false;
    // A child widget's window title is never shown.
    if (n == "windowTitle" && !(o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())) return false;
    return true;
}

bool GatherWindowBlock(QWidget* window, const std::string& className, const std::string& existingBlock,
                       std::string& block, std::string* error)
{
    TQtLangOwner owner(window, className);
    TlcLang lang(&owner);
    lang.Streaming = true;
    lang.SetLangNames({"German"});
    lang.SetLanguage("German");
    lang.Streaming = false;
    TlcLang previous(nullptr);
    ReadTranslationData(previous, existingBlock);
    // A block without dialog rows gets the component's own (a window's boxes need them).
    if (!previous.DlgsCaptions.empty()) lang.DlgsCaptions = previous.DlgsCaptions;
    lang.Strings = previous.Strings;
    if (!GatherProperties(lang, error, QtTextProperty)) return false;
    block = WriteTranslationData(lang);
    return true;
}

bool WriteWindowBlock(QWidget* window, const std::string& className, const std::string& path, std::string* error)
{
    std::string block;
    if (!GatherWindowBlock(window, className, ReadFormDataFile(path), block, error)) return false;
    if (WriteFileAtomic(path, block)) return true;
    if (error) *error = "cannot write " + path;
    return false;
}

bool GatherWindowIntoTextFile(QWidget* window, const std::string& className, std::string& fileText,
                              std::string* error)
{
    // The message rows of the window's own component, first language, and its built-in texts (the
    // dialog words are the message dialogs' and stay out).
    TlcLang messages(nullptr);
    if (TQtLang* live = TQtLang::Of(window)) {
        TlcCustomLang& l = live->Lang();
        const char d = l.LangDelim();
        std::set<std::string> keys;
        for (const std::string& row : l.Strings) {
            const std::string key = TextBefore(row, d);
            if (!keys.insert(AnsiUpperCase(key)).second) continue;
            messages.Strings.push_back(key + '\x01' + DelimitedField(row, d, 1) + '\x01');
        }
        for (const auto& [key, text] : live->BuiltInTexts())
            if (keys.insert(AnsiUpperCase(key)).second)
                messages.Strings.push_back(key + '\x01' + l.Utf8ToRow(text.toStdString()) + '\x01');
    }
    std::string block;
    if (!GatherWindowBlock(window, className, WriteTranslationData(messages), block, error)) return false;
    TClassKeyedOwner owner(window, className);
    TlcLang lang(&owner);
    lang.Streaming = true;
    lang.SetLangNames({"German"});
    lang.SetLanguage("German");
    ReadTranslationData(lang, block);
    lang.Streaming = false;
    // The components the window never translates (labels that show data) have no rows, nor have the
    // values of its edits: what an edit holds is the operator's or the device's, not a text.
    if (TQtLang* live = TQtLang::Of(window))
        for (const std::string& name : live->Lang().DoNotTranslate)
            for (int t = 0; t < kStringsTypeCount; ++t)
                if (TStringVec* list = lang.GetListOfType(t)) DeleteComponentRows(lang, *list, name, t, std::string());
    std::erase_if(lang.OtherStrings, [&](const std::string& row) {
        const std::string key = TextBefore(row, lang.LangDelim());
        const size_t dot = key.find('.');
        if (dot == std::string::npos || !AnsiSameText(key.substr(dot + 1), "text")) return false;
        auto* c = dynamic_cast<TQtComponent*>(owner.FindComponent(key.substr(0, dot)));
        return c && qobject_cast<QLineEdit*>(c->Object());
    });
    lcTextFile::SaveAllToIniText(lang, fileText, lcTextFile::kDefaultDelimiter);
    return true;
}

bool GatherLinkedWindows(TlcLangDispatcher& dispatcher, std::string& fileText, std::string* error)
{
    std::set<std::string> done;
    for (const std::string& line : SplitLines(fileText))
        if (const size_t dot = line.find('.'); dot != std::string::npos && line.find('=') > dot)
            done.insert(line.substr(0, dot));
    for (int i = 0; i < dispatcher.Count(); ++i) {
        auto* owner = dynamic_cast<TQtLangOwner*>(dispatcher.Items(i)->Owner());
        if (!owner || !owner->Window() || !done.insert(owner->ClassName()).second) continue;
        if (!GatherWindowIntoTextFile(owner->Window(), owner->ClassName(), fileText, error)) return false;
    }
    return true;
}
