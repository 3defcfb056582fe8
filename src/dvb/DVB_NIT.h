#pragma once
// The network information table on PID 0x0010: table_id 0x40 for the actual network (sub-table 0),
// 0x41 for another network (sub-table 1), with network descriptors and one entry per transport stream.
#include "DVB_Globals.h"

class TTransportStreamEntry {
public:
    uint16_t transport_stream_id = 0;
    uint16_t original_network_id = 0;
    uint8_t reserved_future_use = 0; // 4 bits
    uint16_t transport_descriptors_length = 0;
    TBasicDescriptorArray Descriptors;
};
using TTSEntryArr = std::vector<std::unique_ptr<TTransportStreamEntry>>;

class TNISection : public TBasicSection {
public:
    uint8_t reserved_future_use = 0; // 4 bits above network_descriptors_length
    uint16_t network_descriptors_length = 0;
    uint8_t reserved_future_use2 = 0; // 4 bits above transport_stream_loop_length
    uint16_t transport_stream_loop_length = 0;
    TBasicDescriptorArray Descriptors;
    TTSEntryArr Entries;
    bool ReadBody(const uint8_t* section, size_t size, TDescriptorContext& ctx) override;

protected:
    bool WriteBody(TDynByteArray& body) const override;
};

class TNITTable : public TBasicTable {
public:
    explicit TNITTable(uint8_t tableId = DVB_Const::TID_NIT_Actual) : TBasicTable(tableId) {}
    int AddSection(uint8_t tableId);
    TNISection* Section(int i) const { return static_cast<TNISection*>(GetSection(i)); }

protected:
    std::unique_ptr<TBasicSection> NewSection() const override { return std::make_unique<TNISection>(); }
};

class TNIT : public TSITable {
public:
    TNIT();
    void Clear() override;
    bool LoadFromPages(const TRPageInfoArr& pages) override;
    TNITTable* Table(int i) const { return static_cast<TNITTable*>(GetTable(i)); }
};
