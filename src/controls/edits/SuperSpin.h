#pragma once
// TSuperSpin: a number edit with an up/down button, accelerated stepping, wrap-around and rounding to
// the increment. Stepping is our own (StepUp/StepDown); the clock that decides acceleration can be
// replaced (tests).
#include "NumEdit.h"

#include <cstdint>

class TSpinButton;

class TSuperSpin : public TNumEdit {
public:
    explicit TSuperSpin(QWidget* parent = nullptr);
    ~TSuperSpin() override;

    double Increment() const { return m_increment; }
    void SetIncrement(double x);
    bool Wrap = false;
    bool RoundValues() const { return m_roundValues; }
    void SetRoundValues(bool on);
    bool EditorEnabled() const { return m_editorEnabled; }
    void SetEditorEnabled(bool on) { m_editorEnabled = on; }
    bool ShowButtons() const { return m_showButtons; }
    void SetShowButtons(bool on);

    void StepUp();
    void StepDown();
    void RoundToIncrement();

    double CurrentStep() const { return m_step; }
    QWidget* Button() const;

    // Milliseconds of a monotonic clock (default: steady_clock).
    std::function<int64_t()> Clock;

protected:
    bool CanEditText() const override { return m_editorEnabled && !isReadOnly(); }
    void FilterChar(QChar c) override;
    bool KeyDown(QKeyEvent* e) override;
    void KeyUp(QKeyEvent* e) override;
    void DoExit() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Step(bool up);
    void Layout();

    double m_increment = 1.0;
    bool m_roundValues = false;
    bool m_editorEnabled = true;
    bool m_showButtons = true;
    double m_step = 1.0;
    int64_t m_lastTick = INT64_MIN / 2;
    int m_counter = 0;
    TSpinButton* m_button;
};
