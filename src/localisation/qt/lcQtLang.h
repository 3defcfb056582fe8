#pragma once
// A window's language component over Qt: builds the owner adapter, reads the window's German form data
// (base class first, then the derived levels), runs the after-streaming steps and links to the
// language data module's dispatcher.
//
//   // in the window's constructor, after its widgets exist and have their objectNames:
//   m_lang = std::make_unique<TQtLang>(this, "TSettingsForm",
//                                      std::vector<TQtFormDataLevel>{{":/lang/TSettingsForm.lcd"}});
//   m_lang->Lang().OnChangeLanguage = [this](TlcCustomLang*) { UpdateStrings(); };
//   m_lang->Link();            // shows the active language at once
//   UpdateStrings();           //  ... reads texts with m_lang->Text("strsSomething")
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lcComp.h"
#include "lcQtOwner.h"

struct TQtFormDataLevel {
    QString Resource;          // a Qt resource path (":/lang/TMainForm.lcd") or a file path
    bool InheritedOwner = false;
};

class TQtLang {
public:
    TQtLang(QWidget* window, const std::string& className, const std::vector<TQtFormDataLevel>& levels = {},
            bool needAllDlgs = false, bool isForm = true);
    ~TQtLang();

    TlcLang& Lang() { return *m_lang; }
    TQtLangOwner& Owner() { return m_owner; }
    // Links to the dispatcher (default: the language data module's, when it exists).
    void Link(TlcLangDispatcher* dispatcher = nullptr);
    // A Strings text in the active language.
    QString Text(const std::string& key);
    // The Strings text of `key` in the active language, else `fallback`.
    QString TextOr(const std::string& key, const QString& fallback);
    // Reads `key` into `text`: the active language's text, else the text `text` held when it was first
    // read (its built-in one), so a language without the key gets the built-in text back.
    void ReadText(const std::string& key, QString& text);
    // The texts read through TextOr and ReadText with their built-in (German) texts, by key: the window's
    // message texts that its rows do not carry (the gathering of the program's texts takes them).
    const std::map<std::string, QString>& BuiltInTexts() const { return m_builtIn; }
    // The language component of a window, nullptr when it has none.
    static TQtLang* Of(const QWidget* window);
    TModalResult ShowMessageDialog(const QString& msg, TMsgDlgType kind, TMsgDlgButtons buttons,
                          TMsgDlgBtn defaultButton = mbOK, TMsgDlgBtn cancelButton = mbCancel);
    TModalResult ShowTextMessage(const QString& msg);

    // The resource of a window's own block: ":/lang/<class name>.lcd" (used when no levels are given).
    static QString DefaultResource(const std::string& className);
    // Reads a form-data block from a resource or file ("" when absent).
    static std::string ReadBlock(const QString& resource);

private:
    TQtLangOwner m_owner;
    std::unique_ptr<TlcLang> m_lang;
    std::map<std::string, QString> m_builtIn;
};
