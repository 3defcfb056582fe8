/*
 * Ties a Qt window to a one-language TlcLang that is found again through a process-wide registry
 * keyed by the window. The constructor marks and registers the window, reads each level's
 * form-data block in the given order, loads them, and runs Loaded; the destructor unregisters it.
 * Text, TextOr and ReadText read Strings rows in the active language. TextOr and ReadText also
 * record each key's built-in text, which BuiltInTexts hands to the gathering.
 */
#include "lcQtLang.h"

#include <map>
#include <QFile>

#include "NAVO_Language.h"
#include "lcFormData.h"

namespace {
// The language component of each window that has one.
std::map<const QWidget*, TQtLang*>& Registry()
{
    // A function-local static exists on first use. A second TQtLang for the same window replaces
    // the first one's entry.
    static std::map<const QWidget*, TQtLang*> r;
    return r;
}
} // namespace

std::string TQtLang::ReadBlock(const QString& resource)
{
    QFile f(resource);
    // A missing or unreadable resource yields an empty block for that level.
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = f.readAll();
    // The size is passed explicitly, so bytes after an embedded zero are kept.
    return std::string(data.constData(), static_cast<size_t>(data.size()));
}

TQtLang::TQtLang(QWidget* window, const std::string& className, const std::vector<TQtFormDataLevel>& levels,
                 bool needAllDlgs, bool isForm)
    : m_owner(window, className, isForm)
{
    if (window) {
        window->setProperty(TQtLangOwner::kOwnerMark, true);
        Registry()[window] = this;
    }
    m_lang = std::make_unique<TlcLang>(&m_owner);
    m_lang->Streaming = true;
    m_lang->SetLangNames({"German"});
    m_lang->SetLanguage("German");
    m_lang->SetNeedAllDlgs(needAllDlgs);
    std::vector<TFormDataLevel> blocks;
    for (const auto& l : levels) blocks.push_back({ReadBlock(l.Resource), l.InheritedOwner});
    // Without levels the window's own block is looked up under its class name.
    if (levels.empty()) blocks.push_back({ReadBlock(DefaultResource(className)), false});
    LoadFormTranslationData(*m_lang, blocks);
    m_lang->Loaded();
}

QString TQtLang::DefaultResource(const std::string& className)
{
    return QStringLiteral(":/lang/") + QString::fromStdString(className) + QStringLiteral(".lcd");
}

TQtLang::~TQtLang()
{
    // The component is destroyed while Of still finds this window.
    m_lang.reset();
    // Erasing by value removes every entry that points to this object.
    for (auto it = Registry().begin(); it != Registry().end();) {
        if (it->second == this) it = Registry().erase(it);
        else ++it;
    }
}

TQtLang* TQtLang::Of(const QWidget* window)
{
    const auto it = Registry().find(window);
    return it == Registry().end() ? nullptr : it->second;
}

void TQtLang::Link(TlcLangDispatcher* dispatcher)
{
    // A null argument falls back to the data module's dispatcher; without a module, nothing is
    // linked.
    if (!dispatcher && LangDataModule()) dispatcher = &LangDataModule()->LangDispatcher;
    if (dispatcher) m_lang->SetLangDispatcher(dispatcher);
}

QString TQtLang::Text(const std::string& key) { return QString::fromStdString(m_lang->TranslatedString(key)); }

QString TQtLang::TextOr(const std::string& key, const QString& fallback)
{
    // try_emplace keeps the first fallback recorded for a key, and later fallbacks for that key
    // are not stored.
    m_builtIn.try_emplace(key, fallback);
    const QString t = Text(key);
    return t.isEmpty() ? fallback : t;
}

void TQtLang::ReadText(const std::string& key, QString& text)
{
    static std::map<const QString*, QString> builtIn; // by the text's address: keys repeat across windows
    // The first call for a given QString stores its value. For example, if text "Speichern"
    // becomes "Save" in English, a later language without the key restores "Speichern", not
    // "Save".
    const QString& original = builtIn.try_emplace(&text, text).first->second;
    m_builtIn.try_emplace(key, original);
    text = TextOr(key, original);
}

TModalResult TQtLang::ShowMessageDialog(const QString& msg, TMsgDlgType kind, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
                               TMsgDlgBtn cancelButton)
{
    // 0 is passed as the fourth argument of ShowMessageDialog.
    return m_lang->ShowMessageDialog(msg.toStdString(), kind, buttons, 0, defaultButton, cancelButton);
}

TModalResult TQtLang::ShowTextMessage(const QString& msg) { return m_lang->ShowTextMessage(msg.toStdString()); }
