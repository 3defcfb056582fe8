/*
 * Shared plumbing for the edit controls: replaceable beep and warning hooks, a routine that
 * presses a window's default or cancel button, and TEditBase. The hooks sit in function-local
 * statics and fall back to QApplication::beep and QMessageBox::warning while empty. In a filtered
 * TEditBase, keys are handled in this order: KeyDown, then Enter/Escape, then the clipboard
 * shortcuts, then navigation keys. Whatever is left goes one character at a time to FilterChar,
 * and pastes and input-method text take the same path. Unfiltered edits hand their keys to
 * QLineEdit, except for a few shortcuts that are dropped.
 */
#include "EditHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace {
// Function-local statics exist on first use, whatever the static initialisation order. Each stays
// empty until its Set...Hook call stores a function.
std::function<void()>& BeepHook()
{
    static std::function<void()> hook;
    return hook;
}
std::function<void(const QString&, const QString&)>& WarningHook()
{
    static std::function<void(const QString&, const QString&)> hook;
    return hook;
}

// True only for Left, Right, Home and End when no modifier other than Shift, Control or keypad is
// held. So Shift+End and Ctrl+Left count, but Alt+Left does not. The result lets these keys reach
// QLineEdit in filtered edits and also keeps them away from window shortcuts.
bool IsNavigationKey(const QKeyEvent* e)
{
    const auto mods = e->modifiers() & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier);
    if (mods != Qt::NoModifier) return false;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
    }
}
} // namespace

void ControlBeep()
{
    if (BeepHook()) BeepHook()();
    else QApplication::beep();
}

void SetControlBeepHook(std::function<void()> hook) { BeepHook() = std::move(hook); }

void ShowControlWarning(QWidget* parent, const QString& text, const QString& caption)
{
    if (WarningHook()) WarningHook()(text, caption);
    else QMessageBox::warning(parent, caption, text);
}

void SetControlWarningHook(std::function<void(const QString&, const QString&)> hook) { WarningHook() = std::move(hook); }

// from may be null, and then the result is just a beep. The loop starts at the window and follows
// nextInFocusChain until it wraps back to it. The guard stops it after 100000 steps if the chain
// never returns. Buttons whose window() is a nested window are skipped, and the first match in
// focus-chain order wins.
bool PressDialogButton(QWidget* from, bool enter)
{
    QWidget* win = from ? from->window() : nullptr;
    if (win) {
        QWidget* w = win;
        int guard = 0;
        do {
            if (auto* b = qobject_cast<QPushButton*>(w); b && b->window() == win && b->isEnabled() && b->isVisibleTo(win)) {
                if (enter ? b->isDefault() : b->property("cancel").toBool()) {
                    b->click();
                    return true;
                }
            }
            w = w->nextInFocusChain();
        } while (w && w != win && ++guard < 100000);
    }
    ControlBeep();
    return false;
}

// from must not be null, because it is dereferenced. The result is false when focus has left the
// application (no focus widget), is still on from, or sits in another window such as a pop-up.
bool FocusMovedInsideWindow(const QWidget* from)
{
    const QWidget* now = QApplication::focusWidget();
    return now && now != from && now->window() == from->window();
}

// ---- TEditBase -----------------------------------------------------------------------------------

TEditBase::TEditBase(QWidget* parent, bool filtered) : QLineEdit(parent), m_filtered(filtered)
{
    // Filtered edits turn the input-method attribute off. Any input-method event that still
    // arrives is routed through FilterChar in inputMethodEvent.
    setAcceptDrops(false);
    if (m_filtered) setAttribute(Qt::WA_InputMethodEnabled, false);
    // textChanged fires for program setText calls as well as for operator edits, so OnChange sees
    // both.
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
}

void TEditBase::Change()
{
    if (OnChange) OnChange();
}

void TEditBase::DoExit()
{
    if (OnExit) OnExit();
}

void TEditBase::FilterChar(QChar c) { InsertAtCaret(QString(c)); }

bool TEditBase::KeyDown(QKeyEvent*) { return false; }
void TEditBase::KeyUp(QKeyEvent*) {}

// selectAll plus insert is used instead of setText because setText clears the modified flag.
// Identical text is left untouched, so it emits no textChanged. The caret is clamped to [0,
// t.size()]; for example, caret 9 on "12,5" becomes 4.
void TEditBase::ReplaceText(const QString& t, int caret)
{
    if (t != text()) {
        // Replaced as the operator's edit: one change notification with the modified flag set.
        selectAll();
        insert(t);
    }
    setCursorPosition(std::clamp(caret, 0, static_cast<int>(t.size())));
}

void TEditBase::InsertAtCaret(const QString& s)
{
    // An empty s with a selection deletes the selection, which is how DeleteSelectionText works.
    // An empty s without a selection would change nothing, so it returns early.
    if (s.isEmpty() && !hasSelectedText()) return;
    insert(s);
}

void TEditBase::PasteText(const QString& text)
{
    if (!CanEditText()) return;
    if (!m_filtered) {
        insert(text);
        return;
    }
    // Filtered paste removes the selection first and then feeds each character of 32 or above
    // through FilterChar. Tabs and line breaks are dropped, and each remaining character can be
    // refused, with a beep, on its own.
    if (hasSelectedText()) DeleteSelectionText();
    for (QChar c : text)
        if (c.unicode() >= 32) FilterChar(c);
}

void TEditBase::CopySelection()
{
    if (hasSelectedText()) QApplication::clipboard()->setText(selectedText());
}

void TEditBase::CutSelection()
{
    // Cut is refused for read-only edits, but Copy is not.
    if (!hasSelectedText() || !CanEditText()) return;
    CopySelection();
    DeleteSelectionText();
}

void TEditBase::DeleteSelectionText()
{
    if (hasSelectedText()) InsertAtCaret(QString());
}

QMenu* TEditBase::CreateEditMenu()
{
    // Qt's own texts (translated with Qt), our own routines behind them.
    auto tr = [](const char* t) { return QCoreApplication::translate("QLineEdit", t); };
    auto* menu = new QMenu(this);
    const bool editable = CanEditText();
    const bool sel = hasSelectedText();
    // Each label is Qt's translated text, a tab, then the native shortcut text, so the shortcut
    // shows in the menu's right-hand column. The object name identifies the action.
    auto add = [&](const char* name, const char* text, QKeySequence::StandardKey key, bool enabled, auto fn) {
        QAction* a = menu->addAction(tr(text) + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText));
        a->setObjectName(QLatin1String(name));
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, fn);
    };
    // Only unfiltered edits get Undo; a filtered menu starts with Cut.
    if (!m_filtered) {
        add("edit-undo", "&Undo", QKeySequence::Undo, editable && isUndoAvailable(), [this] { undo(); });
        menu->addSeparator();
    }
    // Cut and Copy stay disabled unless echo mode is Normal, so masked text cannot be copied out.
    add("edit-cut", "Cu&t", QKeySequence::Cut, editable && sel && echoMode() == Normal, [this] { CutSelection(); });
    add("edit-copy", "&Copy", QKeySequence::Copy, sel && echoMode() == Normal, [this] { CopySelection(); });
    // Paste's enabled state is read from the clipboard when the menu is built.
    add("edit-paste", "&Paste", QKeySequence::Paste, editable && !QApplication::clipboard()->text().isEmpty(),
        [this] { PasteText(QApplication::clipboard()->text()); });
    // Delete has no standard key, so it is added without a shortcut. Its handler checks
    // CanEditText again when it is clicked.
    QAction* del = menu->addAction(tr("Delete"));
    del->setObjectName(QStringLiteral("edit-delete"));
    del->setEnabled(editable && sel);
    connect(del, &QAction::triggered, this, [this] { if (CanEditText()) DeleteSelectionText(); });
    menu->addSeparator();
    add("select-all", "Select All", QKeySequence::SelectAll, !text().isEmpty(), [this] { selectAll(); });
    return menu;
}

void TEditBase::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = CreateEditMenu();
    // popup does not block, so WA_DeleteOnClose frees the menu once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

// Caret and selection are saved before the button press (selectionStart is -1 when nothing is
// selected). If focus is still here afterwards, for example because no button was found, they are
// put back as they were.
void TEditBase::DialogKey(bool enter)
{
    const int caret = cursorPosition();
    const int selStart = selectionStart(), selLen = static_cast<int>(selectedText().size());
    PressDialogButton(this, enter);
    if (hasFocus()) {
        if (selStart >= 0 && selLen > 0) setSelection(selStart, selLen);
        else setCursorPosition(caret);
    }
}

// m_mouseFocus is cleared so that a key pressed after a mouse focus does not trigger the
// select-all on release. The event is accepted first, then KeyDown gets its chance to consume it.
// Enter without Ctrl or Alt, and bare Escape, go to DialogKey.
void TEditBase::keyPressEvent(QKeyEvent* e)
{
    m_mouseFocus = false;
    e->accept();
    if (KeyDown(e)) return;
    const int key = e->key();
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        DialogKey(true);
        return;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        DialogKey(false);
        return;
    }
    if (e->matches(QKeySequence::Copy)) return CopySelection();
    if (e->matches(QKeySequence::Paste)) return PasteText(QApplication::clipboard()->text());
    if (e->matches(QKeySequence::Cut)) return CutSelection();
    if (e->matches(QKeySequence::SelectAll)) return selectAll();
    if (!m_filtered) {
        // Plain edits: the line edit's own keys, without the shortcuts a Windows edit lacks.
        if (e->matches(QKeySequence::DeleteEndOfLine) || e->matches(QKeySequence::DeleteCompleteLine) ||
            e->matches(QKeySequence::Redo))
            return;
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (IsNavigationKey(e)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // Vertical keys are ignored so they travel on to the parent widget.
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        e->ignore();
        return;
    }
    // Backspace (text code 8) and Delete (127) fall out of the loop below. In a filtered edit they
    // therefore do nothing unless a KeyDown override handles them.
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return; // swallowed
    if (isReadOnly()) return;
    const QString t = e->text();
    for (QChar c : t)
        if (c.unicode() >= 32 && c.unicode() != 127) FilterChar(c);
}

void TEditBase::keyReleaseEvent(QKeyEvent* e)
{
    QLineEdit::keyReleaseEvent(e);
    KeyUp(e);
}

void TEditBase::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // The flag is set only when a left click brought the focus. mouseReleaseEvent then selects
    // everything after QLineEdit's own release handling has placed the caret.
    m_mouseFocus = e->reason() == Qt::MouseFocusReason && (QApplication::mouseButtons() & Qt::LeftButton);
    // QLineEdit selects all on Tab focus, so that selection is undone here when AutoSelect is off.
    if (!AutoSelect && (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason)) deselect();
}

void TEditBase::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    m_mouseFocus = false;
    // The exit checks run only when focus stays in this window. Switching application or opening a
    // pop-up does not run them.
    if (FocusMovedInsideWindow(this)) DoExit();
}

void TEditBase::mousePressEvent(QMouseEvent* e) { QLineEdit::mousePressEvent(e); }

void TEditBase::mouseReleaseEvent(QMouseEvent* e)
{
    QLineEdit::mouseReleaseEvent(e);
    if (m_mouseFocus && AutoSelect && SelectOnClick) selectAll();
    m_mouseFocus = false;
}

void TEditBase::dragEnterEvent(QDragEnterEvent* e) { e->ignore(); }
void TEditBase::dragMoveEvent(QDragMoveEvent* e) { e->ignore(); }
void TEditBase::dropEvent(QDropEvent* e) { e->ignore(); }

void TEditBase::inputMethodEvent(QInputMethodEvent* e)
{
    // Filtered edits take only the committed string; preedit text is ignored.
    if (!m_filtered) return QLineEdit::inputMethodEvent(e);
    // Composed text goes through the key filter like typed characters.
    const QString s = e->commitString();
    e->accept();
    if (isReadOnly()) return;
    for (QChar c : s)
        if (c.unicode() >= 32) FilterChar(c);
}

bool TEditBase::event(QEvent* e)
{
    // Accepting ShortcutOverride delivers the key to this edit as a key press instead of
    // triggering a window shortcut. The last test claims every key with no modifier besides Shift
    // and keypad. Other Ctrl/Alt combinations go to QWidget::event, which skips QLineEdit's own
    // override handling, so its built-in shortcuts stay with the window.
    if (m_filtered && e->type() == QEvent::ShortcutOverride) {
        // Keep window shortcuts away from the keys we handle ourselves; everything else may be a
        // shortcut of the window.
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->matches(QKeySequence::Copy) || k->matches(QKeySequence::Paste) || k->matches(QKeySequence::Cut) ||
            k->matches(QKeySequence::SelectAll) || IsNavigationKey(k) || k->key() == Qt::Key_Backspace ||
            k->key() == Qt::Key_Delete || (k->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0) {
            e->accept();
            return true;
        }
        return QWidget::event(e);
    }
    return QLineEdit::event(e);
}
