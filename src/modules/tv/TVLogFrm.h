#pragma once
// The player log of a TV preview: the command line and the output lines of the player, and an edit
// for slave commands with a history.

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TMPlayer;
class TQtLang;

class TTVLogForm : public QWidget {
public:
    // Lines kept; the oldest go first.
    static constexpr int MaxLines = 5000;

    TTVLogForm(TMPlayer* player, QWidget* parent = nullptr);
    ~TTVLogForm() override;
    void AddLine(const QString& text);
    void Clear();
    QPlainTextEdit* Memo() const { return m_memo; }
    QLineEdit* CommandEdit() const { return m_edit; }
    const QStringList& History() const { return m_history; }
    std::function<void(QWidget*)> OnClose;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ScrollToEnd();
    TMPlayer* m_player;
    QPlainTextEdit* m_memo;
    QLineEdit* m_edit;
    QPushButton* m_close;
    QStringList m_history;
    int m_historyPos = 0;
    std::unique_ptr<TQtLang> m_lang;
};
