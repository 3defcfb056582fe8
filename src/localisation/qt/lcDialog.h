#pragma once
// File dialogs that show their fixed words ("Look in:", "File name:", "Open", "Cancel" ...) in the
// active language of a linked language component, taken from its dialog-caption rows each time the
// dialog opens. Qt's own file dialog is used (never the desktop's: a portal dialog cannot be
// relabelled). A word that is empty in the active language and in the first column keeps Qt's label.
// "Read-only", "Help" and "Drives:" have no counterpart in Qt's dialog and are not shown. The words'
// access keys ("Speichern &unter:") move to their fields.
//
//   TlcOpenDialog dlg(this);
//   dlg.SetlcLang(&m_lang->Lang());
//   dlg.Filter = "Konfiguration (*.bvt)|*.bvt|Alle Dateien (*.*)|*.*";
//   if (dlg.Execute()) Open(dlg.FileName);
#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "lcComp.h"

class TlcFileDialog {
public:
    explicit TlcFileDialog(QWidget* parent, bool save);
    virtual ~TlcFileDialog();

    // Not owned; a destroyed component reads as none (the dialog then opens untranslated). Setting a
    // component sets its NeedAllDlgs, so its rows hold the file-dialog words.
    TlcCustomLang* lcLang() const { return m_lang.Get(); }
    void SetlcLang(TlcCustomLang* lang);

    QString FileName;
    QString InitialDir;
    QString Title;
    // "text|pattern[;pattern]|text|pattern..." ; see NameFilters.
    QString Filter;
    int FilterIndex = 1; // 1-based
    QString DefaultExt;
    // Save dialog: ask before replacing an existing file.
    bool OverwritePrompt = true;
    // Called on the dialog when it opens, after the words are set.
    std::function<void(QFileDialog&)> OnShow;

    // Runs the dialog (or the answer hook, see SetFileDialogHook); true with FileName set when the
    // operator chose a file.
    bool Execute();
    // A save dialog (else an open dialog).
    bool IsSaveDialog() const { return m_save; }
    // The dialog while it runs (nullptr otherwise).
    QFileDialog* Dialog() const { return m_dialog; }

    // The Filter text as Qt name filters: "Text (*.a *.b)"; a text that already ends with its
    // patterns in brackets is taken as it is.
    static QStringList NameFilters(const QString& filter);

protected:
    // Sets the words of the linked component's active language on the dialog.
    virtual void DoShow(QFileDialog& dlg);
    // Writes one label; an empty text keeps Qt's.
    static void SetDialogItemText(QFileDialog& dlg, QFileDialog::DialogLabel label, TlcCustomLang* lang,
                                  const std::string& rowText);

private:
    QPointer<QWidget> m_parent;
    bool m_save;
    TLcWeak<TlcCustomLang> m_lang;
    QPointer<QFileDialog> m_dialog;
};

// Answers every file dialog in place of the operator, as SetMessageDialogHook answers the message
// dialogs (tests): Execute then shows nothing and calls the hook with the prepared dialog (its Title,
// InitialDir, proposed FileName, Filter ...); the hook returns the chosen file as the dialog would
// return it, or an empty text for Cancel. nullptr restores Qt's dialog.
using TlcFileDialogHook = std::function<QString(const TlcFileDialog&)>;
void SetFileDialogHook(TlcFileDialogHook hook);

class TlcOpenDialog : public TlcFileDialog {
public:
    explicit TlcOpenDialog(QWidget* parent = nullptr) : TlcFileDialog(parent, false) {}
};

class TlcSaveDialog : public TlcFileDialog {
public:
    explicit TlcSaveDialog(QWidget* parent = nullptr) : TlcFileDialog(parent, true) {}
};
