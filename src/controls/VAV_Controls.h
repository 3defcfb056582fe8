#pragma once
// The parameter controls of the property pages and the alarm lamp. A parameter control remembers the
// value the page last agreed on with the device (its baseline) and shows a change by the operator or
// the program in a red bold font until ResetChanged takes the current value as the new baseline.
//
// Windows are built in code: the builder sets the design values, then calls LoadedControls(window),
// which runs Loaded() on every parameter control (the guarded classes ignore changes before that).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <type_traits>

#include "BinHexEdit.h"
#include "DelphiFloat.h"
#include "IPEditEx.h"
#include "NumEdit.h"
#include "RadioGroup.h"
#include "SuperSpin.h"

enum class TASN1Type {
    asnBool, asnInteger, asnOctetString, asnNullObject, asnIdentifier, asnEnum, asnSequence, asnSetOf,
    asnIPAddress, asnCounter32, asnGauge32, asnTimeTicks, asnOpaque
};

class INMSParamControl {
public:
    virtual ~INMSParamControl() = default;
    virtual bool Get_Active() const = 0;
    virtual void Set_Active(bool on) = 0;
    virtual bool Get_IsChanged() const = 0;
    virtual void Set_IsChanged(bool on) = 0;
    virtual void ResetChanged() = 0;
    virtual TASN1Type Get_OIDType() const = 0;
    virtual void Set_OIDType(TASN1Type t) = 0;
    virtual bool Get_OIDAccRW() const = 0;
    virtual void Set_OIDAccRW(bool on) = 0;
    virtual QStringList Get_OIDs() const = 0;
    virtual void Set_OIDs(const QStringList& oids) = 0;
    // Line 0 is rewritten from the current value first.
    virtual QStringList Get_OIDValues() = 0;
    // Only line 0 is used; an empty list or a value that does not convert changes nothing.
    virtual void Set_OIDValues(const QStringList& values) = 0;
    // The load-completion step: takes the baseline and ends the loading state.
    virtual void Loaded() = 0;
};

class INMSCommandControl {
public:
    virtual ~INMSCommandControl() = default;
    virtual bool Get_Active() const = 0;
    virtual void Set_Active(bool on) = 0;
    virtual bool Get_IsChanged() const = 0;
    virtual void Set_IsChanged(bool on) = 0;
    virtual void ResetChanged() = 0;
    virtual uint8_t Get_GetCommand() const = 0;
    virtual void Set_GetCommand(uint8_t c) = 0;
    virtual uint8_t Get_SetCommand() const = 0;
    virtual void Set_SetCommand(uint8_t c) = 0;
};

// Shows or clears the changed marker on a widget (red bold / black regular).
void ShowChangedMarker(QWidget* w, bool changed);

struct TNMSNoCommands {};

// The state and bookkeeping every parameter control shares.
template <typename Base, bool WithCommands = true>
class TNMSParam : public Base,
                  public INMSParamControl,
                  public std::conditional_t<WithCommands, INMSCommandControl, TNMSNoCommands> {
public:
    explicit TNMSParam(QWidget* parent, TASN1Type type) : Base(parent), m_oidType(type) {}

    bool Get_Active() const override { return m_active; }
    void Set_Active(bool on) override { m_active = on; }
    bool Get_IsChanged() const override { return m_isChanged; }
    void Set_IsChanged(bool on) override
    {
        m_isChanged = on;
        ShowChangedMarker(this, on);
    }
    void ResetChanged() override
    {
        ShowChangedMarker(this, false);
        m_isChanged = false;
        TakeBaseline();
    }
    TASN1Type Get_OIDType() const override { return m_oidType; }
    void Set_OIDType(TASN1Type t) override { m_oidType = t; }
    bool Get_OIDAccRW() const override { return m_oidAccRW; }
    void Set_OIDAccRW(bool on) override { m_oidAccRW = on; }
    QStringList Get_OIDs() const override { return m_oids; }
    void Set_OIDs(const QStringList& oids) override { m_oids = oids; }
    QStringList Get_OIDValues() override
    {
        if (m_oidValues.isEmpty()) m_oidValues.append(QString());
        m_oidValues[0] = ValueText();
        return m_oidValues;
    }
    void Set_OIDValues(const QStringList& values) override
    {
        if (!values.isEmpty()) SetValueText(values[0]);
    }
    void Loaded() override
    {
        TakeBaseline();
        m_loading = false;
    }
    uint8_t Get_GetCommand() const { return static_cast<uint8_t>(m_getCommand); }
    void Set_GetCommand(uint8_t c) { m_getCommand = c; }
    uint8_t Get_SetCommand() const { return static_cast<uint8_t>(m_setCommand); }
    void Set_SetCommand(uint8_t c) { m_setCommand = c; }

    bool Loading() const { return m_loading; }

protected:
    virtual void TakeBaseline() = 0;
    virtual bool AtBaseline() const = 0;
    virtual QString ValueText() const = 0;
    virtual void SetValueText(const QString& v) = 0;

    void Mark()
    {
        ShowChangedMarker(this, true);
        m_isChanged = true;
    }
    // Steps 2 and 3 of every change notification.
    void UpdateMarker(bool countsAsEdit)
    {
        if (!m_isChanged && countsAsEdit) Mark();
        if (AtBaseline()) ResetChanged();
    }

    bool m_active = true;
    bool m_isChanged = false;
    uint16_t m_getCommand = 0, m_setCommand = 0;
    TASN1Type m_oidType;
    bool m_oidAccRW = true;
    QStringList m_oids;
    QStringList m_oidValues{QString()};
    bool m_loading = true;
};

class TNMSEdit : public TNMSParam<QLineEdit> {
public:
    explicit TNMSEdit(QWidget* parent = nullptr);
    QString Text() const { return text(); }
    // Marks like an operator's edit when the text differs.
    void SetText(const QString& s);
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment a) { setAlignment(a | Qt::AlignVCenter); }
    std::function<void()> OnChange;
    QString Baseline() const { return m_baseline; }

protected:
    void Change();
    void TakeBaseline() override { m_baseline = text(); }
    bool AtBaseline() const override { return text() == m_baseline; }
    QString ValueText() const override { return text(); }
    void SetValueText(const QString& v) override;

private:
    QString m_baseline;
    bool m_inSet = false;
};

// The number and spin edits: the value compared exactly, marked also by program values.
template <typename Base>
class TNMSNumberParam : public TNMSParam<Base> {
public:
    explicit TNMSNumberParam(QWidget* parent) : TNMSParam<Base>(parent, TASN1Type::asnInteger)
    {
        this->m_oidValues = QStringList{this->text()};
    }

protected:
    void Change() override
    {
        if (this->m_loading) return;
        this->UpdateMarker(this->isModified() || this->ValueSetByProgram());
        Base::Change();
    }
    void TakeBaseline() override { m_baseline = this->Value(); }
    bool AtBaseline() const override { return this->Value() == m_baseline; }
    QString ValueText() const override { return QString::fromStdString(DFloatToStrShortest(this->Value())); }
    void SetValueText(const QString& v) override
    {
        double x = 0;
        if (DStrToFloat(v.toStdString(), x)) this->SetValue(x);
    }

private:
    double m_baseline = 0;
};

class TNMSNumEdit : public TNMSNumberParam<TNumEdit> {
public:
    explicit TNMSNumEdit(QWidget* parent = nullptr) : TNMSNumberParam(parent) {}
};

class TNMSSpinEdit : public TNMSNumberParam<TSuperSpin> {
public:
    explicit TNMSSpinEdit(QWidget* parent = nullptr) : TNMSNumberParam(parent) {}
};

class TNMSBinHexEdit : public TNMSParam<TBinHexEdit> {
public:
    explicit TNMSBinHexEdit(QWidget* parent = nullptr);
    // A value from the program re-takes the baseline of an unmarked control (a device read), so the
    // baseline never goes stale.
    void SetAsInteger(int64_t v) override;
    int64_t Baseline() const { return m_baseline; }

protected:
    void Change() override;
    void TakeBaseline() override { m_baseline = AsInteger(); }
    bool AtBaseline() const override { return AsInteger() == m_baseline; }
    QString ValueText() const override { return QString::number(AsInteger()); }
    void SetValueText(const QString& v) override;

private:
    int64_t m_baseline = 0;
};

class TNMSIPEdit : public TNMSParam<TIPEditEx, false> {
public:
    explicit TNMSIPEdit(QWidget* parent = nullptr);
    void Set_OIDType(TASN1Type) override {} // always an IP address

protected:
    void Change() override;
    void TakeBaseline() override { m_baseline = Address(); }
    bool AtBaseline() const override { return Address() == m_baseline; }
    QString ValueText() const override { return Text(); }
    void SetValueText(const QString& v) override { SetText(v); }

private:
    uint32_t m_baseline = 0;
};

class TNMSCheckBox : public TNMSParam<QCheckBox> {
public:
    explicit TNMSCheckBox(QWidget* parent = nullptr);
    bool Inverse = false;
    int Offset = 0;
    std::function<void()> OnClick;

protected:
    void Click();
    void TakeBaseline() override { m_baseline = isChecked(); }
    bool AtBaseline() const override { return isChecked() == m_baseline; }
    QString ValueText() const override;
    void SetValueText(const QString& v) override;

private:
    bool m_baseline = false;
};

class TNMSComboBox : public TNMSParam<QComboBox> {
public:
    explicit TNMSComboBox(QWidget* parent = nullptr);
    int Offset = 0;
    int ItemIndex() const { return currentIndex(); }
    // Sets the index and runs the change notification.
    void SetItemIndex(int i);
    std::function<void()> OnChange;

protected:
    void Change();
    void TakeBaseline() override { m_baseline = currentIndex(); }
    bool AtBaseline() const override { return currentIndex() == m_baseline; }
    QString ValueText() const override { return QString::number(currentIndex() + Offset); }
    void SetValueText(const QString& v) override;

private:
    int m_baseline = -1;
    bool m_inSet = false;
};

class TNMSRadioGroup : public TNMSParam<TRadioGroup> {
public:
    explicit TNMSRadioGroup(QWidget* parent = nullptr);
    int Offset = 0;

protected:
    void Click() override;
    void TakeBaseline() override { m_baseline = ItemIndex(); }
    bool AtBaseline() const override { return ItemIndex() == m_baseline; }
    QString ValueText() const override { return QString::number(ItemIndex() + Offset); }
    void SetValueText(const QString& v) override;

private:
    int m_baseline = -1;
};

enum class TLEDType { ltStandard, ltSimple };

// The alarm lamp: one of eight states shown as a picture. It has no changed state.
class TNMSAlarmLED : public QLabel, public INMSParamControl {
public:
    explicit TNMSAlarmLED(QWidget* parent = nullptr);

    int State() const { return m_state; }
    TLEDType LEDType() const { return m_ledType; }
    void SetLEDType(TLEDType t);
    double Aufloesung() const { return m_scale; }
    // A zero scale is refused (every read divides by it).
    void SetAufloesung(double a);
    double Verschiebung() const { return m_offset; }
    void SetVerschiebung(double v) { m_offset = v; }
    std::function<void()> OnChange;
    // The picture name for the current state and type.
    QString PictureName() const;
    static QString PictureName(int state, TLEDType type);

    bool Get_Active() const override { return m_active; }
    void Set_Active(bool on) override { m_active = on; }
    bool Get_IsChanged() const override { return false; }
    void Set_IsChanged(bool) override {}
    void ResetChanged() override { ShowChangedMarker(this, false); }
    TASN1Type Get_OIDType() const override { return m_oidType; }
    void Set_OIDType(TASN1Type t) override { m_oidType = t; }
    bool Get_OIDAccRW() const override { return false; }
    void Set_OIDAccRW(bool) override {}
    QStringList Get_OIDs() const override { return m_oids; }
    void Set_OIDs(const QStringList& oids) override { m_oids = oids; }
    QStringList Get_OIDValues() override;
    void Set_OIDValues(const QStringList& values) override;
    void Loaded() override {}

private:
    void ShowPicture();

    int m_state = 0;
    TLEDType m_ledType = TLEDType::ltStandard;
    double m_scale = 1.0, m_offset = 0.0;
    bool m_active = true;
    TASN1Type m_oidType = TASN1Type::asnInteger;
    QStringList m_oids;
};

// Sets a lamp's state the way every page does (nothing for a null lamp).
void SetAlarmLEDState(TNMSAlarmLED* led, int state);

// Calls Loaded() on every parameter control inside container (the end of building a window).
void LoadedControls(QWidget* container);
