// Pages of the PSI/SI table view over the shared captures, fully expanded and as tall as all their rows:
// the NIT and PMT of test-005 (all its tables sit packed on one PID; the pages are moved to the
// families' standard PIDs), the PMT of test-015 and the NIT and SDT of test-184 (which carries no PMT).
#include "DVB_NIT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "Gallery.h"
#include "PSI_SITableTree.h"
#include "Remux_Utils.h"

#include <QTreeView>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

std::string Capture(const char* name) { return std::string(QZ_TESTDATA_DIR) + "/ts/" + name; }

// The pages of table id tid found on pid, moved to the family's PID.
void Collect(const char* file, uint16_t pid, uint8_t tid, uint16_t familyPid, TRPageInfoArr& pages)
{
    std::ifstream in(Capture(file), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TTSPacketList list;
    for (size_t i = 0; i + 188 <= bytes.size(); i += 188)
        list.Add(reinterpret_cast<const uint8_t*>(bytes.data() + i));
    TRPageInfoArr found;
    CollectTablePagesOf(list, found, pid, 0xFFFF, tid);
    for (auto& p : found) {
        p->PID = familyPid;
        pages.push_back(std::move(p));
    }
}

template <typename Family>
QWidget* View(const char* file, uint16_t pid, std::initializer_list<uint8_t> tids, uint16_t familyPid)
{
    static std::vector<std::unique_ptr<TSITable>> keep;
    auto family = std::make_unique<Family>();
    TRPageInfoArr pages;
    for (uint8_t tid : tids)
        Collect(file, pid, tid, familyPid, pages);
    family->LoadFromPages(pages);
    auto* form = new TPSISITableTreeForm;
    form->Table = family.get();
    form->ShowTable();
    form->ExpandAllClick();
    // Every row visible in one grab.
    const int rows = static_cast<int>(form->Tree().NodeCount()) + 2;
    const int rowHeight = std::max(form->TableTree->sizeHintForRow(0), 16);
    form->resize(1000, std::min(rows * rowHeight + 40, 30000));
    keep.push_back(std::move(family));
    return form;
}

const GalleryPage nit005("fieldview-005-nit",
                         [] { return View<TNIT>("tables/test-005.pack.ts", 0x00C8, {0x40, 0x41}, 0x0010); });
const GalleryPage pmt005("fieldview-005-pmt", [] { return View<TPMT>("tables/test-005.pack.ts", 0x00C8, {0x02}, 0x0100); });
const GalleryPage pmt015("fieldview-015-pmt", [] { return View<TPMT>("tables/test-015.pack.ts", 0x00C8, {0x02}, 0x0100); });
const GalleryPage nit184("fieldview-184-nit", [] {
    return View<TNIT>("dvbt_france_nit_lcn_sdt46_test-184.ts", 0x0010, {0x40, 0x41}, 0x0010);
});
const GalleryPage sdt184("fieldview-184-sdt", [] {
    return View<TSDT>("dvbt_france_nit_lcn_sdt46_test-184.ts", 0x0011, {0x42, 0x46}, 0x0011);
});

} // namespace
