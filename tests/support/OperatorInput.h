#pragma once
// The operator's input that QTest does not give directly: typing a text with characters beyond ASCII,
// which QTest::keyClicks cannot.
#include <QTest>
#include <QWidget>

namespace qztest {

// Types text into the widget one key press per character, each carrying its character as a keyboard
// layout delivers it (QTest::keyClicks takes ASCII only).
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace qztest
