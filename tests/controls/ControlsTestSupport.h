#pragma once
// A shown, active window to put edits on, with a beep and warning counter.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "EditHelpers.h"

class ControlsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetControlBeepHook([this] { ++beeps; });
        SetControlWarningHook([this](const QString& text, const QString& caption) {
            warnings.push_back(caption + "|" + text);
        });
        window = std::make_unique<QWidget>();
        layout = new QVBoxLayout(window.get());
        other = new QLineEdit(window.get());
        other->setObjectName("other");
        layout->addWidget(other);
    }
    void TearDown() override
    {
        window.reset();
        SetControlBeepHook(nullptr);
        SetControlWarningHook(nullptr);
    }
    template <typename T>
    T* Add(T* w)
    {
        layout->insertWidget(0, w);
        return w;
    }
    void Show()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Moves the focus from w to the other edit and lets queued work run.
    void Leave(QWidget* w)
    {
        (void)w;
        other->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    void Focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    QLineEdit* other = nullptr;
    int beeps = 0;
    QStringList warnings;
};

// Sends one key to the focus widget of w (press and release).
inline void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(w, key, mods);
}
inline void Type(QWidget* w, const QString& s) { QTest::keyClicks(w, s); }
