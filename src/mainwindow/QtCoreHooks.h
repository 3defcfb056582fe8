#pragma once
// The Qt side of the core hooks.
#include <functional>

// Installs the plain message box (the program's title as caption, no icon, one OK button), message
// pumping, calls of worker threads run on the GUI thread (the worker waits), and the wait cursor.
void InstallQtCoreHooks();

// The GUI-thread call on its own: runs fn inline on the GUI thread, otherwise as a blocking queued call
// on the application object.
void RunOnQtGuiThreadAndWait(const std::function<void()>& fn);
