#pragma once
// The conditional access table on PID 0x0001: table_id 0x01, a loop of descriptors (normally CA
// descriptors naming the EMM PIDs). Its header bytes 3-4 are reserved: the section keeps them, the
// sub-table's Ext stays 0xFFFF.
#include "DVB_Globals.h"

class TCASection : public TBasicSection {
public:
    TBasicDescriptorArray Descriptors;
    bool ReadBody(const uint8_t* section, size_t size, TDescriptorContext& ctx) override;

protected:
    bool WriteBody(TDynByteArray& body) const override;
};

class TCATTable : public TBasicTable {
public:
    explicit TCATTable(uint8_t tableId = DVB_Const::TID_CAT) : TBasicTable(tableId) {}
    int AddSection(uint8_t tableId);
    TCASection* Section(int i) const { return static_cast<TCASection*>(GetSection(i)); }

protected:
    std::unique_ptr<TBasicSection> NewSection() const override { return std::make_unique<TCASection>(); }
    bool KeepsExtension() const override { return false; }
};

class TCAT : public TSITable {
public:
    TCAT();
    void Clear() override;
    bool LoadFromPages(const TRPageInfoArr& pages) override;
    TCATTable* Table(int i) const { return static_cast<TCATTable*>(GetTable(i)); }
};
