#include "lcQtGather.h"

#include <QAction>

#include "Stream.h"
#include "lcFormData.h"
#include "lcQtOwner.h"

namespace {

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
