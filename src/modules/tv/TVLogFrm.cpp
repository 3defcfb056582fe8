/*
 * Shows the player's output in a read-only, unwrapped, fixed-font text view and sends each line
 * typed into the edit to the player as a command. An event filter on the edit handles Return, Up
 * and Down, and keeps a list of sent commands and a position in it. The view follows new lines to
 * the end while the window is visible, and jumps to the end when the window is shown.
 */
#include "TVLogFrm.h"

#include "MPLayer.h"
#include "lcQtLang.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

TTVLogForm::TTVLogForm(TMPlayer* player, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_player(player)
{
    setObjectName("TVLogForm");
    setWindowTitle("Debug Ausgabe");
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName("LogMemo");
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_memo->setMaximumBlockCount(MaxLines);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName("edtCommand");
    m_edit->installEventFilter(this);
    m_close = new QPushButton("Schließen", this);
    m_close->setObjectName("btnClose");
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_edit, 1);
    bottom->addWidget(m_close);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_memo, 1);
    lay->addLayout(bottom);
    resize(560, 360);

    m_lang = std::make_unique<TQtLang>(this, "TTVLogForm");
    m_lang->Link();
}

TTVLogForm::~TTVLogForm() = default;

void TTVLogForm::AddLine(const QString& text)
{
    m_memo->appendPlainText(text);
    // A hidden window is not scrolled here; showEvent scrolls to the end when it appears.
    if (isVisible()) ScrollToEnd();
}

void TTVLogForm::Clear()
{
    m_memo->clear();
}

void TTVLogForm::ScrollToEnd()
{
    m_memo->verticalScrollBar()->setValue(m_memo->verticalScrollBar()->maximum());
}

void TTVLogForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    ScrollToEnd();
}

void TTVLogForm::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    if (OnClose) OnClose(this);
}

bool TTVLogForm::eventFilter(QObject* o, QEvent* e)
{
    // Only key presses in the command edit are handled here; everything else goes to the default
    // filter.
    if (o != m_edit || e->type() != QEvent::KeyPress) return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        const QString cmd = m_edit->text();
        AddLine("> " + cmd);
        if (m_player) m_player->SendCommand(cmd);
        m_history << cmd;
        // The position is put one past the last command, so with history a, b it is 2: Up gives b
        // (1), Up again a (0), Down b (1), Down an empty edit (2).
        m_historyPos = static_cast<int>(m_history.size());
        m_edit->clear();
        // Returning true keeps the key from reaching the edit.
        return true;
    }
    if (k->key() == Qt::Key_Up) {
        if (m_historyPos > 0) m_edit->setText(m_history[--m_historyPos]);
        return true;
    }
    if (k->key() == Qt::Key_Down) {
        if (m_historyPos < m_history.size()) {
            ++m_historyPos;
            m_edit->setText(m_historyPos < m_history.size() ? m_history[m_historyPos] : QString());
        }
        return true;
    }
    return QWidget::eventFilter(o, e);
}
