#pragma once
// The descriptor model: the base class of every descriptor, the raw-payload classes, the factory that
// picks the class by tag (and, for two private tags, by the private data specifier in force), and the
// decode context that carries the state of one sub-table decode.
#include "DVB_Const.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// State shared by the descriptors of one sub-table decode: the private data specifier in force, the
// tags met that have no class, and where messages go. A table family owns one; several families may
// share one. The owner installs the callbacks; the factory's length errors go to the plain message box
// while no receiver is installed.
struct TDescriptorContext {
    // While true, every sub-table decode clears UnknownDescriptorTags first and reports them after.
    bool CheckUnknownDescriptors = true;
    // Tags met since the last clear that have no class, each once, in order of first appearance.
    std::vector<uint8_t> UnknownDescriptorTags;
    // private_data_specifier of the last private data specifier descriptor parsed; -1 none.
    int32_t CurrentPrivateDataSpecifier = -1;

    // Receives the report of unrecognised tags ("Unknown Descriptor(s): 0x15 0xff ").
    std::function<void(const std::string& text)> OnUnknownDescriptors;
    // Receives the factory's length errors ("Error #2: Length = 6 < DescLen = 10 (+2)"); empty: the
    // plain message box shows them.
    std::function<void(const std::string& text)> OnMessage;

    void ClearUnknownDescriptorTags() { UnknownDescriptorTags.clear(); }
    bool AddUnknownDescriptorTag(uint8_t tag);
    // The report text; empty when no tag is listed.
    std::string UnknownDescriptorsText() const;
    // Hands the report text to OnUnknownDescriptors when the list is not empty; the list stays.
    void ReportUnknownDescriptors();
    void ResetPrivateDataSpecifier() { CurrentPrivateDataSpecifier = -1; }
    void Message(const std::string& text) const;
};

class TBasicDescriptor {
public:
    TBasicDescriptor() = default;
    virtual ~TBasicDescriptor() = default;
    TBasicDescriptor(const TBasicDescriptor&) = delete;
    TBasicDescriptor& operator=(const TBasicDescriptor&) = delete;

    uint8_t Tag = 0;
    uint8_t Length = 0;                 // payload bytes after the two header bytes
    int32_t PrivateDataSpecifier = -1;  // the specifier under which the class gives meaning to its tag

    // Exactly Length + 2 bytes: tag, length, payload from the fields. False (and empty bytes) when the
    // fields need more room than Length gives or a stored count exceeds what is held.
    virtual bool GetData(TDynByteArray& bytes) const = 0;
    // Reads the fields from the descriptor bytes (tag and length included), at most size bytes; Length
    // is already set. False when a field lies past the end of the bytes.
    virtual bool SetData(const uint8_t* bytes, size_t size) = 0;
    bool SetData(const TDynByteArray& bytes) { return SetData(bytes.data(), bytes.size()); }
};

using TBasicDescriptorArray = std::vector<std::unique_ptr<TBasicDescriptor>>;

// Keeps the payload as received: the tags 0x80 to 0xFE.
class TUserDefinedDescriptor : public TBasicDescriptor {
public:
    TDynByteArray Payload;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

// Every other tag without a class of its own.
class TUnknownDescriptor : public TUserDefinedDescriptor {};

// ---- Tag table of the factory.
using TDescriptorCreateFn = std::unique_ptr<TBasicDescriptor> (*)();

enum class TDescriptorTagKind {
    Catalogue,      // a tag of the published standards with a decoding class
    Reserved,       // reserved range 0x73-0x78, 0x7A-0x7F: raw payload, not reported
    UserDefined,    // 0x80-0xFE: raw payload unless a private class applies
    Unassigned      // 0x00, 0x01, 0x15-0x3F, 0x67-0x69, 0xFF: raw payload, reported
};

TDescriptorTagKind GetDescriptorTagKind(uint8_t tag);

// The creator of a class, for the tag table: RegisterDescriptorClass(0x48, &NewDescriptorOf<TServiceDescriptor>).
template <typename T>
std::unique_ptr<TBasicDescriptor> NewDescriptorOf()
{
    return std::make_unique<T>();
}

// The factory's class table. Each group of descriptor classes enters its classes in the table's set-up
// (Ordinary[tag] = &NewDescriptorOf<TClass>; private classes into Private).
struct TDescriptorClassTable {
    struct TPrivateClass {
        int32_t Specifier;
        uint8_t Tag;
        TDescriptorCreateFn Create;
    };
    std::array<TDescriptorCreateFn, 256> Ordinary{};
    std::vector<TPrivateClass> Private;
};

// Classes register here. A catalogue tag without a registered class keeps its payload raw (as a
// TUnknownDescriptor that is not reported). A private class applies to its tag only while its
// specifier is in force; it takes precedence over the tag's ordinary class.
// Both return the class registered before (nullptr: none); registering nullptr removes a class.
TDescriptorCreateFn RegisterDescriptorClass(uint8_t tag, TDescriptorCreateFn create);
TDescriptorCreateFn RegisterPrivateDescriptorClass(int32_t specifier, uint8_t tag, TDescriptorCreateFn create);

// Creates the descriptor that starts at bytes[0] (the bytes may run on past it). On success slot
// holds the new object and the result is Length + 2; -1 when fewer bytes remain than the descriptor
// needs (a message goes to the context) or when the class finds a field past the end; slot is then
// left empty. A private data specifier descriptor sets the context's specifier for the descriptors
// that follow, from its parsed value; one shorter than the four bytes of the value fails.
int32_t CreateDescriptor(TDescriptorContext& ctx, std::unique_ptr<TBasicDescriptor>& slot, const uint8_t* bytes,
                         size_t size);
inline int32_t CreateDescriptor(TDescriptorContext& ctx, std::unique_ptr<TBasicDescriptor>& slot,
                                const TDynByteArray& bytes)
{
    return CreateDescriptor(ctx, slot, bytes.data(), bytes.size());
}

// Reads one descriptor loop of loopLength bytes from bytes[pos], appending to list; pos advances.
// The descriptors may use the bytes up to size (the section's end); false when the factory fails or a
// descriptor ends past the loop.
bool ReadDescriptorLoop(TDescriptorContext& ctx, TBasicDescriptorArray& list, const uint8_t* bytes, size_t size,
                        size_t& pos, size_t loopLength);
// Appends the GetData bytes of every descriptor present; false when one of them fails.
bool AppendDescriptorData(const TBasicDescriptorArray& list, TDynByteArray& out);
// Size of the GetData bytes of every descriptor present (Length + 2 each).
size_t DescriptorLoopSize(const TBasicDescriptorArray& list);
