#pragma once
// The few services the core layers need from the GUI. The core never calls Qt; the program installs
// these hooks at start-up (src/app), tests install recording fakes. Every hook has a harmless default.
#include <functional>
#include <string>

namespace CoreHooks {

struct THooks {
    // The class library's plain message box (default: the text on stderr).
    std::function<void(const std::string& text)> ShowPlainMessage;
    // Processes pending window messages once (default: nothing). Used by Delay and every waiting loop.
    std::function<void()> ProcessMessages;
    // Runs fn on the GUI thread and waits for it (default: runs it inline on the calling thread).
    std::function<void(const std::function<void()>& fn)> RunOnGuiThreadAndWait;
    // The hourglass cursor (default: nothing).
    std::function<void()> BeginWaitCursor;
    std::function<void()> EndWaitCursor;
    // Called with true when the first device sequence starts and false when the last one ends, so the
    // GUI can disable the actions that would start another one (default: nothing).
    std::function<void(bool busy)> BusyChanged;
};

// The installed hooks; assign members to install. ResetHooks restores every default.
THooks& Hooks();
void ResetHooks();

void ShowPlainMessage(const std::string& text);
void ProcessMessages();
void RunOnGuiThreadAndWait(const std::function<void()>& fn);
void BeginWaitCursor();
void EndWaitCursor();

// Busy state of the device link. A device transaction or multi-step sequence holds a TDeviceBusy for
// its whole run; waits inside it pump messages, and the GUI must not start a second sequence meanwhile
// (it asks IsDeviceBusy, and BusyChanged tells it when to grey out its actions). Nesting is allowed.
bool IsDeviceBusy();

class TDeviceBusy {
public:
    TDeviceBusy();
    ~TDeviceBusy();
    TDeviceBusy(const TDeviceBusy&) = delete;
    TDeviceBusy& operator=(const TDeviceBusy&) = delete;
};

// Shows the hourglass for its lifetime.
class TWaitCursor {
public:
    TWaitCursor() { BeginWaitCursor(); }
    ~TWaitCursor() { EndWaitCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace CoreHooks
