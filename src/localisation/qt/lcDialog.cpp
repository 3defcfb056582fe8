/*
 * Wraps Qt's widget-based QFileDialog for open and save, with its labels translated through a
 * TlcCustomLang. When a global hook is set, Execute hands the whole dialog to it; otherwise it
 * builds the dialog from Title, InitialDir, FileName, a "text|patterns" Filter, FilterIndex and
 * DefaultExt. A one-shot show filter then calls DoShow, which sets each label from DlgsCaptions
 * and fixes the access keys, and after it OnShow. FileName and FilterIndex are written back only
 * when the user accepts.
 */
#include "lcDialog.h"

#include "lcQtOwner.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QRegularExpression>

namespace {

// Opens the words at the dialog's show.
class TShowFilter : public QObject {
public:
    explicit TShowFilter(std::function<void()> onShow) : m_onShow(std::move(onShow)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show && m_onShow) {
            // Moved out and cleared before the call, so it runs only at the first Show, and a Show
            // raised inside the callback does not run it again.
            auto f = std::move(m_onShow);
            m_onShow = nullptr;
            f();
        }
        // Never consumes the event, so the dialog shows normally.
        return false;
    }

private:
    std::function<void()> m_onShow;
};

TlcFileDialogHook& FileDialogHook()
{
    // One hook for the whole process, shared by every TlcFileDialog; SetFileDialogHook replaces
    // it.
    static TlcFileDialogHook hook;
    return hook;
}

// The words carry access keys ("Speichern &unter:"), but a label shows one only with a buddy, and Qt's
// dialog gives one to its file-name label alone: the folder and file-type labels get their combo boxes.
// A label still without a buddy shows its word without the marks ("&&" stays one "&").
void ShowAccessKeys(QFileDialog& dlg)
{
    const std::pair<const char*, const char*> buddies[] = {{"lookInLabel", "lookInCombo"},
                                                           {"fileTypeLabel", "fileTypeCombo"}};
    for (const auto& [label, field] : buddies) {
        auto* l = dlg.findChild<QLabel*>(label);
        auto* f = dlg.findChild<QComboBox*>(field);
        // Existing buddies are kept; only a missing one is set.
        if (l && f && !l->buddy()) l->setBuddy(f);
    }
    for (QLabel* l : dlg.findChildren<QLabel*>()) {
        if (l->buddy() || !l->text().contains('&')) continue;
        l->setText(WithoutAccessKeys(l->text()));
    }
}

} // namespace

void SetFileDialogHook(TlcFileDialogHook hook) { FileDialogHook() = std::move(hook); }

TlcFileDialog::TlcFileDialog(QWidget* parent, bool save) : m_parent(parent), m_save(save) {}

TlcFileDialog::~TlcFileDialog() = default;

void TlcFileDialog::SetlcLang(TlcCustomLang* lang)
{
    m_lang.Reset(lang);
    // The link is set first; a null lang only clears it.
    if (lang) lang->SetNeedAllDlgs(true);
}

QStringList TlcFileDialog::NameFilters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split('|');
    // Reads "text|patterns" pairs, e.g. "Text files|*.txt;*.log" becomes "Text files (*.txt
    // *.log)". A text already ending in "(patterns)", or with no patterns, is kept as is.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString text = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(';', ' ');
        patterns = patterns.simplified();
        if (text.endsWith("(" + patterns + ")") || patterns.isEmpty()) out << text;
        else out << text + " (" + patterns + ")";
    }
    // A trailing text without a pattern part becomes an entry of its own.
    if (parts.size() % 2 == 1 && !parts.last().trimmed().isEmpty()) out << parts.last().trimmed();
    return out;
}

void TlcFileDialog::SetDialogItemText(QFileDialog& dlg, QFileDialog::DialogLabel label, TlcCustomLang* lang,
                                      const std::string& rowText)
{
    // An empty word leaves Qt's own label text.
    if (rowText.empty()) return;
    dlg.setLabelText(label, QString::fromStdString(lang ? lang->RowToUtf8(rowText) : rowText));
}

void TlcFileDialog::DoShow(QFileDialog& dlg)
{
    TlcCustomLang* lang = m_lang.Get();
    if (!lang) return;
    auto word = [&](const char* key) {
        std::string text;
        // The keys are the English words; a word missing from DlgsCaptions leaves text empty, so
        // that label is not changed.
        lang->FindText(lang->DlgsCaptions, key, text, true);
        return text;
    };
    SetDialogItemText(dlg, QFileDialog::FileType, lang, word(m_save ? "Save as type:" : "Files of type:"));
    SetDialogItemText(dlg, QFileDialog::FileName, lang, word("File name:"));
    SetDialogItemText(dlg, QFileDialog::LookIn, lang, word(m_save ? "Save in:" : "Look in:"));
    SetDialogItemText(dlg, QFileDialog::Accept, lang, word(m_save ? "Save" : "Open"));
    SetDialogItemText(dlg, QFileDialog::Reject, lang, word("Cancel"));
    ShowAccessKeys(dlg);
}

bool TlcFileDialog::Execute()
{
    // A set hook replaces the dialog completely: an empty answer means cancel, and any other
    // answer becomes FileName.
    if (const TlcFileDialogHook hook = FileDialogHook()) {
        const QString answer = hook(*this);
        if (answer.isEmpty()) return false;
        FileName = answer;
        return true;
    }
    QFileDialog dlg(m_parent.data());
    // Widget-based, so setLabelText and the named child widgets that ShowAccessKeys looks up
    // exist.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(m_save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(m_save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !OverwritePrompt);
    if (!Title.isEmpty()) dlg.setWindowTitle(Title);
    QString dir = InitialDir;
    // Without InitialDir, the folder of FileName is used, and only its file part is preselected
    // below.
    if (dir.isEmpty() && !FileName.isEmpty()) dir = QFileInfo(FileName).absolutePath();
    if (!dir.isEmpty()) dlg.setDirectory(dir);
    if (!FileName.isEmpty()) dlg.selectFile(QFileInfo(FileName).fileName());
    const QStringList filters = NameFilters(Filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // FilterIndex is 1-based; a value out of range keeps Qt's first filter.
        if (FilterIndex >= 1 && FilterIndex <= filters.size()) dlg.selectNameFilter(filters[FilterIndex - 1]);
    }
    // Qt wants the suffix without its dot, so ".txt" becomes "txt".
    if (!DefaultExt.isEmpty()) dlg.setDefaultSuffix(DefaultExt.startsWith('.') ? DefaultExt.mid(1) : DefaultExt);
    TShowFilter onShow([&] {
        DoShow(dlg);
        if (OnShow) OnShow(dlg);
    });
    dlg.installEventFilter(&onShow);
    // Points at the stack dialog only while exec runs.
    m_dialog = &dlg;
    const bool ok = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
    m_dialog = nullptr;
    dlg.removeEventFilter(&onShow);
    if (ok) {
        FileName = dlg.selectedFiles().first();
        // A selected filter not in the list gives indexOf -1, so FilterIndex 0, which is raised to
        // 1.
        FilterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
        if (FilterIndex < 1) FilterIndex = 1;
    }
    return ok;
}
