// The base unit's page on "PSI Tabellen" after "Tabellen erzeugen": a DVB-S input in slot 1 that analysed
// our fixture stream, both of its programmes routed, the device's own cable entry, and the five
// families built. Pages: the "Allgemein" tab, and the PMT tab expanded.
#include "Gallery.h"

#include "BinHexEdit.h"
#include "InModPropBaseFrame.h"
#include "InputPageCore.h"
#include "Layer_UDPIPBase.h"
#include "ModuleTiles.h"
#include "PSI_SITableTree.h"
#include "PsiFixtureStream.h"
#include "QZ_PropFrame.h"
#include "RemapperClass.h"
#include "Remux.h"
#include "TableEditFrame.h"

#include <QPushButton>
#include <QTabWidget>

namespace {

QWidget* Page(int tab)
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
    page->resize(760, 760);
    return page;
}

const GalleryPage common("qz-psi-tables", [] { return Page(TTableEditFrame::tsCommon); });
const GalleryPage pmt("qz-psi-tables-pmt", [] { return Page(TTableEditFrame::tsPMT); });
const GalleryPage nitEdit("qz-psi-tables-niteditor", [] { return Page(TTableEditFrame::tsNITEdit); });

} // namespace
