// Gallery page "controls": every edit and parameter control unmarked and marked, every lamp picture in
// both lamp types, and every button-edit face.
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "AlignEdit.h"
#include "AlignMaskEdit.h"
#include "BtnEdit.h"
#include "Gallery.h"
#include "VAV_Controls.h"

namespace {

// Puts the name label in column 0, then calls make twice, first unmarked and then marked, so the
// two copies land in columns 1 and 2 under the headers that MakePage puts in row 0. The grid's
// layout reparents both widgets to the group box that owns the grid.
QWidget* ParamRow(QGridLayout* grid, int row, const QString& name, const std::function<QWidget*(bool marked)>& make)
{
    grid->addWidget(new QLabel(name), row, 0);
    for (int marked = 0; marked < 2; ++marked) {
        QWidget* w = make(marked != 0);
        grid->addWidget(w, row, 1 + marked);
    }
    return nullptr;
}

// Calls the control's Loaded first and only then, for the marked copy, sets its changed flag. It
// hands the same pointer back, so each factory lambda can end with return Loaded(e, m).
template <typename T>
T* Loaded(T* w, bool marked)
{
    w->Loaded();
    if (marked) w->Set_IsChanged(true);
    return w;
}

// Builds the page left to right: the parameter grid, then a column with the edits, the button
// faces and the lamps. Every widget hangs off page through layouts, so the caller gets the whole
// tree as one QWidget.
QWidget* MakePage()
{
    auto* page = new QWidget;
    page->setWindowTitle("qz-gallery: controls");
    auto* top = new QHBoxLayout(page);

    auto* params = new QGroupBox("Parameter controls (unmarked / marked)");
    auto* grid = new QGridLayout(params);
    grid->addWidget(new QLabel("<b>unmarked</b>"), 0, 1);
    grid->addWidget(new QLabel("<b>marked</b>"), 0, 2);
    // Row 0 holds the column headers, so parameter rows start at 1; row++ passes the current row
    // and moves on to the next.
    int row = 1;
    ParamRow(grid, row++, "TNMSEdit", [](bool m) {
        auto* e = new TNMSEdit;
        e->setText("Das Erste");
        return Loaded(e, m);
    });
    ParamRow(grid, row++, "TNMSNumEdit", [](bool m) {
        auto* e = new TNMSNumEdit;
        e->SetAufloesung(0.000001);
        e->SetDecimals(2);
        e->SetValue(56000000);
        return Loaded(e, m);
    });
    ParamRow(grid, row++, "TNMSSpinEdit", [](bool m) {
        auto* e = new TNMSSpinEdit;
        e->SetMaxValue(1000);
        e->SetValue(250);
        return Loaded(e, m);
    });
    ParamRow(grid, row++, "TNMSBinHexEdit", [](bool m) {
        auto* e = new TNMSBinHexEdit;
        e->SetMaxLength(8);
        e->SetBaseFormat(TBaseFormat::bfBinary);
        e->SetAsInteger(0xA5);
        return Loaded(e, m);
    });
    ParamRow(grid, row++, "TNMSIPEdit", [](bool m) {
        auto* e = new TNMSIPEdit;
        e->SetText("192.168.1.10");
        return Loaded(e, m);
    });
    ParamRow(grid, row++, "TNMSCheckBox", [](bool m) {
        auto* e = new TNMSCheckBox;
        e->setText("Aktiv");
        e->setChecked(true);
        return Loaded(e, m);
    });
    ParamRow(grid, row++, "TNMSComboBox", [](bool m) {
        auto* e = new TNMSComboBox;
        e->addItems({"QAM 64", "QAM 128", "QAM 256"});
        e->setCurrentIndex(2);
        return Loaded(e, m);
    });
    ParamRow(grid, row++, "TNMSRadioGroup", [](bool m) {
        auto* e = new TNMSRadioGroup;
        e->setTitle("Modus");
        e->SetColumns(2);
        e->SetItems({"Aus", "Ein", "Auto", "Test"});
        e->SetItemIndex(2);
        return Loaded(e, m);
    });
    // After the eight rows, row is 9, one past the last control, so the spare height collects
    // below the controls instead of spreading the rows apart.
    grid->setRowStretch(row, 1);

    auto* right = new QVBoxLayout;
    auto* edits = new QGroupBox("Edits");
    auto* form = new QFormLayout(edits);
    auto* num = new TNumEdit;
    num->SetNumberFormat(TNumberFormat::nfThousands);
    num->SetDecimals(2);
    num->SetValue(1234567.891);
    form->addRow("TNumEdit", num);
    auto* eng = new TNumEdit;
    eng->SetNumberFormat(TNumberFormat::nfEngineering);
    eng->SetValue(12345);
    form->addRow("TNumEdit (eng.)", eng);
    auto* hex = new TBinHexEdit;
    hex->SetMaxLength(4);
    hex->SetAsInteger(5000);
    form->addRow("TBinHexEdit", hex);
    auto* ip = new TIPEditEx;
    form->addRow("TIPEditEx (blank)", ip);
    auto* align = new TAlignEdit;
    align->SetAlignment(Qt::AlignRight);
    align->setText("rechts");
    form->addRow("TAlignEdit", align);
    auto* mac = new TAlignMaskEdit;
    mac->SetEditMask(kMACAddressMask);
    mac->SetAlignment(Qt::AlignCenter);
    mac->setText("00A0B1C2D3E4");
    form->addRow("TAlignMaskEdit", mac);
    right->addWidget(edits);

    auto* faces = new QGroupBox("TButtonEdit faces");
    auto* fl = new QFormLayout(faces);
    // One name and style pair per face; the loop below builds one TButtonEdit for each pair, with
    // the same sample path and a minimum width of 200.
    const std::pair<const char*, TButtonEditStyle> styles[] = {
        {"stEdit", TButtonEditStyle::stEdit},   {"stOpen", TButtonEditStyle::stOpen},
        {"stSave", TButtonEditStyle::stSave},   {"stPath", TButtonEditStyle::stPath},
        {"stPlus", TButtonEditStyle::stPlus},   {"stMinus", TButtonEditStyle::stMinus},
        {"stArrow", TButtonEditStyle::stArrow}, {"stCheck", TButtonEditStyle::stCheck},
        {"stCustom", TButtonEditStyle::stCustom}};
    for (const auto& [name, style] : styles) {
        auto* b = new TButtonEdit;
        b->SetStyle(style);
        b->setText("/srv/streams/probe.ts");
        b->setMinimumWidth(200);
        fl->addRow(name, b);
    }
    right->addWidget(faces);

    auto* lamps = new QGroupBox("TNMSAlarmLED states -1, 0..8");
    auto* lg = new QGridLayout(lamps);
    lg->addWidget(new QLabel("ltStandard"), 1, 0);
    lg->addWidget(new QLabel("ltSimple"), 2, 0);
    int col = 1;
    // state and col advance together, so state -1 goes in column 1 and state 8 in column 10, ten
    // columns in all, with column 0 for the type labels.
    for (int state = -1; state <= 8; ++state, ++col) {
        lg->addWidget(new QLabel(QString::number(state)), 0, col, Qt::AlignCenter);
        // t picks the row: 0 gives ltStandard in row 1 and 1 gives ltSimple in row 2, matching the
        // labels added above the loop.
        for (int t = 0; t < 2; ++t) {
            auto* led = new TNMSAlarmLED;
            led->SetLEDType(t == 0 ? TLEDType::ltStandard : TLEDType::ltSimple);
            SetAlarmLEDState(led, state);
            lg->addWidget(led, 1 + t, col, Qt::AlignCenter);
        }
    }
    right->addWidget(lamps);
    right->addStretch();

    top->addWidget(params);
    top->addLayout(right);
    return page;
}

// A static object in an anonymous namespace: its constructor files MakePage under "controls" in
// GalleryPages() during static initialisation, before main runs.
GalleryPage page("controls", [] { return MakePage(); });

} // namespace
