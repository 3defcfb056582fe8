#pragma once
// Watching the events of any object without subclassing it: hook procedures registered per object run
// before or after the object's own event handling; a hook that returns true consumes the event. One
// process-wide manager keeps the hooked objects; each has a THookInfos that sits in front of the object
// as its event filter. When a hooked object is destroyed its THookInfos is released and freed on the
// next turn of the event loop, never during the object's destruction.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QEvent;

enum THookOrder { hoBeforeMsg = 0, hoAfterMsg = 1 };

// The hook procedure: the hooked object and its event; true = handled (consumed).
using TWndProcHookProc = std::function<bool(QObject* control, QEvent* event)>;
// A hook's identity (std::function has none): returned by RegisterWndProcHook, 0 = none.
using TWndProcHookHandle = uint64_t;

// 0 for a nil control or an empty procedure; otherwise appends the hook to
// the control's chain of that order and returns its handle.
TWndProcHookHandle RegisterWndProcHook(QObject* control, THookOrder order, TWndProcHookProc hook);
// Removes the hook of that handle from the control's chain; true only when a hook was removed.
bool UnRegisterWndProcHook(QObject* control, THookOrder order, TWndProcHookHandle handle);

class TWndProcHook;

// The hooks of one object and the dispatcher that runs them.
class THookInfos : public QObject {
public:
    THookInfos(QObject* control, TWndProcHook* manager);
    ~THookInfos() override;

    TWndProcHookHandle Add(THookOrder order, TWndProcHookProc proc);
    bool Remove(THookOrder order, TWndProcHookHandle handle);
    bool Empty() const { return !m_head[0] && !m_head[1]; }
    void Release();
    bool Released() const { return m_released; }
    QObject* Control() const { return m_control; }
    int Depth() const { return static_cast<int>(m_levels.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TEntry {
        TWndProcHookHandle handle = 0;
        TWndProcHookProc proc;
        TEntry* next = nullptr;
    };
    struct TLevel {
        TEntry* pos[2] = {nullptr, nullptr};
    };
    void Install();
    void Uninstall();
    bool RunChain(int order, QObject* watched, QEvent* event);
    void FreeChains();

    QPointer<QObject> m_control;
    QObject* m_controlKey; // the object's address, for the manager's lookups after it is gone
    TEntry* m_head[2] = {nullptr, nullptr};
    TEntry* m_tail[2] = {nullptr, nullptr};
    std::vector<TLevel> m_levels; // one per running dispatch (nesting)
    bool m_hooked = false;
    bool m_released = false;
    TWndProcHook* m_manager;

    friend class TWndProcHook;
};

// Frees released THookInfos on the next turn of the event loop.
class TReleaser {
public:
    ~TReleaser();
    void Release(THookInfos* infos);
    // Released infos not freed yet.
    int Pending() const;

private:
    std::vector<QPointer<THookInfos>> m_waiting;
};

// The manager: one THookInfos per hooked object.
class TWndProcHook : public QObject {
public:
    ~TWndProcHook() override;
    static TWndProcHook& Instance();

    TWndProcHookHandle Register(QObject* control, THookOrder order, TWndProcHookProc hook);
    bool UnRegister(QObject* control, THookOrder order, TWndProcHookHandle handle);
    THookInfos* Find(QObject* control) const;
    TReleaser& Releaser() { return m_releaser; }

private:
    TWndProcHook() = default;
    void ControlDestroyed(QObject* control);
    void Forget(THookInfos* infos);

    std::vector<THookInfos*> m_infos;
    TReleaser m_releaser;

    friend class THookInfos;
};
