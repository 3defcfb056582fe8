#pragma once
// The spine of the table model: raw table pages and their identities, the transport header values of a
// sub-table, the section base, the sub-table that stores packets and reassembles and decodes its
// sections, and the table family that owns the sub-tables of one table kind.
#include "DVB_Const.h"
#include "DVB_Descriptors.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;

// ---- Transport header values a sub-table writes into its packets.
class TTSHeader {
public:
    int32_t TransportPriority = 0; // 0 or 1
    int32_t ScramblingControl = 0; // 0 to 3
};

// ---- Identity of one sub-table or page.
struct TTableIdent {
    uint16_t PID = 0;
    uint8_t TableId = 0;
    uint16_t Ext = 0;
};
using TTableIdentArr = std::vector<TTableIdent>;

// ---- One raw table page: the packets of a sub-table's sections in stream order.
class TRPageInfo {
public:
    bool Complete = false;
    int32_t SectionCount = 0;
    std::vector<bool> Present;
    uint16_t PID = 0xFFFF;
    uint8_t TID = 0xFF;
    uint16_t Ext = 0xFFFF;
    std::vector<std::string> Packets;

    void SetSectionCount(int32_t n);
    bool IsSectionPresent(int32_t i) const;
    void SetSectionPresent(int32_t i, bool value);
    bool AllSectionsPresent() const;
    TTableIdent Ident() const { return {PID, TID, Ext}; }

    // The page's record in a configuration block. A nil stream writes or reads nothing (true).
    // Reading fails (false) on a stream that ends inside the record or on counts that do not fit the
    // bytes left; the page is then left as it was.
    bool SaveToStream(TStream* stream) const;
    bool LoadFromStream(TStream* stream);
};

// The pages belong to the array: dropping the array frees them.
using TRPageInfoArr = std::vector<std::unique_ptr<TRPageInfo>>;

bool FindPage(const TRPageInfoArr& pages, uint16_t pid, uint8_t tid, uint16_t ext, int& index);
int AddPage(const TTableIdent& ident, TRPageInfoArr& pages);
// Index -1: the last page. Result: the new length, -1 for a bad index.
int DeletePage(TRPageInfoArr& pages, int index);

// ---- Section base: the long section header and the CRC.
class TBasicSection {
public:
    TBasicSection() = default;
    virtual ~TBasicSection() = default;
    TBasicSection(const TBasicSection&) = delete;
    TBasicSection& operator=(const TBasicSection&) = delete;

    uint8_t table_id = 0;
    uint8_t section_syntax_indicator = 0;
    uint8_t private_indicator = 0;
    uint8_t reserved = 0; // bits 13-12 of bytes 1-2
    uint16_t section_length = 0;
    uint16_t table_id_extension = 0;
    uint8_t reserved2 = 0; // bits 7-6 of byte 5
    uint8_t version_number = 0;
    uint8_t current_next_indicator = 0;
    uint8_t section_number = 0;
    uint8_t last_section_number = 0;
    uint32_t CRC = 0;
    bool CRCValid = false;

    // The serialised section with a leading pointer_field: section_length + 4 bytes. The stored
    // section_length is used as it is. False (and empty bytes) when the section_length leaves no room
    // for the header and the CRC, or the body does not fit.
    bool GetData(TDynByteArray& bytes) const;
    // CRC over table_id .. the last byte before the CRC of GetData; 0 when GetData fails.
    uint32_t CalcCRC() const;
    void UpdateCRC();

    // Header fields from the first eight bytes of a section (from its table_id).
    void ReadHeader(const uint8_t* section);
    // Body from byte 8 of the section of the given size (section_length + 3 bytes); false when a field
    // or loop lies outside the section or a descriptor cannot be read.
    virtual bool ReadBody(const uint8_t* section, size_t size, TDescriptorContext& ctx) = 0;

protected:
    // Appends the body (everything between last_section_number and the CRC).
    virtual bool WriteBody(TDynByteArray& body) const = 0;
};

// ---- Sub-table: one table_id with one table_id_extension on one PID.
class TBasicTable {
public:
    explicit TBasicTable(uint8_t tableId);
    virtual ~TBasicTable();
    TBasicTable(const TBasicTable&) = delete;
    TBasicTable& operator=(const TBasicTable&) = delete;

    int32_t CurCC = 0;
    int32_t CurSection = 0;
    std::array<std::array<std::string, DVB_Const::MaxSectionPackets>, DVB_Const::MaxSections> Packets;
    uint16_t PID = 0xFFFF;
    uint8_t TableId = 0;
    uint16_t Ext = 0xFFFF;
    TTSHeader Header;
    int32_t LastSectionNo = -1;
    std::array<int32_t, DVB_Const::MaxSections> SectionLength{};
    std::array<std::unique_ptr<TBasicSection>, DVB_Const::MaxSections> Sections;

    // Descriptor decode state; the family points it at its own context.
    TDescriptorContext* Context = &m_ownContext;

    TTableIdent Ident() const { return {PID, TableId, Ext}; }

    virtual void Clear();
    bool LoadFromStrings(const std::vector<std::string>& list, uint16_t ext);
    // Section number for a packet in which a section of this sub-table starts, -1 for a continuation
    // packet, -2 for a rejected packet.
    int32_t AddPacket(const std::string& packet);
    std::string GetPacket(int s, int k) const;
    int32_t GetSectionCount() const { return LastSectionNo + 1; }
    TBasicSection* GetSection(int i) const;
    void SetSection(int i, std::unique_ptr<TBasicSection> section);
    // The section_length + 3 bytes of section i from its table_id on; empty when it cannot be
    // reassembled from the stored packets.
    void GetSectionData(int i, TDynByteArray& bytes) const;
    uint32_t GetSectionCRC(int i) const;
    uint32_t CalcSectionCRC(int i) const;
    // -1 when a section cannot be read, else the number of sections with a wrong CRC.
    int32_t Decode();

protected:
    virtual std::unique_ptr<TBasicSection> NewSection() const = 0;
    // 0-based offset of this sub-table's section start in a unit-start packet stored at place k of a
    // section; -1 when the packet only continues the section (its pointer_field then counts the bytes
    // of this section in front of the next section's start).
    virtual int SectionStartOffset(const std::string& packet, int k) const;
    virtual bool UsesDescriptors() const { return true; }
    virtual bool KeepsExtension() const { return true; }
    // Puts a new section at LastSectionNo + 1 with table_id, numbering the sections (withNumbers);
    // index or -1 when full.
    int AppendSection(std::unique_ptr<TBasicSection> section, uint8_t tableId, bool withNumbers);

private:
    TDescriptorContext m_ownContext;
    int m_curSpan = 0;        // packets spanned by the section started last
    int m_lastPlace = -1;     // place of the packet stored last in that section
    uint8_t m_curTableId = 0; // table_id and table_id_extension of that section
    uint16_t m_curExt = 0xFFFF;
    bool m_haveStart = false; // a section start has been stored since the last Clear
};

// ---- Table family: one table kind of one transport stream.
class TSITable {
public:
    TSITable() = default;
    virtual ~TSITable();
    TSITable(const TSITable&) = delete;
    TSITable& operator=(const TSITable&) = delete;

    uint8_t Kind = DVB_Const::KindNone;
    std::vector<std::unique_ptr<TBasicTable>> Tables;
    std::vector<std::string> Names;

    virtual void Clear() = 0;
    virtual bool LoadFromPages(const TRPageInfoArr& pages) = 0;
    // Writes the family's pages into the raw page file; false when a write failed.
    virtual bool SaveToPageFile(const std::string& fileName);
    bool LoadFromPageFile(const std::string& fileName);
    // The family's block of a configuration file. Reading fails cleanly on a damaged block (the family
    // is then left as it was).
    bool SaveToStream(TStream* stream);
    bool LoadFromStream(TStream* stream);

    void ClearTable(int i);
    void DeleteTable(int i);
    int GetTableCount() const { return static_cast<int>(Tables.size()); }
    TBasicTable* GetTable(int i) const;
    std::string GetTableName(int i) const;
    void BuildPages(TRPageInfoArr& pages) const;

    // The descriptor decode state of every sub-table of the family.
    TDescriptorContext& DescriptorContext() { return *m_context; }
    // Uses a context shared with other families (nullptr: the family's own).
    void SetDescriptorContext(TDescriptorContext* ctx);

protected:
    // Appends a sub-table with its name; index, or -1 when the arrays disagree in length.
    int AppendTable(std::unique_ptr<TBasicTable> table, const std::string& name);
    // Deletes every sub-table from place `keep` on and shortens both arrays.
    void TruncateTables(size_t keep);
    // For a family of one sub-table: loads it from the first page of the PID and table id; true when
    // there is none, false when the sub-table is missing or does not load.
    bool LoadFirstTableFromPages(const TRPageInfoArr& pages, uint16_t pid, uint8_t tid);

private:
    TDescriptorContext m_ownContext;
    TDescriptorContext* m_context = &m_ownContext;
};
