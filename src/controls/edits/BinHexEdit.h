#pragma once
// TBinHexEdit: one signed 64-bit integer in decimal, binary or "$" hexadecimal notation. Keys and
// pastes are filtered so the text stays a number of its notation; an out-of-range value is reported
// (once) after the operator has left the edit.
#include "EditHelpers.h"

#include <cstdint>

enum class TBaseFormat { bfNumber, bfBinary, bfHexaDecimal };

class TBinHexEdit : public TEditBase {
public:
    explicit TBinHexEdit(QWidget* parent = nullptr);

    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment a) { setAlignment(a); }

    // The value of the text; a text that does not convert (a lone "-", too many digits) reads 0.
    int64_t AsInteger() const;
    virtual void SetAsInteger(int64_t v);
    // False when the text does not convert.
    bool TryAsInteger(int64_t& v) const;
    QString AsBin() const { return FormatIn(AsInteger(), TBaseFormat::bfBinary); }
    void SetAsBin(const QString& s);
    QString AsHex() const { return FormatIn(AsInteger(), TBaseFormat::bfHexaDecimal); }
    // Read as a 32-bit integer ("$" hexadecimal, else decimal); a text that does not convert is ignored.
    void SetAsHex(const QString& s);

    TBaseFormat BaseFormat() const { return m_base; }
    void SetBaseFormat(TBaseFormat f);
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int n);
    int64_t MaxValue() const { return m_max; }
    void SetMaxValue(int64_t x);
    int64_t MinValue() const { return m_min; }
    void SetMinValue(int64_t x);
    bool RangeActive() const { return m_min != 0 || m_max != 0; }
    // The character limit of the text (0 = none).
    int TextLimit() const;

    QString FormatIn(int64_t v, TBaseFormat f) const;
    static bool ReadText(const QString& text, TBaseFormat f, int64_t& v);

    std::function<void()> OnInvalidEntry;
    void InvalidEntry();

    void PasteText(const QString& text) override;

protected:
    void FilterChar(QChar c) override;
    bool KeyDown(QKeyEvent* e) override;
    void KeyUp(QKeyEvent* e) override;
    void DoExit() override;

private:
    void TypeDigit(QChar c, int fullAt, int refuseBeyond);

    TBaseFormat m_base = TBaseFormat::bfHexaDecimal;
    int m_maxLength = 0;
    int64_t m_max = 0, m_min = 0;
    bool m_reportPending = false;
};
