#pragma once
// The program map table: table_id 0x02, one section per programme with its PCR PID, programme
// descriptors and elementary streams. Programmes may share a PMT PID; the family keeps one sub-table
// per programme and finds each programme's section among the others in shared packets.
#include "DVB_Globals.h"

class TProgramMapEntry {
public:
    uint8_t stream_type = 0;
    uint8_t reserved = 0; // 3 bits above elementary_PID
    uint16_t elementary_PID = 0;
    uint8_t reserved2 = 0; // 4 bits above ES_info_length
    uint16_t ES_info_length = 0;
    TBasicDescriptorArray Descriptors;
};
using TPMEntryArr = std::vector<std::unique_ptr<TProgramMapEntry>>;

class TPMSection : public TBasicSection {
public:
    uint8_t reserved3 = 0; // 3 bits above PCR_PID
    uint16_t PCR_PID = 0;
    uint8_t reserved4 = 0; // 4 bits above program_info_length
    uint16_t program_info_length = 0;
    TBasicDescriptorArray Descriptors;
    TPMEntryArr Entries;
    bool ReadBody(const uint8_t* section, size_t size, TDescriptorContext& ctx) override;

protected:
    bool WriteBody(TDynByteArray& body) const override;
};

class TPMTTable : public TBasicTable {
public:
    explicit TPMTTable(uint8_t tableId = DVB_Const::TID_PMT) : TBasicTable(tableId) {}
    int AddSection();
    TPMSection* Section(int i) const { return static_cast<TPMSection*>(GetSection(i)); }

protected:
    std::unique_ptr<TBasicSection> NewSection() const override { return std::make_unique<TPMSection>(); }
    int SectionStartOffset(const std::string& packet, int k) const override;
};

class TPMT : public TSITable {
public:
    TPMT();
    bool SharedPMTPID = false;
    void Clear() override;
    bool LoadFromPages(const TRPageInfoArr& pages) override;
    // Appends a sub-table named after PID and programme; its index, or -1.
    int AddProgram(uint16_t pid, uint16_t programNumber);
    TPMTTable* Table(int i) const { return static_cast<TPMTTable*>(GetTable(i)); }
};

TProgramMapEntry* FindPMTEntryByPID(const TBasicTable* subTable, uint16_t pid);
