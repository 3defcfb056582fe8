#pragma once
// Scheduling priorities, best effort: captures and rate measurements ask for a higher priority of
// the receiving process while they run and put their helper threads below normal. Every request may
// be refused by the system (no privilege); that changes nothing else. Real-time scheduling is never
// used.

// Raises the priority of the process for its lifetime (nice value lowered by Raise, when allowed)
// and puts the previous value back at the end.
class TRaisedProcessPriority {
public:
    static constexpr int Raise = 5;
    TRaisedProcessPriority();
    ~TRaisedProcessPriority();
    TRaisedProcessPriority(const TRaisedProcessPriority&) = delete;
    TRaisedProcessPriority& operator=(const TRaisedProcessPriority&) = delete;
    // True when the system granted the higher priority.
    bool Granted() const { return m_granted; }

private:
    int m_previous = 0;
    bool m_granted = false;
};

// Thread priorities below normal for the calling thread (a few nice steps above the thread's own;
// errors ignored).
enum class TThreadPriority { Idle, Lowest };
void SetCurrentThreadPriority(TThreadPriority priority);
