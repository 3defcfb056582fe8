#pragma once
// The encoder pages against the in-process emulator: the receiver pages' fixture with the encoder module
// in input slot 2, its versions chosen per case, the confirmation boxes answered as the case says, and
// what a page shows in a few comparable lines.
#include "../receivers/ReceiverFixture.h"

#include "Encoder_PropFrame.h"
#include "InModBaseFrame.h"
#include "VAV_Controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

namespace encoderfx {

using receiverfx::Bytes;
using receiverfx::Hex;

inline std::vector<std::string> Marked(TCommonModPropFrame* page)
{
    std::vector<std::string> names;
    for (QWidget* w : page->BFPageControl->findChildren<QWidget*>())
        if (auto* p = dynamic_cast<INMSParamControl*>(w); p && p->Get_IsChanged())
            names.push_back(w->objectName().toStdString());
    return names;
}

// The twelve settings in block order, the status lamp and status, serial number and the two names.
inline std::vector<std::string> Shown(TEncoderPropFrame* p)
{
    std::string settings = "settings";
    for (int s = 0; s < EncoderPageCore::SettingCount; ++s)
        settings += " " + std::to_string(p->Setting(static_cast<EncoderPageCore::TSetting>(s)));
    return {settings,
            "lamp " + std::to_string(p->ledStatus->State()),
            "status " + std::to_string(p->ModuleStatus),
            "serial " + p->labSerNr->text().toStdString(),
            "names " + p->edProviderName->text().toStdString() + " | " + p->edServiceName->text().toStdString()};
}

// The bytes of the page's SDT section (from table_id on); "" when it has none.
inline std::string SDTSection(TInputModPropFrame* p)
{
    TDynByteArray bytes;
    if (p->SDTTable().GetTableCount() > 0 && p->SDTTable().Table(0)) p->SDTTable().Table(0)->GetSectionData(0, bytes);
    return Hex(std::string(bytes.begin(), bytes.end()));
}

struct Fixture : receiverfx::Fixture {
    static constexpr int Slot = 2;
    // Starts the device with the module in slot 2 and gives it these versions and status for what follows.
    void StartWith(const std::string& type)
    {
        ModType = type;
        Start({"", ModType.c_str(), "", "", "", ""});
        SetMessageDialogHook([this](const TlcMessageDialogInfo& info) {
            messages.push_back(info.Message);
            return Answer;
        });
    }
    // The module as new: written values forgotten, no faults, these versions ("1.2900" from 12900).
    void FreshModule(uint16_t software = 14000, uint16_t hardware = 20000, uint8_t status = 0x30)
    {
        emu.ClearFaults();
        modules.ClearFaults();
        modules.ClearRegisters();
        TEmulatedModule m = EmulatorModules::DemoModule(ModType, software, hardware, 123457);
        m.Status = status;
        modules.SetModule(1, Slot, m);
    }
    void SetRegister(int reg, const char* hex) { modules.SetRegister(1, Slot, 1, reg, Bytes(hex)); }
    TInputModFrame* Tile() { return dynamic_cast<TInputModFrame*>(model->Modules[Slot - 1].get()); }
    static void TypeInto(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void Choose(TRadioGroup* group, int i) { group->Buttons()->button(i)->click(); }
    static void Choose(QComboBox* list, int i) { list->setCurrentIndex(i); }

    std::string ModType;
    // What the operator does with each message box.
    TMsgDlgAnswer Answer = TMsgDlgAnswer::Escape();
};

} // namespace encoderfx
