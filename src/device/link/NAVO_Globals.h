#pragma once
// Common roots of the device-link class trees.

// Root of the transport classes. Carries no state; it exists so that every carrier shares one base.
class TCommonLayer {
public:
    TCommonLayer() = default;
    virtual ~TCommonLayer();
    TCommonLayer(const TCommonLayer&) = delete;
    TCommonLayer& operator=(const TCommonLayer&) = delete;
};
