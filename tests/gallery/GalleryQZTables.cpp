// The base unit's page on "PSI Tabellen" after "Tabellen erzeugen": a DVB-S input in slot 1 that analysed
// our fixture stream, both of its programmes routed, the device's own cable entry, and the five
// families built. Pages: the "Allgemein" tab, the PMT tab expanded, and the NIT editor with the
// device's entry, two entries of other transport streams (the second focused: its services with
// their pictures, one of them not visible) and two NorDig channel lists (version 2), sorted by channel
// number, or in list order with two services added after them. "qz-nid-overwrite": the NIT editor's
// export saving over an existing ".nid" file, with Qt's question in German (run it on a real screen,
// e.g. under xvfb-run with QT_QPA_PLATFORM=xcb: it grabs the whole screen).
#include "Gallery.h"

#include "BinHexEdit.h"
#include "InModPropBaseFrame.h"
#include "InputPageCore.h"
#include "NAVO_CoreLibGui.h"
#include "NAVO_Language.h"
#include "Layer_UDPIPBase.h"
#include "ModuleTiles.h"
#include "PSI_SITableTree.h"
#include "PsiFixtureStream.h"
#include "QZ_PropFrame.h"
#include "RemapperClass.h"
#include "Remux.h"
#include "TableEditFrame.h"
#include "lcQtToolkitTexts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

namespace {

// added: two services by "Service hinzufügen" instead of a click on "Kanal Nummer".
void FillNITEditor(TTableEditFrame& f, bool added)
{
    const struct {
        int32_t Id;
        const char* Name;
    } lists[] = {{1, "Nord"}, {2, "Süd"}};
    for (const auto& l : lists) {
        auto list = std::make_unique<TChListData>();
        list->ListId = l.Id;
        list->Name = l.Name;
        list->CountryCode = 0x444555; // DEU
        f.ChannelLists.push_back(std::move(list));
    }
    const struct {
        uint16_t TSID;
        double Frequency;
        uint8_t Modulation;
    } entries[] = {{0x0402, 354.0, 3}, {0x0403, 362.0, 5}};
    for (const auto& e : entries) {
        f.sbAddCDDEntryClick();
        TCableDescrData& d = *f.CableDescriptors.back();
        d.TransportStreamId = e.TSID;
        d.NetworkId = 0x0085;
        d.Frequency = TExtended80::FromDouble(e.Frequency);
        d.SymbolRate = TExtended80::FromDouble(6.9);
        d.Modulation = e.Modulation;
        d.FECOuter = 2;
        d.FECInner = 3;
    }
    const struct {
        const char* Name;
        uint16_t Id;
        uint8_t Type, Visible;
        int32_t Channel, List;
    } services[] = {{"Das Erste HD", 0x2B5C, 25, 1, 1, 1}, {"ZDF", 0x6D66, 1, 1, 2, 1},
                    {"Deutschlandfunk", 0x0D92, 2, 1, 101, 2}, {"Radio Test", 0x0D93, 2, 0, 102, 2},
                    {"Videotext", 0x0D94, 3, 1, 300, -1}, {"Service 7", 0x0D95, 7, 1, 0, -1}};
    TCableDescrData& focused = *f.CableDescriptors.back();
    for (const auto& s : services) {
        auto d = std::make_unique<TServiceData>("DVB-C", 1, 1);
        d->Name = s.Name;
        d->NameW = QString::fromUtf8(s.Name).toStdU16String();
        d->ServiceId = s.Id;
        d->ServiceType = s.Type;
        d->Visible = s.Visible;
        d->LogicalChannel = s.Channel;
        d->ChListId = s.List;
        focused.Services.push_back(std::move(d));
    }
    f.rbUseNorDigV2->setChecked(true);
    f.vtCableDescr->setCurrentIndex(f.vtCableDescr->model()->index(static_cast<int>(f.CableGridRows().size()) - 1, 0));
    if (!added) {
        f.vtServicesHeaderClick(3); // by channel number
        return;
    }
    const struct {
        const char* Name;
        const char* Id;
        const char* Channel;
    } news[] = {{"Neu Eins", "0x0D96", "401"}, {"Neu Zwei", "0x0D97", "402"}};
    for (const auto& n : news) {
        f.sbAddServiceEntry->click();
        const int row = static_cast<int>(f.ServiceGridRows().size()) - 1;
        f.vtServicesNewText(row, 0, n.Name);
        f.vtServicesNewText(row, 1, n.Id);
        f.vtServicesNewText(row, 3, n.Channel);
    }
}

QWidget* Page(int tab, bool added = false)
{
    static TDeviceViewFactory views;
    static bool registered = false;
    if (!registered) RegisterModuleTiles(views);
    registered = true;
    auto* remux = new TQZRemux(std::string(), &views);
    remux->Transport->SetHost("127.0.0.21");
    TModFrameArgs a;
    a.Model = remux;
    a.Kind = 1;
    a.SlotIndex = 0;
    a.FloatingAllowed = false;
    remux->Modules[0] = views.CreateModuleFrame("DVB-S", a);
    auto* input = dynamic_cast<TInputModPropFrame*>(remux->Modules[0]->GetPropFrame(1));

    auto* page = new TQZPropFrame(remux, "QZ-2", false, true);
    TTableEditFrame* f = page->TableEdit();
    f->bheTSID->SetAsInteger(qztest::PsiFixtureTSID);
    f->bheNetID->SetAsInteger(0x0085);
    f->SetCableDeliveryData(1, 5, 346.0, 6.9);

    const std::string ts = qztest::MakePsiFixtureStream(1, 20);
    TTSPacketList list;
    for (size_t o = 0; o + 188 <= ts.size(); o += 188) list.Add(reinterpret_cast<const uint8_t*>(ts.data() + o));
    InputPageCore::TTableLamps lamps;
    InputPageCore::AnalyseTables(list, InputPageCore::MaskAll, *input->Tables, lamps);
    static InputPageCore::TServiceTree tree;
    InputPageCore::BuildServiceTree(*input->Tables, {}, "DVB-S", 0, 1, tree,
                                    [remux](InputPageCore::TServiceNode& n) { remux->Remapper->AddServiceEntry(*n.Data); });
    tree.ForEachPIDNode([remux](InputPageCore::TServiceNode& n) {
        if (n.Data->ESPID != 0xFFFF)
            remux->Remapper->RoutePID("DVB-S", 0, 1, n.Data->ServiceID, n.Data->ESPID, n.Data->Kind);
    });
    f->btnMakeTables->click();
    page->BFPageControl->setCurrentIndex(TQZPropFrame::tabTables);
    f->PageControl->setCurrentIndex(tab);
    if (tab == TTableEditFrame::tsPMT) f->TableView(3)->ExpandAllClick();
    if (tab == TTableEditFrame::tsNITEdit) FillNITEditor(*f, added);
    page->resize(760, 760);
    return page;
}

// Saves over an existing file from the export's file dialog and grabs the screen with Qt's question.
class TOverwriteShot : public QObject {
public:
    explicit TOverwriteShot(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }
    QString Shot;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show) return false;
        if (auto* d = qobject_cast<QFileDialog*>(o)) {
            const QString existing = QDir(d->directory()).filePath("Kabelnetz Nord.nid");
            QFile f(existing);
            if (f.open(QIODevice::WriteOnly)) f.write("x");
            d->selectFile(existing);
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        } else if (auto* box = qobject_cast<QMessageBox*>(o)) {
            QTimer::singleShot(500, box, [this, box] {
                if (!Shot.isEmpty()) QGuiApplication::primaryScreen()->grabWindow(0).save(Shot);
                box->button(QMessageBox::No)->click();
                if (!Shot.isEmpty()) QCoreApplication::exit(0);
            });
        }
        return false;
    }
};

QWidget* OverwritePage()
{
    // The program's language module and Qt's catalogue of its language, as at the program's start.
    if (!LangDataModule()) {
        CreateLangDataModule();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { FreeLangDataModule(); });
    }
    LinkToolkitLanguage(*LangDataModule());
    QWidget* page = Page(TTableEditFrame::tsNITEdit);
    auto* shot = new TOverwriteShot(page);
    GalleryOwnShot() = [shot](const QString& file) { shot->Shot = file; };
    TTableEditFrame* f = static_cast<TQZPropFrame*>(page)->TableEdit();
    QTimer::singleShot(300, f, [f] { f->btnExport->click(); });
    return page;
}

const GalleryPage common("qz-psi-tables", [] { return Page(TTableEditFrame::tsCommon); });
const GalleryPage pmt("qz-psi-tables-pmt", [] { return Page(TTableEditFrame::tsPMT); });
const GalleryPage nitEdit("qz-psi-tables-niteditor", [] { return Page(TTableEditFrame::tsNITEdit); });
const GalleryPage nitAdded("qz-psi-tables-niteditor-added", [] { return Page(TTableEditFrame::tsNITEdit, true); });
const GalleryPage nidOverwrite("qz-nid-overwrite", OverwritePage);

} // namespace
