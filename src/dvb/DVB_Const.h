#pragma once
// Fixed values of the PSI/SI tables: packet and section sizes, the well-known PIDs and table ids, and
// the kinds of the table families.
#include <cstdint>
#include <vector>

using TDynByteArray = std::vector<uint8_t>;

namespace DVB_Const {

constexpr int TSPacketSize = 188;
constexpr int TSPayloadSize = 184;
constexpr uint8_t SyncByte = 0x47;

// Largest section_length the system accepts for the long-form tables.
constexpr int MaxSectionLength = 1021;
// A sub-table holds up to this many sections of up to this many packets each.
constexpr int MaxSections = 24;
constexpr int MaxSectionPackets = 6;

// 0xFFFF as a PID or table_id_extension argument: any.
constexpr uint16_t AnyValue = 0xFFFF;

constexpr uint16_t PID_PAT = 0x0000;
constexpr uint16_t PID_CAT = 0x0001;
constexpr uint16_t PID_NIT = 0x0010;
constexpr uint16_t PID_SDT = 0x0011;

constexpr uint8_t TID_PAT = 0x00;
constexpr uint8_t TID_CAT = 0x01;
constexpr uint8_t TID_PMT = 0x02;
constexpr uint8_t TID_NIT_Actual = 0x40;
constexpr uint8_t TID_NIT_Other = 0x41;
constexpr uint8_t TID_SDT_Actual = 0x42;
constexpr uint8_t TID_SDT_Other = 0x46;

// Kinds of the table families.
constexpr uint8_t KindNone = 0;
constexpr uint8_t KindNIT = 1;
constexpr uint8_t KindSDT = 2;
constexpr uint8_t KindPAT = 3;
constexpr uint8_t KindPMT = 4;
constexpr uint8_t KindCAT = 5;

// Descriptor tags the table code itself looks at.
constexpr uint8_t TagPrivateDataSpecifier = 0x5F;
constexpr int32_t PrivateDataSpecifierNorDig = 0x29;

} // namespace DVB_Const
