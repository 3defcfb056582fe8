#pragma once
// The operator's input that QTest does not give directly: typing a text with characters beyond ASCII
// (QTest::keyClicks takes ASCII only), and checking a radio button or toggling a check box each way an
// operator can: the mouse, the keyboard (the space bar on the focused button) and an accessibility tool
// (the button's accessible "Toggle" action, as a screen reader runs it). Every way acts at once: no
// timer runs between the input and the change. The accessible "Press" action (a screen reader's click,
// which also takes a radio button that is checked already) shows the button pressed for a moment before
// it clicks: Pick waits for that click.
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <string>

namespace qztest {

enum class TPick { Mouse, Keyboard, Accessibility, AccessiblePress };

inline const char* PickName(TPick how)
{
    switch (how) {
    case TPick::Mouse: return "mouse";
    case TPick::Keyboard: return "keyboard";
    case TPick::Accessibility: return "accessibility";
    case TPick::AccessiblePress: return "accessible press";
    }
    return "?";
}

// Picks the button the given way; "" when done, else why it could not be (no gtest macros here).
inline std::string Pick(QAbstractButton* button, TPick how)
{
    if (!button) return "no button";
    switch (how) {
    case TPick::Mouse:
        // On the indicator at the left: a check box wider than its text takes no click at its centre.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                          QPoint(std::min(8, button->width() / 2), button->height() / 2));
        return "";
    case TPick::Keyboard:
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        return "";
    case TPick::Accessibility: {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
        QAccessibleActionInterface* actions = a ? a->actionInterface() : nullptr;
        const QString toggle = QAccessibleActionInterface::toggleAction();
        if (!actions || !actions->actionNames().contains(toggle))
            return "no accessible toggle action on \"" + button->text().toStdString() + "\"";
        actions->doAction(toggle);
        return "";
    }
    case TPick::AccessiblePress: {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
        QAccessibleActionInterface* actions = a ? a->actionInterface() : nullptr;
        if (!actions) return "no accessible actions on \"" + button->text().toStdString() + "\"";
        if (!button->isEnabled()) return "\"" + button->text().toStdString() + "\" is disabled";
        bool clicked = false;
        const QMetaObject::Connection c =
            QObject::connect(button, &QAbstractButton::clicked, button, [&clicked] { clicked = true; });
        actions->doAction(QAccessibleActionInterface::pressAction());
        while (!clicked) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(c);
        return "";
    }
    }
    return "unknown way";
}

// Types text into the widget one key press per character, each carrying its character as a keyboard
// layout delivers it (QTest::keyClicks takes ASCII only).
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace qztest
