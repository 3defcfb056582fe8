#include "ProcessPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

TRaisedProcessPriority::TRaisedProcessPriority()
{
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, 0);
    if (current == -1 && errno != 0) return;
    m_previous = current;
    m_granted = ::setpriority(PRIO_PROCESS, 0, current - Raise) == 0;
}

TRaisedProcessPriority::~TRaisedProcessPriority()
{
    if (m_granted) ::setpriority(PRIO_PROCESS, 0, m_previous);
}

void SetCurrentThreadPriority(TThreadPriority priority)
{
    // On Linux a thread id names the single thread for setpriority.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    // Mildly below the process: a helper thread at the bottom of the scale can wait for hundreds of
    // milliseconds on a busy machine, and these threads must still react promptly to their end.
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0) return;
    const int lowered = current + (priority == TThreadPriority::Idle ? 4 : 2);
    ::setpriority(PRIO_PROCESS, tid, lowered > 19 ? 19 : lowered);
}
