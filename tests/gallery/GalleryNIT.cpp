// Pages of the channel-list dialog and the service-rename pop-up.
#include "ChListFrm.h"
#include "DVBServiceFrm.h"
#include "Gallery.h"
#include "ISO_3166_1.h"

namespace {

TChannelLists& SampleLists()
{
    // Built once on the first call. Each row becomes an owned TChListData holding its id, its name
    // and the country code from ISO3166CodeToInt; the sample codes are written in both upper and
    // lower case.
    static TChannelLists lists = [] {
        TChannelLists l;
        const struct {
            int32_t id;
            const char* name;
            const char* country;
        } rows[] = {{1, "Basis", "DNK"}, {2, "Sport und Nachrichten", "deu"}, {17, "Nordic", "NOR"}, {255, "Regional", "aut"}};
        for (const auto& r : rows) {
            auto list = std::make_unique<TChListData>();
            list->ListId = r.id;
            list->Name = r.name;
            list->CountryCode = ISO3166CodeToInt(r.country);
            l.push_back(std::move(list));
        }
        return l;
    }();
    return lists;
}

// Each form built for this page gets the same static lists, which outlive every form.
const GalleryPage chlist("chlist", [] { return new TChListForm(nullptr, SampleLists()); });

const GalleryPage dvbservice("dvbservice", [] {
    auto* popup = new TDVBServiceFrm;
    popup->SetNames("Das Erste HD", "ARD");
    return popup;
});

} // namespace
