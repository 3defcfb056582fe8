/*
 * Sends UI services through one replaceable THooks table, falling back to stderr, a direct call or
 * nothing when a hook is empty. An atomic counter of device-busy scopes reports only its
 * transitions between zero and nonzero.
 */
#include "CoreHooks.h"

#include <atomic>
#include <cstdio>

namespace CoreHooks {

namespace {
THooks g_hooks;
std::atomic<int> g_busy{0};
} // namespace

THooks& Hooks() { return g_hooks; }

// Resets every hook to empty, so the fallbacks apply again.
void ResetHooks() { g_hooks = THooks{}; }

void ShowPlainMessage(const std::string& text)
{
    if (g_hooks.ShowPlainMessage)
        g_hooks.ShowPlainMessage(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

void ProcessMessages()
{
    if (g_hooks.ProcessMessages) g_hooks.ProcessMessages();
}

void RunOnGuiThreadAndWait(const std::function<void()>& fn)
{
    // Without a hook, fn runs at once on the calling thread.
    if (g_hooks.RunOnGuiThreadAndWait)
        g_hooks.RunOnGuiThreadAndWait(fn);
    else if (fn)
        fn();
}

void BeginWaitCursor()
{
    if (g_hooks.BeginWaitCursor) g_hooks.BeginWaitCursor();
}

void EndWaitCursor()
{
    if (g_hooks.EndWaitCursor) g_hooks.EndWaitCursor();
}

bool IsDeviceBusy() { return g_busy.load() > 0; }

TDeviceBusy::TDeviceBusy()
{
    // Only the first of nested scopes reports busy, and only the last one to end reports idle.
    if (g_busy.fetch_add(1) == 0 && g_hooks.BusyChanged) g_hooks.BusyChanged(true);
}

TDeviceBusy::~TDeviceBusy()
{
    if (g_busy.fetch_sub(1) == 1 && g_hooks.BusyChanged) g_hooks.BusyChanged(false);
}

} // namespace CoreHooks
