#pragma once
// Helpers of the descriptor class tests: decoding one descriptor from a heap buffer of exactly its
// bytes (so AddressSanitizer catches any read past it), the round-trip checks every class must pass,
// and the malformed-payload check.
#include "DVB_Descriptors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace dvbtest {

// "0A 1B " ...
std::string HexOf(const TDynByteArray& bytes);

// Decodes bytes (one descriptor, possibly followed by more bytes) under the given specifier in force
// (-1 none). The bytes are copied into a heap buffer of exactly their size. result receives the
// factory's result; messages counts the message boxes asked for.
std::unique_ptr<TBasicDescriptor> DecodeOne(const TDynByteArray& bytes, int32_t specifier = -1,
                                            int32_t* result = nullptr, int* messages = nullptr);

// GetData gives exactly bytes; CloneDescriptor (under the same specifier) gives the same class and
// the same bytes.
::testing::AssertionResult RoundTrips(const TBasicDescriptor& d, const TDynByteArray& bytes, int32_t specifier = -1);

// Decodes bytes and checks the round trip; the object for further field checks.
// Null (with a test failure) when the factory fails or makes another class.
template <typename T>
std::unique_ptr<T> DecodeAs(const TDynByteArray& bytes, int32_t specifier = -1)
{
    int32_t result = 0;
    auto d = DecodeOne(bytes, specifier, &result);
    EXPECT_EQ(result, static_cast<int32_t>(bytes.size())) << HexOf(bytes);
    if (!d || typeid(*d) != typeid(T)) {
        ADD_FAILURE() << "not decoded as " << typeid(T).name() << ": " << HexOf(bytes);
        return nullptr;
    }
    EXPECT_TRUE(RoundTrips(*d, bytes, specifier));
    return std::unique_ptr<T>(static_cast<T*>(d.release()));
}

// A malformed descriptor: the factory gives -1 and leaves the slot empty without a message box, both
// from a buffer of exactly its bytes and with filler bytes after it.
::testing::AssertionResult RefusedAsMalformed(const TDynByteArray& bytes, int32_t specifier = -1);

} // namespace dvbtest
