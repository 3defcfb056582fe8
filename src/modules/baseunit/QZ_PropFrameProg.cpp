// The tab "Programmierung" of the base-unit page: options of the PID filters and the PSI/SI carousel,
// the EIT and TDT/TOT sources, and the programming run. The whole run is one device sequence: while it
// waits, nothing else may start on the device, load or save a configuration, or change the lists.
#include "QZ_PropFrame.h"

#include "CarouselPages.h"
#include "CoreHooks.h"
#include "FormRows.h"
#include "NumEdit.h"
#include "OutputTables.h"
#include "RadioGroup.h"
#include "RemapperClass.h"
#include "Remux.h"
#include "TableEditFrame.h"
#include "lcQtLang.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace QZPropTexts {
// Texts of the programming run's error box. The run picks one of the first three by which steps
// failed and adds each step's failure detail on its own line below it. The last two stop the run
// before anything is sent, when a ticked source box has no usable source in its list.
QString strsERRProgramming = "Programmierung der PID-Filter und PSI/SI-Tabellen fehlgeschlagen!";
QString strsERRProgFilter = "Programmierung der PID-Filter fehlgeschlagen!";
QString strsERRProgTables = "Programmierung der PSI/SI-Tabellen fehlgeschlagen!";
QString strsNoEITSource = "Für \"EIT übernehmen\" ist kein Transportstrom gewählt!";
QString strsNoTDTSource = "Für \"TDT/TOT übernehmen\" ist kein Transportstrom gewählt!";
} // namespace QZPropTexts

namespace {
// Item indices of rgProgOptions, in the order of its three items. rgProgOptionsClick and
// btnPrgTablesClick both work out from them whether filters, tables or both take part.
enum { progFilters = 0, progTables = 1, progBoth = 2 };
// PIDs given temporary pass entries for the chosen EIT and TDT/TOT source streams during the
// filter download.
constexpr uint16_t kPIDEIT = 0x12;
constexpr uint16_t kPIDTDT = 0x14;
// Item data role that holds a source item's module type. The slot-and-channel code (slot index x
// 16 + channel) is the item's user data set by addItem.
constexpr int kSourceRole = Qt::UserRole + 1; // slot index x 16 + channel

// Whole-number edit with its range and starting value, at most 70 pixels wide. The object name
// lets the language lookup find it.
TNumEdit* IntEdit(const char* name, int min, int max, int value)
{
    auto* e = new TNumEdit;
    e->setObjectName(name);
    e->SetDecimals(0);
    e->SetMinValue(min);
    e->SetMaxValue(max);
    e->SetValue(value);
    e->setMaximumWidth(70);
    return e;
}

QCheckBox* Box(const char* name, const QString& text, bool checked)
{
    auto* b = new QCheckBox(text);
    b->setObjectName(name);
    b->setChecked(checked);
    return b;
}

// Removes the temporary pass entries of the EIT and TDT/TOT sources when the filter download ends.
class TExtraPIDs {
public:
    // With a null remapper, Add does nothing and records nothing, so the destructor then has
    // nothing to remove.
    explicit TExtraPIDs(TPIDRemapper* r) : m_r(r) {}
    // Runs when the block in ProgramFilters closes, right after DownloadPIDTables returns, whether
    // it succeeded or not. Each pass entry added here is removed exactly once.
    ~TExtraPIDs()
    {
        for (const auto& e : m_added) m_r->RemoveExtraPID(e.Module, e.Slot, e.Channel, e.PID);
    }
    void Add(const std::string& module, int slot, int channel, uint16_t pid)
    {
        if (!m_r) return;
        m_r->AddExtraPID(module, slot, channel, pid);
        m_added.push_back({module, slot, channel, pid});
    }
    // Copying is deleted so that two objects can never remove the same entries.
    TExtraPIDs(const TExtraPIDs&) = delete;
    TExtraPIDs& operator=(const TExtraPIDs&) = delete;

private:
    struct TEntry {
        std::string Module;
        int Slot, Channel;
        uint16_t PID;
    };
    TPIDRemapper* m_r;
    std::vector<TEntry> m_added;
};
} // namespace

void TQZPropFrame::BuildProgrammingTab(QWidget* tab)
{
    auto* l = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;
    // Every text is a named widget: the language finds it by its name.
    const auto group = [tab](const char* name, const QString& title) {
        auto* g = new QGroupBox(title, tab);
        g->setObjectName(name);
        return g;
    };
    auto* gRate = group("gbRepetitionRates", "Tabellen-Wiederholrate");
    auto* fr = new QFormLayout(gRate);
    // The PAT/PMT cycle starts at 200 ms, inside the carousel's cycle limits.
    nePATTime = IntEdit("nePATTime", TCarouselOptions::CycleMin, TCarouselOptions::CycleMax, 200);
    AddFormRow(fr, "labPATTime", "PAT/PMT Zyklus [ms]:", nePATTime);
    // Each rate edit with its object name and default rate: PAT and PMT start at 4, SDT, NIT and
    // CAT at 1.
    const std::pair<TNumEdit**, std::pair<const char*, int>> rates[] = {
        {&nePATRate, {"nePATRate", 4}}, {&nePMTRate, {"nePMTRate", 4}}, {&neSDTRate, {"neSDTRate", 1}},
        {&neNITRate, {"neNITRate", 1}}, {&neCATRate, {"neCATRate", 1}}};
    for (const auto& [edit, def] : rates) {
        *edit = IntEdit(def.first, TCarouselOptions::RateMin, TCarouselOptions::RateMax, def.second);
        (*edit)->setEnabled(false);
        // For example "nePATRate" becomes "PATRate", giving the label name "labPATRate" and the
        // text "PAT:".
        const QString rate = QString(def.first).mid(2); // "PATRate" ...
        AddFormRow(fr, "lab" + rate, rate.left(3) + ":", *edit);
    }
    row->addWidget(gRate);

    auto* right = new QVBoxLayout;
    auto* gTables = group("gbTables", "PSI/SI-Tabellen");
    auto* lt = new QHBoxLayout(gTables);
    cbNIT = Box("cbNIT", "NIT", true);
    cbSDT = Box("cbSDT", "SDT", true);
    cbPAT = Box("cbPAT", "PAT", true);
    cbPMT = Box("cbPMT", "PMT", true);
    cbCAT = Box("cbCAT", "CAT", true);
    for (QCheckBox* b : {cbNIT, cbSDT, cbPAT, cbPMT, cbCAT}) lt->addWidget(b);
    lt->addStretch(1);
    right->addWidget(gTables);
    auto* gFilter = group("gbFilterOptions", "Filter Optionen");
    auto* lf = new QVBoxLayout(gFilter);
    cbClockSignal = Box("cbClockSignal", "Clock Signal Control", false);
    cbNullPackets = Box("cbNullPackets", "Null Packet Replacement", false);
    lf->addWidget(cbClockSignal);
    lf->addWidget(cbNullPackets);
    right->addWidget(gFilter);
    right->addStretch(1);
    row->addLayout(right, 1);
    l->addLayout(row);

    rgProgOptions = new TRadioGroup;
    rgProgOptions->setObjectName("rgProgOptions");
    rgProgOptions->setTitle("Programmierung");
    rgProgOptions->SetColumns(3);
    rgProgOptions->SetItems({"PID Filter", "PSI/SI Tabellen", "PID Filter und PSI/SI Tabellen"});
    rgProgOptions->SetItemIndex(progBoth);
    l->addWidget(rgProgOptions);

    // Builds one source group: a check box and a list of transport streams. The box text depends
    // on boxName: "cbIncludeEIT" contains "EIT" and gets the EIT text, any other name gets the
    // TDT/TOT text. The list stays empty until its box is ticked.
    auto source = [l, group](const char* name, const char* title, QCheckBox*& box, const char* boxName,
                             QComboBox*& list, const char* listName) {
        auto* g = group(name, title);
        auto* lg = new QHBoxLayout(g);
        box = Box(boxName, QString::fromUtf8("%1 übernehmen aus Transportstrom von").arg(
                               QString(boxName).contains("EIT") ? "EIT" : "TDT/TOT"),
                  false);
        list = new QComboBox;
        list->setObjectName(listName);
        list->setMinimumContentsLength(36);
        lg->addWidget(box);
        lg->addWidget(list, 1);
        l->addWidget(g);
    };
    source("gbEIT", "Event Information Table", cbIncludeEIT, "cbIncludeEIT", cbEITModule, "cbEITModule");
    // In a Qt title, "&&" shows a single ampersand instead of marking a mnemonic.
    source("gbTDTTOT", "Time && Date Table / Time Offset Table", cbIncludeTDTTOT, "cbIncludeTDTTOT", cbTDTTOTModule,
           "cbTDTTOTModule");
    l->addStretch(1);

    auto* bottom = new QHBoxLayout;
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    btnPrgTables = new QPushButton("&Programmieren");
    btnPrgTables->setObjectName("btnPrgTables");
    bottom->addWidget(ProgressBar1, 1);
    bottom->addWidget(btnPrgTables);
    l->addLayout(bottom);

    // Handlers are connected only after every control exists. The closing call sets the enabled
    // state of the options for the default item progBoth.
    rgProgOptions->OnClick = [this] { rgProgOptionsClick(); };
    connect(cbIncludeEIT, &QCheckBox::toggled, this, [this] { cbIncludeEITClick(); });
    connect(cbIncludeTDTTOT, &QCheckBox::toggled, this, [this] { cbIncludeTDTTOTClick(); });
    connect(btnPrgTables, &QPushButton::clicked, this, [this] { btnPrgTablesClick(); });
    rgProgOptionsClick();
}

// Only the option boxes are affected. For example, item 0 (filters only) disables the five table
// boxes and enables the two filter options. The source boxes stay enabled whatever the item.
void TQZPropFrame::rgProgOptionsClick()
{
    const int item = rgProgOptions->ItemIndex();
    const bool tables = item == progTables || item == progBoth;
    const bool filters = item == progFilters || item == progBoth;
    for (QCheckBox* b : {cbNIT, cbSDT, cbPAT, cbPMT, cbCAT}) b->setEnabled(tables);
    cbClockSignal->setEnabled(filters);
    cbNullPackets->setEnabled(filters);
}

// The list is cleared on every call and refilled only when ticked and a model exists, so unticking
// empties it. Item data is the slot index x 16 + channel: slot index 3, channel 2 gives 50. The
// module type goes under kSourceRole.
void TQZPropFrame::FillSourceList(QComboBox* list, bool ticked)
{
    list->clear();
    if (!ticked || !m_remux) return;
    for (const TTSSourceItem& item : TSSourceItems(*m_remux)) {
        list->addItem(QString::fromStdString(item.Text()), item.SlotIndex * 16 + item.Channel);
        list->setItemData(list->count() - 1, QString::fromStdString(item.ModuleType), kSourceRole);
    }
}

// The list shows the source items present when the box was ticked. Untick and tick again to
// refresh it.
void TQZPropFrame::cbIncludeEITClick() { FillSourceList(cbEITModule, cbIncludeEIT->isChecked()); }

void TQZPropFrame::cbIncludeTDTTOTClick() { FillSourceList(cbTDTTOTModule, cbIncludeTDTTOT->isChecked()); }

// Decodes the current item's code: 50 gives slot index 3 and channel 2. No current item,
// non-numeric data or a negative code returns false with both outputs -1. A decoded slot outside
// InputSlots, or a channel other than 1 or 2, returns false but leaves the decoded values in the
// outputs.
bool TQZPropFrame::ChosenSource(const QComboBox* list, int& slotIndex, int& channel)
{
    slotIndex = channel = -1;
    const int i = list->currentIndex();
    if (i < 0 || i >= list->count()) return false;
    bool ok = false;
    const int code = list->itemData(i).toInt(&ok);
    if (!ok || code < 0) return false;
    slotIndex = code / 16;
    channel = code % 16;
    return slotIndex >= 0 && slotIndex < TQZRemux::InputSlots && (channel == 1 || channel == 2);
}

bool TQZPropFrame::HasSection(const TSITable* table, int subTable, int section)
{
    return ::HasSection(table, subTable, section);
}

// The maximum is kept at least 1, because a QProgressBar whose minimum and maximum are both 0
// shows a busy indicator. The position is clamped, so (7, 5) shows full. repaint draws at once, so
// the bar moves while the transfer still runs inside this call.
void TQZPropFrame::ShowProgress(int32_t position, int32_t maximum)
{
    ProgressBar1->setMaximum(std::max(maximum, 1));
    ProgressBar1->setValue(std::clamp(position, 0, std::max(maximum, 1)));
    ProgressBar1->repaint();
}

// Returns false with an empty detail when there is no model. The option byte comes from the two
// filter option boxes.
bool TQZPropFrame::ProgramFilters()
{
    m_progDetail.clear();
    ProgressBar1->setValue(0);
    if (!m_remux) return false;
    const uint8_t option = FilterOptionByte(cbClockSignal->isChecked(), cbNullPackets->isChecked());
    bool ok = false;
    {
        TExtraPIDs extra(m_remux->Remapper.get());
        int slot = -1, ch = -1;
        // The module type comes from kSourceRole of the current item, slot and channel from
        // ChosenSource. An unticked box, or a source that does not decode, adds nothing.
        const auto add = [&](QCheckBox* box, QComboBox* list, uint16_t pid) {
            if (box->isChecked() && ChosenSource(list, slot, ch))
                extra.Add(list->itemData(list->currentIndex(), kSourceRole).toString().toStdString(), slot, ch, pid);
        };
        add(cbIncludeEIT, cbEITModule, kPIDEIT);
        add(cbIncludeTDTTOT, cbTDTTOTModule, kPIDTDT);
        ok = m_remux->DownloadPIDTables(
            option, [this](int32_t p, int32_t n) { ShowProgress(p, n); }, &m_progDetail);
    }
    ProgressBar1->setValue(0);
    return ok;
}

// Uploads the generator's current tables; this method does not rebuild them. btnPrgTablesClick
// calls MakeTables first. Returns false with an empty detail when the model or the generator is
// missing.
bool TQZPropFrame::ProgramTables()
{
    m_progDetail.clear();
    ProgressBar1->setValue(0);
    TTableEditFrame* generator = TableEdit();
    if (!m_remux || !generator) return false;
    const TOutputTables& tables = generator->Tables();
    TCarouselOptions o;
    o.NIT = cbNIT->isChecked();
    o.SDT = cbSDT->isChecked();
    o.PAT = cbPAT->isChecked();
    o.PMT = cbPMT->isChecked();
    o.CAT = cbCAT->isChecked();
    o.CycleMs = nePATTime->AsInteger();
    o.PATRate = nePATRate->AsInteger();
    o.PMTRate = nePMTRate->AsInteger();
    o.SDTRate = neSDTRate->AsInteger();
    o.NITRate = neNITRate->AsInteger();
    o.CATRate = neCATRate->AsInteger();
    // The carousel image is built from the generator's tables, the ticked tables, the cycle and
    // the per-table rates in the edits.
    const TCarousel carousel = BuildCarousel(tables, o);
    const bool ok = m_remux->UploadSICarousel(
        carousel.Image, [this](int32_t p, int32_t n) { ShowProgress(p, n); }, &m_progDetail);
    ProgressBar1->setValue(0);
    return ok;
}

// Does nothing while the device is busy. The button stays disabled for the whole run and is
// enabled again on every return path by TEnableAgain's destructor. PID conflicts stop the run
// after CheckPIDsWithMessage has shown its box.
void TQZPropFrame::btnPrgTablesClick()
{
    if (!m_remux || CoreHooks::IsDeviceBusy()) return;
    btnPrgTables->setEnabled(false);
    struct TEnableAgain {
        QPushButton* Button;
        ~TEnableAgain() { Button->setEnabled(true); }
    } enableAgain{btnPrgTables};
    CoreHooks::TWaitCursor wait;
    if (CheckPIDsWithMessage() > 0) return;

    const int item = rgProgOptions->ItemIndex();
    const bool filters = item == progFilters || item == progBoth;
    const bool tables = item == progTables || item == progBoth;
    // A ticked source box needs its source before anything is sent.
    int slot = -1, ch = -1;
    if (filters && cbIncludeEIT->isChecked() && !ChosenSource(cbEITModule, slot, ch)) {
        lcLang().ShowMessageDialog(QZPropTexts::strsNoEITSource, mtError, MsgBtn(mbOK));
        return;
    }
    if (filters && cbIncludeTDTTOT->isChecked() && !ChosenSource(cbTDTTOTModule, slot, ch)) {
        lcLang().ShowMessageDialog(QZPropTexts::strsNoTDTSource, mtError, MsgBtn(mbOK));
        return;
    }

    bool filtersOk = true, tablesOk = true;
    std::string filterDetail, tableDetail;
    {
        // One device sequence over both steps: every transfer inside counts as its step.
        TQZBaseRemux::TSequence seq(*m_remux);
        // If the sequence cannot be opened, the run ends without a message and the button is
        // enabled again.
        if (!seq) return;
        if (filters) {
            filtersOk = ProgramFilters();
            // The filter detail is copied before the table step clears m_progDetail. The table
            // step still runs when the filters failed.
            filterDetail = m_progDetail;
        }
        if (tables) {
            m_progDetail.clear();
            // A generator that could not build its tables (it said why) fails the tables' step.
            TTableEditFrame* generator = TableEdit();
            // Short-circuits: without a generator, or when MakeTables fails, ProgramTables is not
            // called and the table detail stays empty.
            tablesOk = generator && generator->MakeTables() && ProgramTables();
            tableDetail = m_progDetail;
        }
    }
    // For example, failed filters with detail "X" and good tables give strsERRProgFilter followed
    // by a new line and "X". If both steps succeed, no box is shown.
    QString text;
    if (!filtersOk && !tablesOk)
        text = QZPropTexts::strsERRProgramming;
    else if (!filtersOk)
        text = QZPropTexts::strsERRProgFilter;
    else if (!tablesOk)
        text = QZPropTexts::strsERRProgTables;
    if (text.isEmpty()) return;
    for (const std::string* d : {&filterDetail, &tableDetail})
        if (!d->empty()) text += "\n" + QString::fromStdString(*d);
    lcLang().ShowMessageDialog(text, mtError, MsgBtn(mbOK));
}
