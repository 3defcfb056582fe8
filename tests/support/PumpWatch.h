#pragma once
// Counts the window-message pumps of the waits that run while it lives, and those that ran with the
// device link idle (a wait that lets messages run must hold the busy mark, else the operator could start
// a second device sequence or close the main window under it). Chains the pump hook installed before.
#include "CoreHooks.h"

#include <functional>

namespace qztest {

class TPumpWatch {
public:
    TPumpWatch() : m_previous(CoreHooks::Hooks().ProcessMessages)
    {
        CoreHooks::Hooks().ProcessMessages = [this] {
            ++Pumps;
            if (!CoreHooks::IsDeviceBusy()) ++IdlePumps;
            if (m_previous) m_previous();
        };
    }
    ~TPumpWatch() { CoreHooks::Hooks().ProcessMessages = m_previous; }
    TPumpWatch(const TPumpWatch&) = delete;
    TPumpWatch& operator=(const TPumpWatch&) = delete;

    int Pumps = 0;
    int IdlePumps = 0;

private:
    std::function<void()> m_previous;
};

} // namespace qztest
