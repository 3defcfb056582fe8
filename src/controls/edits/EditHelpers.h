#pragma once
// Shared behaviour of our edit controls: the beep and message hooks, the Enter/Escape routine that
// presses a window's default or cancel button, and TEditBase, a QLineEdit whose every way of changing
// the text (keys, pastes from keyboard and context menu, drops, input methods) runs through one filter.
#include <QLineEdit>
#include <QString>
#include <functional>

class QMenu;

// A beep for a refused key or value. Tests replace it to count beeps (an empty hook restores QApplication::beep).
void ControlBeep();
void SetControlBeepHook(std::function<void()> hook);

// A warning box (exclamation icon, OK). Tests replace it; an empty hook restores QMessageBox::warning.
void ShowControlWarning(QWidget* parent, const QString& text, const QString& caption);
void SetControlWarningHook(std::function<void(const QString& text, const QString& caption)> hook);

// Enter (enter = true) or Escape: clicks the first QPushButton in the focus chain of from's window that
// is the default button (isDefault()) or the cancel button (dynamic property "cancel" true). When none
// exists: a beep and false.
bool PressDialogButton(QWidget* from, bool enter);

// Focus moved from `from` to another widget of the same window (not to another window, a pop-up or
// nowhere): the moment our edits run their exit checks.
bool FocusMovedInsideWindow(const QWidget* from);

class TEditBase : public QLineEdit {
public:
    explicit TEditBase(QWidget* parent = nullptr, bool filtered = true);

    bool AutoSelect = true;
    bool SelectOnClick = true; // a click that brings the focus selects the whole text (with AutoSelect)
    std::function<void()> OnChange; // the text changed (by the operator or the program)
    std::function<void()> OnExit;   // the focus moved on to another control of the window

    // The edit's context menu with Cut, Copy, Paste and Delete running through the edit's own routines
    // (Undo and Redo removed in filtered edits). The caller owns the menu.
    QMenu* CreateEditMenu();

    // The routines behind Ctrl+V / Ctrl+C / Ctrl+X and the context menu.
    virtual void PasteText(const QString& text);
    virtual void CopySelection();
    virtual void CutSelection();
    virtual void DeleteSelectionText();

protected:
    // One typed character (after Enter/Escape and shortcuts are handled). Filtered edits override it.
    virtual void FilterChar(QChar c);
    // The key-down stage: true when the key is consumed.
    virtual bool KeyDown(QKeyEvent* e);
    virtual void KeyUp(QKeyEvent* e);
    // Called on textChanged.
    virtual void Change();
    // The focus moved on inside the window.
    virtual void DoExit();
    // Paste allowed at all (spin edits with the editor disabled refuse it).
    virtual bool CanEditText() const { return !isReadOnly(); }

    // Replaces the text as an operator's edit (modified flag set, no length cut) and places the caret.
    void ReplaceText(const QString& text, int caret);
    // Inserts s at the caret, replacing the selection.
    void InsertAtCaret(const QString& s);
    void SelectRange(int start, int length) { setSelection(start, length); }

    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    bool event(QEvent* e) override;

    bool Filtered() const { return m_filtered; }

private:
    void DialogKey(bool enter);

    bool m_filtered;
    bool m_mouseFocus = false;
};
