#pragma once
// TButtonEdit: an edit with a square button inside its right edge ("..." or one of our pictures).
#include "EditHelpers.h"

#include <QPixmap>

class QToolButton;

enum class TButtonEditStyle { stEdit, stOpen, stSave, stPath, stPlus, stMinus, stArrow, stCheck, stCustom };

class TButtonEdit : public TEditBase {
public:
    explicit TButtonEdit(QWidget* parent = nullptr);

    TButtonEditStyle Style() const { return m_style; }
    void SetStyle(TButtonEditStyle s);
    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap& glyph);
    int NumGlyphs() const { return m_numGlyphs; }
    // 1..4 images side by side in the glyph (normal, disabled, down, held); other counts are refused
    // (false, the count kept).
    bool SetNumGlyphs(int n);
    // The button's hint; kept in the dynamic property "HintBtn" so the translations reach it.
    QString HintBtn() const;
    void SetHintBtn(const QString& hint);
    QToolButton* Button() const { return m_button; }

    std::function<void()> OnBtnClick;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    void Layout();
    void ApplyGlyph();
    QPixmap Part(int i) const;

    QToolButton* m_button;
    TButtonEditStyle m_style = TButtonEditStyle::stEdit;
    QPixmap m_glyph;
    int m_numGlyphs = 1;
};
