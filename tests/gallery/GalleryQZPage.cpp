// The base unit's page in debug mode, one gallery page per tab ("qz-page-0" .. "qz-page-7"), and the
// three remapper debug views after "Update" ("qz-debug-entries", "qz-debug-filters",
// "qz-debug-multiepid"). Two services of a DVB-S2 input in slot 1 channel 1, one of them routed with
// its video remapped; a stream destination on loopback shown as streaming.
#include "Gallery.h"

#include "Layer_UDPIPBase.h"
#include "QZ_PropFrame.h"
#include "RemapperClass.h"
#include "RemapperDebugForms.h"
#include "Remux.h"

#include "NumEdit.h"
#include "RadioGroup.h"
#include "SuperSpin.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QTabWidget>

namespace {

// Builds one elementary-stream record. PMT PID is 0x20 plus sid, PCR PID is 0x100 times sid, and
// the stream type is 2 when the PID's low byte is zero, otherwise 3. For example, sid 1 with pid
// 0x100 gives PMT 0x21, PCR 0x100 and type 2; pid 0x101 gives type 3.
TPIDData Record(uint16_t sid, uint8_t kind, uint16_t pid, const char* name, int share = 1)
{
    TPIDData r("DVB-S2", 0, 1);
    r.Kind = kind;
    r.ServiceID = sid;
    r.ServiceName = name;
    r.ProviderName = "NAVO";
    r.ServiceType = 1;
    r.PMTPID = static_cast<uint16_t>(0x20 + sid);
    r.PCRPID = static_cast<uint16_t>(0x100 * sid);
    r.PCRShareCount = 1;
    r.ESPID = pid;
    r.ESShareCount = share;
    r.StreamType = pid % 0x100 == 0 ? 2 : 3;
    return r;
}

// Each call builds a new model and a new page around it; only the view factory is static and
// shared by all of them.
TQZPropFrame* Page()
{
    static TDeviceViewFactory views;
    auto* remux = new TQZRemux(std::string(), &views);
    remux->Transport->SetHost("127.0.0.23");
    remux->Model = 6481;
    remux->Matrix = {0x00, 0x40, 0x80, 0x80, 0x00, 0x80, 0x40, 0x00, 0x04};
    remux->OutputRunning = 1;
    remux->PacketFormat = 0x10;
    remux->AddressingMode = 2;
    remux->DestIP = "127.0.0.23";
    remux->DestMAC = "00-00-00-00-00-00";
    remux->DestPort = 5004;
    TPIDRemapper& r = *remux->Remapper;
    r.SetStartPID(5000);
    // PID 0x102 appears in both services with a share count of 2, and every other PID has 1, so
    // one elementary stream is shared. Only service 1's three PIDs are routed on the next lines.
    for (uint16_t pid : {0x100, 0x101, 0x102}) r.AddServiceEntry(Record(1, PIDKind::Stream, pid, "Das Erste", pid == 0x102 ? 2 : 1));
    for (uint16_t pid : {0x200, 0x102}) r.AddServiceEntry(Record(2, PIDKind::Stream, pid, "Zweites", pid == 0x102 ? 2 : 1));
    for (uint16_t pid : {0x100, 0x101, 0x102}) r.RoutePID("DVB-S2", 0, 1, 1, pid, PIDKind::Stream);
    // h is the entry found for the service heading. It is passed to the lookup for stream 0x100,
    // whose entry is then switched to remap with 5000, the start PID set above.
    const int h = r.FindEntry(PIDKind::ServiceHeading, "DVB-S2", 0, 1, 0, 1);
    r.SetMode(r.Entry(r.FindEntry(PIDKind::Stream, "DVB-S2", h, 0x100, 0, 1)), PIDMode::Remap, 5000);
    auto* page = new TQZPropFrame(remux, "QZ-2", false, true);
    page->SetTitle("QZ - Basis Modul"); // as the base-unit tile names it
    page->SetShowFilteredServicesFlag(true);
    page->SetShowFilteredPIDsFlag(true);
    page->labSWVer->setText("V 3.21");
    page->labHWVer->setText("HW 1.04");
    page->labSerNr->setText("00004711");
    page->rgNCO->SetItemIndex(0);
    page->neNCOFreq->SetValue(40000000);
    page->UpdateNetRate();
    page->rgPCRCorrection->SetItemIndex(1);
    page->cbARPRepTime->setCurrentIndex(2);
    page->ShowMuxControl();
    page->ShowSwitches();
    page->ShowStreamingDestination();
    // Updates the counters of every input slot, 0 up to InputSlots, with the value 1.
    for (int32_t slot = 0; slot < TQZRemux::InputSlots; ++slot) page->UpdateTSCounters(slot, 1);
    page->CheckPIDs();
    page->resize(760, 760);
    return page;
}

QWidget* Tab(int tab)
{
    // Each tab page builds its own model and page, and only the remap tab gets its tree of
    // remapped PIDs fully expanded.
    TQZPropFrame* page = Page();
    page->BFPageControl->setCurrentIndex(tab);
    if (tab == TQZPropFrame::tabRemap) page->vtRemappedPIDs->expandAll();
    return page;
}

const GalleryPage t0("qz-page-0", [] { return Tab(0); });
const GalleryPage t1("qz-page-1", [] { return Tab(1); });
const GalleryPage t2("qz-page-2", [] { return Tab(2); });
const GalleryPage t3("qz-page-3", [] { return Tab(3); });
const GalleryPage t4("qz-page-4", [] { return Tab(4); });
const GalleryPage t5("qz-page-5", [] { return Tab(5); });
const GalleryPage t6("qz-page-6", [] { return Tab(6); });
const GalleryPage t7("qz-page-7", [] { return Tab(7); });

const GalleryPage entries("qz-debug-entries", [] {
    TQZPropFrame* page = Page();
    // Button1Click is the "Update" of the debug view. The widget returned is the view itself, not
    // the page that built it.
    page->EntryView()->Button1Click();
    return static_cast<QWidget*>(page->EntryView());
});
const GalleryPage filters("qz-debug-filters", [] {
    TQZPropFrame* page = Page();
    page->FilterView()->ssTSNr->SetValue(8); // the stream slot 1 channel 1 feeds
    page->FilterView()->Button1Click();
    return static_cast<QWidget*>(page->FilterView());
});
const GalleryPage shares("qz-debug-multiepid", [] {
    TQZPropFrame* page = Page();
    page->MultiEPIDView()->Button1Click();
    return static_cast<QWidget*>(page->MultiEPIDView());
});

} // namespace
