#pragma once
// TIPEditEx: one IPv4 address edited as four octet fields with a "." painted between them. Each field
// is kept within its range; Tab walks through the fields before leaving the control. A blank control
// (all fields empty) stays blank until something is typed or set.
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class QLineEdit;
class TIPEditEx;

struct TIPEditExMinMax {
    uint8_t Min = 0;
    uint8_t Max = 255;
};

class TIPEditExRange {
public:
    TIPEditExMinMax Field(int i) const { return m_f[static_cast<size_t>(i & 3)]; }
    void SetFieldMin(int i, uint8_t v);
    void SetFieldMax(int i, uint8_t v);
    // Copies all eight bytes and re-sends every range.
    void Assign(const TIPEditExRange& other);
    bool Contains(int i, int v) const { return i >= 0 && i < 4 && v >= Field(i).Min && v <= Field(i).Max; }

    std::function<void(int field)> OnRangeChanged; // owner hook

private:
    std::array<TIPEditExMinMax, 4> m_f{};
};

class TIPEditExValues {
public:
    uint8_t Value(int i) const { return m_v[static_cast<size_t>(i & 3)]; }
    // Taken without range check when different; then the owner is told.
    void SetValue(int i, uint8_t v);
    uint32_t Address() const;
    // Each octet must be allowed by the owner; an address with one refused octet is refused whole
    // (false, nothing changed).
    bool SetAddress(uint32_t a);

    std::function<bool(int field, int value)> MayChange;
    std::function<void()> OnValuesChanged;

private:
    friend class TIPEditEx;
    std::array<uint8_t, 4> m_v{};
};

// The hook on one field: every key of the field reaches the TIPEditEx first; Tab never reaches the field.
class TIPEditControlHelper : public QObject {
public:
    explicit TIPEditControlHelper(TIPEditEx* owner) : m_owner(owner) {}
    void Attach(QLineEdit* field, int index);
    void Release();
    QLineEdit* Field() const { return m_field; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TIPEditEx* m_owner;
    QLineEdit* m_field = nullptr;
    int m_index = -1;
};

class TIPEditEx : public QWidget {
public:
    explicit TIPEditEx(QWidget* parent = nullptr);
    ~TIPEditEx() override;

    uint32_t Address() const { return m_address; }
    // False (nothing changed) when an octet lies outside its field's range.
    bool SetAddress(uint32_t a);
    TIPEditExValues& AddressValues() { return m_values; }
    TIPEditExRange& Range() { return m_range; }
    void SetRange(const TIPEditExRange& r) { m_range.Assign(r); }
    bool TabThroughFields = true;

    // Four decimal octets joined by ".".
    QString Text() const;
    // Takes only four decimal octets within their ranges; anything else is refused (false) and the
    // address is kept.
    bool SetText(const QString& s);

    bool IsBlank() const;
    void Clear();
    QLineEdit* FieldEdit(int i) const { return m_fields[static_cast<size_t>(i & 3)]; }

    std::function<void()> OnChange;
    std::function<void(TIPEditEx* sender, int fieldIndex, TIPEditExMinMax range, int& value)> OnFieldChange;

    // Called by the field hooks: true when the key is consumed.
    bool FieldKey(int index, QKeyEvent* e);
    void FieldFocusOut(int index);
    void FieldFocusIn(int index);

protected:
    // The address-changed notification (runs OnChange).
    virtual void Change();
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    QSize sizeHint() const override;

private:
    void FieldEdited(int index);
    void FieldsChanged();
    void ShowAddress(uint32_t a);
    void ApplyAddress(uint32_t a);
    void FinishField(int index);
    void FocusField(int index, bool selectAll);
    void LeaveControl(bool forward);
    int FocusedField() const;

    uint32_t m_address = 0;
    TIPEditExValues m_values;
    TIPEditExRange m_range;
    std::array<QLineEdit*, 4> m_fields{};
    std::array<std::unique_ptr<TIPEditControlHelper>, 4> m_helpers;
    std::array<bool, 4> m_edited{};
    int m_silent = 0; // > 0: address changes do not reach OnChange
};
