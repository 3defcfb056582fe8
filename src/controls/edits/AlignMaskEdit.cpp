/*
 * Defines the MAC-address mask and the mask edit, whose Enter or Escape without modifiers presses
 * the window's default or cancel button.
 */
#include "AlignMaskEdit.h"

#include <QKeyEvent>

#include "EditHelpers.h"

const char* const kMACAddressMask = ">HH-HH-HH-HH-HH-HH;_";

TAlignMaskEdit::TAlignMaskEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAcceptDrops(false);
}

void TAlignMaskEdit::keyPressEvent(QKeyEvent* e)
{
    // The keypad flag is dropped so the keypad's Enter counts as well.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
    if (enter || (e->key() == Qt::Key_Escape && mods == Qt::NoModifier)) {
        const int caret = cursorPosition();
        PressDialogButton(this, enter);
        // The caret returns to where it was if the edit keeps the focus.
        if (hasFocus()) setCursorPosition(caret);
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}
