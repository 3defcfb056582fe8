/*
 * Test helpers that drive the descriptor factory and check what it gives back. DecodeOne copies
 * the bytes into a heap buffer of exactly their size and decodes them under a chosen private data
 * specifier, counting any messages raised. RoundTrips requires GetData to reproduce the bytes
 * exactly. It also requires CloneDescriptor, under the same specifier, to give the same class, the
 * same bytes and the same specifier. RefusedAsMalformed runs DecodeOne twice and requires a
 * refusal both times. HexOf formats bytes for the failure text.
 */
#include <gtest/gtest.h>

#include "DescFixture.h"

#include "DVB_Utils.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <typeinfo>

namespace dvbtest {

std::string HexOf(const TDynByteArray& bytes)
{
    std::string s;
    // Four chars hold two hex digits, a space and the terminator; a uint8_t never needs more.
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        s += buf;
    }
    return s;
}

std::unique_ptr<TBasicDescriptor> DecodeOne(const TDynByteArray& bytes, int32_t specifier, int32_t* result,
                                            int* messages)
{
    TDescriptorContext ctx;
    ctx.CurrentPrivateDataSpecifier = specifier;
    int count = 0;
    // Messages are only counted, never shown, so a test can require that none were raised.
    ctx.OnMessage = [&](const std::string&) { ++count; };
    // At least one byte is allocated so the array is never zero-sized; empty input still passes
    // nullptr with size 0.
    std::unique_ptr<uint8_t[]> heap(new uint8_t[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty()) std::memcpy(heap.get(), bytes.data(), bytes.size());
    std::unique_ptr<TBasicDescriptor> slot;
    const int32_t r = CreateDescriptor(ctx, slot, bytes.empty() ? nullptr : heap.get(), bytes.size());
    if (result) *result = r;
    if (messages) *messages = count;
    return slot;
}

::testing::AssertionResult RoundTrips(const TBasicDescriptor& d, const TDynByteArray& bytes, int32_t specifier)
{
    TDynByteArray out;
    if (!d.GetData(out)) return ::testing::AssertionFailure() << "GetData fails for " << HexOf(bytes);
    if (out != bytes)
        return ::testing::AssertionFailure() << "GetData gives " << HexOf(out) << "instead of " << HexOf(bytes);
    TDescriptorContext ctx;
    ctx.CurrentPrivateDataSpecifier = specifier;
    std::unique_ptr<TBasicDescriptor> copy;
    if (!CloneDescriptor(ctx, &d, copy) || !copy)
        return ::testing::AssertionFailure() << "CloneDescriptor fails for " << HexOf(bytes);
    if (typeid(*copy) != typeid(d))
        return ::testing::AssertionFailure() << "the copy is a " << typeid(*copy).name() << ", not a "
                                             << typeid(d).name();
    TDynByteArray again;
    if (!copy->GetData(again) || again != bytes)
        return ::testing::AssertionFailure() << "the copy gives " << HexOf(again) << "instead of " << HexOf(bytes);
    if (copy->PrivateDataSpecifier != d.PrivateDataSpecifier)
        return ::testing::AssertionFailure() << "the copy's specifier differs";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RefusedAsMalformed(const TDynByteArray& bytes, int32_t specifier)
{
    TDynByteArray withFiller = bytes;
    // Length is one byte, so 300 filler bytes cover any payload. A decoder reading past Length
    // would find data here, so refusal must not depend on where the buffer ends.
    withFiller.insert(withFiller.end(), 300, 0xA5);
    for (const TDynByteArray* b : std::initializer_list<const TDynByteArray*>{&bytes, &withFiller}) {
        int32_t result = 0;
        int messages = 0;
        auto d = DecodeOne(*b, specifier, &result, &messages);
        if (result != -1 || d)
            return ::testing::AssertionFailure() << "accepted " << HexOf(bytes) << (b == &bytes ? "" : "(with filler)")
                                                 << " as " << (d ? typeid(*d).name() : "nothing");
        if (messages != 0) return ::testing::AssertionFailure() << "a message box for " << HexOf(bytes);
    }
    return ::testing::AssertionSuccess();
}

} // namespace dvbtest
