#pragma once
// The program association table: table_id 0x00 on PID 0, one entry per programme with the PID of its
// PMT (programme 0: the network PID).
#include "DVB_Globals.h"

class TProgramAssociationEntry {
public:
    uint16_t program_number = 0;
    uint8_t reserved = 0; // the 3 bits above the PID
    uint16_t PID = 0;     // network_PID for programme 0, program_map_PID otherwise
};
using TPAEntryArr = std::vector<std::unique_ptr<TProgramAssociationEntry>>;

class TPASection : public TBasicSection {
public:
    TPAEntryArr Entries;
    bool ReadBody(const uint8_t* section, size_t size, TDescriptorContext& ctx) override;

protected:
    bool WriteBody(TDynByteArray& body) const override;
};

class TPATTable : public TBasicTable {
public:
    explicit TPATTable(uint8_t tableId = DVB_Const::TID_PAT) : TBasicTable(tableId) {}
    // A new empty section at LastSectionNo + 1 with table_id 0x00; its index, or -1 when full.
    int AddSection();
    TPASection* Section(int i) const { return static_cast<TPASection*>(GetSection(i)); }

protected:
    std::unique_ptr<TBasicSection> NewSection() const override { return std::make_unique<TPASection>(); }
    bool UsesDescriptors() const override { return false; }
};

class TPAT : public TSITable {
public:
    TPAT();
    void Clear() override;
    bool LoadFromPages(const TRPageInfoArr& pages) override;
    TPATTable* Table(int i) const { return static_cast<TPATTable*>(GetTable(i)); }
};

// The first entry with that programme number over the sub-tables, sections and entries in order.
TProgramAssociationEntry* FindPATEntry(const TPAT* family, uint16_t programNumber);
bool ClonePATEntry(const TProgramAssociationEntry* source, std::unique_ptr<TProgramAssociationEntry>& target);
