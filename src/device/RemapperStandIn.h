#pragma once
// Placeholder for the PID remapper until its unit is part of the build: the model only clears it.
class TPIDRemapper {
public:
    void Clear() {}
};
