/*
 * Keeps per-object chains of hook procedures and runs them from an event filter installed on the
 * hooked object. Register finds or creates the object's THookInfos and appends the procedure to
 * its before or after chain, a singly linked list of TEntry whose handles come from one
 * process-wide counter. The filter goes on with the first hook and comes off when both chains are
 * empty. Each dispatch pushes its own cursor (TLevel), so hooks may add or remove hooks, or send
 * nested events, while running. When the object is destroyed, the manager releases its THookInfos,
 * which TReleaser frees on a later turn of the event loop.
 */
#include "BHWndProcHook.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

namespace {
// Shared by every object's chains and pre-incremented, so handles are unique across the process,
// the first is 1, and 0 stays free to mean "none".
TWndProcHookHandle g_nextHandle = 0;
}

// ---- THookInfos ----

THookInfos::THookInfos(QObject* control, TWndProcHook* manager)
    : m_control(control), m_controlKey(control), m_manager(manager)
{
}

// Unless Release or the manager's destructor has already detached it, it also drops itself from
// the manager's list, so Find never returns a freed pointer.
THookInfos::~THookInfos()
{
    Uninstall();
    FreeChains();
    if (m_manager)
        m_manager->Forget(this);
}

void THookInfos::FreeChains()
{
    // Runs once for each order: hoBeforeMsg (0) and hoAfterMsg (1).
    for (int o = 0; o < 2; ++o) {
        for (TEntry* e = m_head[o]; e;) {
            TEntry* next = e->next;
            delete e;
            e = next;
        }
        m_head[o] = m_tail[o] = nullptr;
    }
    // Cursors of dispatches still on the stack would otherwise point at freed entries; null ends
    // their RunChain loops.
    for (TLevel& l : m_levels)
        l.pos[0] = l.pos[1] = nullptr;
}

void THookInfos::Install()
{
    // Once released it is never installed again, and a control whose QPointer has gone null is
    // skipped.
    if (m_hooked || m_released || !m_control)
        return;
    m_control->installEventFilter(this);
    m_hooked = true;
}

void THookInfos::Uninstall()
{
    if (!m_hooked)
        return;
    if (m_control)
        m_control->removeEventFilter(this);
    m_hooked = false;
}

TWndProcHookHandle THookInfos::Add(THookOrder order, TWndProcHookProc proc)
{
    auto* e = new TEntry;
    e->handle = ++g_nextHandle;
    e->proc = std::move(proc);
    // Appending at the tail makes hooks run in registration order.
    if (m_tail[order])
        m_tail[order]->next = e;
    else
        m_head[order] = e;
    m_tail[order] = e;
    // A running dispatch that has walked off the end of this chain sees the new hook next.
    for (TLevel& l : m_levels)
        if (!l.pos[order])
            l.pos[order] = e;
    Install();
    return e->handle;
}

bool THookInfos::Remove(THookOrder order, TWndProcHookHandle handle)
{
    TEntry* prev = nullptr;
    TEntry* e = m_head[order];
    while (e && e->handle != handle) {
        prev = e;
        e = e->next;
    }
    // An unknown handle, or one registered under the other order, leaves the chains unchanged.
    if (!e)
        return false;
    (prev ? prev->next : m_head[order]) = e->next;
    if (m_tail[order] == e)
        m_tail[order] = prev;
    // Running dispatches that would call this hook next go on with its successor.
    for (TLevel& l : m_levels)
        if (l.pos[order] == e)
            l.pos[order] = e->next;
    delete e;
    // The THookInfos itself stays in the manager's list and is reused by the next Register for
    // this object.
    if (Empty())
        Uninstall();
    return true;
}

// Idempotent. It leaves the manager's list before going to the releaser, so Find stops returning
// it and the manager's destructor cannot delete it a second time.
void THookInfos::Release()
{
    if (m_released)
        return;
    m_released = true;
    Uninstall();
    TWndProcHook* manager = m_manager;
    if (manager) {
        manager->Forget(this);
        m_manager = nullptr;
        manager->Releaser().Release(this);
    } else {
        deleteLater();
    }
}

// Advancing the cursor before the call lets Add and Remove inside the hook correct what runs next.
// m_levels[level] is read again on each step because a nested dispatch pushes onto the vector and
// may move it.
bool THookInfos::RunChain(int order, QObject* watched, QEvent* event)
{
    const size_t level = m_levels.size() - 1;
    while (TEntry* e = m_levels[level].pos[order]) {
        m_levels[level].pos[order] = e->next;
        // The hook may remove itself (or others) while it runs: call a copy.
        const TWndProcHookProc proc = e->proc;
        if (proc(watched, event) || m_released)
            return true;
    }
    return false;
}

bool THookInfos::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_control || m_released)
        return false;
    // A nested event sent from inside a hook gets its own level, so the outer walk resumes where
    // it left off.
    m_levels.push_back(TLevel{});
    m_levels.back().pos[0] = m_head[0];
    bool consumed = RunChain(0, watched, event);
    if (!consumed && m_head[1] && !m_released) {
        // After-hooks: the object's own handling runs here, then the chain; the event ends here.
        // (QObject::event is public; the widget classes only narrow its access.)
        static_cast<QObject*>(watched)->event(event);
        if (!m_released) {
            m_levels.back().pos[1] = m_head[1];
            RunChain(1, watched, event);
        }
        // Returning true keeps Qt from delivering the event to event() a second time, whatever the
        // after-hooks returned.
        consumed = true;
    }
    m_levels.pop_back();
    // Released during the dispatch (the object is being freed): nothing may touch it any more.
    return consumed || m_released;
}

// ---- TReleaser ----

TReleaser::~TReleaser()
{
    // Infos whose deleteLater has not run by exit are freed here; entries already freed read as
    // null, and deleting null does nothing.
    for (const QPointer<THookInfos>& p : m_waiting)
        delete p.data();
}

void TReleaser::Release(THookInfos* infos)
{
    // Entries freed by earlier deleteLater calls are purged, so the list does not grow without
    // bound.
    m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(), [](const auto& p) { return p.isNull(); }),
                    m_waiting.end());
    m_waiting.emplace_back(infos);
    infos->deleteLater();
}

int TReleaser::Pending() const
{
    return static_cast<int>(std::count_if(m_waiting.begin(), m_waiting.end(), [](const auto& p) { return !p.isNull(); }));
}

// ---- TWndProcHook ----

TWndProcHook& TWndProcHook::Instance()
{
    static TWndProcHook* instance = [] {
        auto* m = new TWndProcHook;
        // Freed at program end together with every hook data still there.
        std::atexit([] { delete &TWndProcHook::Instance(); });
        return m;
    }();
    return *instance;
}

TWndProcHook::~TWndProcHook()
{
    // Works on a copy with m_manager cleared, so the destructors skip Forget and the loop never
    // walks a vector that is being changed.
    const auto infos = m_infos;
    m_infos.clear();
    for (THookInfos* i : infos) {
        i->m_manager = nullptr;
        delete i;
    }
}

THookInfos* TWndProcHook::Find(QObject* control) const
{
    // Matches the stored address rather than the QPointer, so the lookup still works while the
    // object is being destroyed.
    for (THookInfos* i : m_infos)
        if (i->m_controlKey == control)
            return i;
    return nullptr;
}

void TWndProcHook::Forget(THookInfos* infos)
{
    m_infos.erase(std::remove(m_infos.begin(), m_infos.end(), infos), m_infos.end());
}

void TWndProcHook::ControlDestroyed(QObject* control)
{
    if (THookInfos* i = Find(control))
        i->Release();
}

TWndProcHookHandle TWndProcHook::Register(QObject* control, THookOrder order, TWndProcHookProc hook)
{
    // A null control, an empty procedure or an order other than the two defined ones returns
    // handle 0.
    if (!control || !hook || (order != hoBeforeMsg && order != hoAfterMsg))
        return 0;
    THookInfos* infos = Find(control);
    if (!infos) {
        infos = new THookInfos(control, this);
        m_infos.push_back(infos);
        // The connection is made only when a new THookInfos is created, once per bookkeeping
        // record.
        connect(control, &QObject::destroyed, this, [this](QObject* obj) { ControlDestroyed(obj); });
    }
    return infos->Add(order, std::move(hook));
}

bool TWndProcHook::UnRegister(QObject* control, THookOrder order, TWndProcHookHandle handle)
{
    // Handle 0 is never issued, so it is refused without any lookup.
    if (!control || handle == 0 || (order != hoBeforeMsg && order != hoAfterMsg))
        return false;
    THookInfos* infos = Find(control);
    return infos && infos->Remove(order, handle);
}

TWndProcHookHandle RegisterWndProcHook(QObject* control, THookOrder order, TWndProcHookProc hook)
{
    return TWndProcHook::Instance().Register(control, order, std::move(hook));
}

bool UnRegisterWndProcHook(QObject* control, THookOrder order, TWndProcHookHandle handle)
{
    return TWndProcHook::Instance().UnRegister(control, order, handle);
}
