#pragma once
// TNumEdit: the single-line edit of every numeric value. The text is the value store; the shown number
// is Value x Aufloesung + Verschiebung, formatted with Decimals and NumberFormat. Every key is filtered so
// the text stays a number; decimals are typed in overtype fashion; an optional range is enforced when
// the operator leaves the edit.
#include "EditHelpers.h"

#include <cstdint>

enum class TNumberFormat { nfStandard, nfThousands, nfScientific, nfEngineering };

class TNumEdit : public TEditBase {
public:
    explicit TNumEdit(QWidget* parent = nullptr);

    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment a) { setAlignment(a); }
    int Decimals() const { return m_decimals; }
    void SetDecimals(int d);
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int n);
    double MaxValue() const { return m_max; }
    void SetMaxValue(double x);
    double MinValue() const { return m_min; }
    void SetMinValue(double x);
    bool RangeActive() const { return m_min != 0 || m_max != 0; }
    TNumberFormat NumberFormat() const { return m_format; }
    void SetNumberFormat(TNumberFormat f);
    double Aufloesung() const { return m_scale; }
    void SetAufloesung(double a);
    double Verschiebung() const { return m_offset; }
    void SetVerschiebung(double v);
    bool CorrectText() const { return m_correctText; }
    void SetCorrectText(bool on);

    double Value() const;
    void SetValue(double x);
    // The shown whole number (scale and offset not undone); 0 for a text that is no number.
    int32_t AsInteger() const;
    void SetAsInteger(int32_t v);

    // Stored value -> text.
    QString FormatValue(double x) const;
    bool ValueSetByProgram() const { return m_valueSetByProgram; }

    std::function<void()> OnInvalidEntry;

    // The reaction to an out-of-range value: OnInvalidEntry, else clamp, beep and take the focus back.
    void InvalidEntry();

    void PasteText(const QString& text) override;
    void CopySelection() override;
    void DeleteSelectionText() override;

protected:
    void FilterChar(QChar c) override;
    bool KeyDown(QKeyEvent* e) override;
    void KeyUp(QKeyEvent* e) override;
    void DoExit() override;
    // The exit handling of the number edit (re-format, range check, exit notification).
    void NumEditExit();
    void Reformat();

    // Deletes one character (forward = Delete, else Backspace).
    void DeleteChar(bool forward);

private:
    QString StripForParse() const;

    int m_decimals = -1;
    int m_maxLength = 0;
    double m_max = 0, m_min = 0;
    TNumberFormat m_format = TNumberFormat::nfStandard;
    double m_scale = 1.0, m_offset = 0.0;
    bool m_correctText = false;
    bool m_valueSetByProgram = false;
    bool m_zeroDisplay = false;
};
