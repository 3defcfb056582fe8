// Arbitrary descriptor loops into the descriptor factory. Byte 0 picks the private data specifier in
// force (none, 0x28 or 0x29); the rest is one descriptor loop. Every object created must give back its
// own input bytes through GetData, and a copy through CloneDescriptor must be of the same class with
// the same bytes.
#include "DVB_Descriptors.h"
#include "DVB_Utils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const int32_t kSpecifiers[] = {-1, 0x28, 0x29};
    TDescriptorContext ctx;
    ctx.CurrentPrivateDataSpecifier = kSpecifiers[data[0] % 3];
    ctx.OnMessage = [](const std::string&) {};
    // The loop in a heap buffer of exactly its size, so any read past it is caught.
    const size_t n = size - 1;
    std::unique_ptr<uint8_t[]> loop(new uint8_t[n ? n : 1]);
    if (n) std::memcpy(loop.get(), data + 1, n);
    size_t pos = 0;
    while (pos < n) {
        const int32_t specifierInForce = ctx.CurrentPrivateDataSpecifier;
        std::unique_ptr<TBasicDescriptor> d;
        const int32_t used = CreateDescriptor(ctx, d, loop.get() + pos, n - pos);
        if (used < 0) {
            if (d) std::abort(); // a failing descriptor leaves the slot empty
            break;
        }
        if (!d || used < 2 || static_cast<size_t>(used) > n - pos || d->Length + 2 != used) std::abort();
        const TDynByteArray input(loop.get() + pos, loop.get() + pos + used);
        TDynByteArray out;
        if (!d->GetData(out) || out != input) std::abort();
        TDescriptorContext copyCtx;
        copyCtx.CurrentPrivateDataSpecifier = specifierInForce;
        copyCtx.OnMessage = [](const std::string&) {};
        std::unique_ptr<TBasicDescriptor> copy;
        if (!CloneDescriptor(copyCtx, d.get(), copy) || !copy) std::abort();
        if (typeid(*copy) != typeid(*d)) std::abort();
        TDynByteArray again;
        if (!copy->GetData(again) || again != input) std::abort();
        pos += static_cast<size_t>(used);
    }
    return 0;
}
