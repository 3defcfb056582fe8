// Hooks on an object's events: order, consumption, changes during a dispatch and release.
#include "BHWndProcHook.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>

namespace {

// A private event type, so the loggers and Target react only to the test's own event and ignore
// whatever else the widget receives.
const QEvent::Type kPing = static_cast<QEvent::Type>(QEvent::User + 17);

// A widget that records its own handling of the test event.
class Target : public QWidget {
public:
    std::string* log = nullptr;
    bool event(QEvent* e) override
    {
        // Logged before passing on, marking where the object's own handling falls between the
        // before and after hooks.
        if (e->type() == kPing && log)
            *log += "own ";
        return QWidget::event(e);
    }
};

void Ping(QObject* o)
{
    // sendEvent delivers at once, so the whole hook chain has run, and the log is complete, when
    // Ping returns.
    QEvent e(kPing);
    QCoreApplication::sendEvent(o, &e);
}

TWndProcHookProc Logger(std::string& log, const std::string& name, bool result = false)
{
    // Captures log by reference, so the string must outlive the hook. The hook consumes, by
    // returning true, only the test event and only when result is set.
    return [&log, name, result](QObject*, QEvent* e) {
        if (e->type() == kPing)
            log += name + " ";
        return e->type() == kPing && result;
    };
}

} // namespace

TEST(BHWndProcHook, BeforeOwnAfterAndConsumption)
{
    struct Case {
        const char* name;
        bool firstConsumes;
        bool withAfter;
        std::string log;
    } cases[] = {
        {"before only", false, false, "b1 b2 own "},
        {"before and after", false, true, "b1 b2 own a1 a2 "},
        {"first before consumes", true, true, "b1 "},
    };
    // Before hooks run in registration order, then the object's own handling, then the after hooks
    // in registration order. A before hook that returns true ends the dispatch, skipping b2, the
    // own handling and both after hooks.
    for (const Case& c : cases) {
        std::string log;
        Target w;
        w.log = &log;
        // A successful registration answers a nonzero handle.
        EXPECT_NE(RegisterWndProcHook(&w, hoBeforeMsg, Logger(log, "b1", c.firstConsumes)), 0u);
        RegisterWndProcHook(&w, hoBeforeMsg, Logger(log, "b2"));
        if (c.withAfter) {
            RegisterWndProcHook(&w, hoAfterMsg, Logger(log, "a1"));
            RegisterWndProcHook(&w, hoAfterMsg, Logger(log, "a2"));
        }
        Ping(&w);
        EXPECT_EQ(log, c.log) << c.name;
    }
}

TEST(BHWndProcHook, RegisterAndUnregisterAnswers)
{
    Target w;
    std::string log;
    // A null object or an empty function registers nothing and answers handle 0.
    EXPECT_EQ(RegisterWndProcHook(nullptr, hoBeforeMsg, Logger(log, "x")), 0u);
    EXPECT_EQ(RegisterWndProcHook(&w, hoBeforeMsg, TWndProcHookProc{}), 0u);
    const TWndProcHookHandle h = RegisterWndProcHook(&w, hoBeforeMsg, Logger(log, "x"));
    ASSERT_NE(h, 0u);
    EXPECT_FALSE(UnRegisterWndProcHook(nullptr, hoBeforeMsg, h));
    // Removal needs object, chain and handle to match; each refused case misses one of them.
    EXPECT_FALSE(UnRegisterWndProcHook(&w, hoAfterMsg, h)); // other chain
    EXPECT_FALSE(UnRegisterWndProcHook(&w, hoBeforeMsg, h + 1000)); // an unknown hook reports no removal
    Target other;
    EXPECT_FALSE(UnRegisterWndProcHook(&other, hoBeforeMsg, h)); // nothing hooked there
    EXPECT_TRUE(UnRegisterWndProcHook(&w, hoBeforeMsg, h));
    EXPECT_FALSE(UnRegisterWndProcHook(&w, hoBeforeMsg, h)); // gone already
    Ping(&w);
    EXPECT_EQ(log, "");
}

TEST(BHWndProcHook, ChangesDuringADispatch)
{
    std::string log;
    Target w;
    w.log = &log;
    // b1 removes itself: the dispatch goes on with b2. b2 removes b3, which is then not called, and
    // appends b4, which runs in the same dispatch, once.
    TWndProcHookHandle h1 = 0, h3 = 0;
    h1 = RegisterWndProcHook(&w, hoBeforeMsg, [&](QObject* o, QEvent* e) {
        if (e->type() != kPing)
            return false;
        log += "b1 ";
        EXPECT_TRUE(UnRegisterWndProcHook(o, hoBeforeMsg, h1));
        return false;
    });
    bool added = false;
    RegisterWndProcHook(&w, hoBeforeMsg, [&](QObject* o, QEvent* e) {
        if (e->type() != kPing)
            return false;
        log += "b2 ";
        if (!added) {
            added = true;
            EXPECT_TRUE(UnRegisterWndProcHook(o, hoBeforeMsg, h3));
            RegisterWndProcHook(o, hoBeforeMsg, Logger(log, "b4"));
        }
        return false;
    });
    h3 = RegisterWndProcHook(&w, hoBeforeMsg, Logger(log, "b3"));
    Ping(&w);
    EXPECT_EQ(log, "b1 b2 b4 own ");
    log.clear();
    Ping(&w);
    // The second dispatch starts without b1 and b3. Since b2 no longer changes the chain, b4 runs
    // once more.
    EXPECT_EQ(log, "b2 b4 own ");
}

TEST(BHWndProcHook, NestedDispatchKeepsItsOwnPositions)
{
    std::string log;
    Target w;
    w.log = &log;
    int depth = 0;
    RegisterWndProcHook(&w, hoBeforeMsg, [&](QObject* o, QEvent* e) {
        if (e->type() != kPing)
            return false;
        log += "b1(" + std::to_string(depth) + ") ";
        // Only the outermost call sends again, so the nesting stops at depth 1.
        if (depth++ == 0)
            Ping(o); // the control's handling sends itself another event
        return false;
    });
    RegisterWndProcHook(&w, hoBeforeMsg, Logger(log, "b2"));
    RegisterWndProcHook(&w, hoAfterMsg, Logger(log, "a1"));
    Ping(&w);
    // The inner dispatch runs its whole chain, b1 to a1, before the outer one resumes at b2; each
    // dispatch keeps its own place in the chain.
    EXPECT_EQ(log, "b1(0) b1(1) b2 own a1 b2 own a1 ");
}

TEST(BHWndProcHook, FreeingAHookedControlReleasesOnTheNextLoopTurn)
{
    auto* w = new Target;
    std::string log;
    RegisterWndProcHook(w, hoBeforeMsg, Logger(log, "b"));
    // The object's record of hooks, watched through QPointer so its later deletion shows as null.
    QPointer<THookInfos> infos = TWndProcHook::Instance().Find(w);
    ASSERT_FALSE(infos.isNull());
    delete w;
    ASSERT_FALSE(infos.isNull()); // not freed during the control's destruction
    EXPECT_TRUE(infos->Released());
    // Once released, the record is no longer found for the freed object.
    EXPECT_EQ(TWndProcHook::Instance().Find(w), nullptr);
    // Processing deferred deletions is what frees the record.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(infos.isNull());
}

TEST(BHWndProcHook, DeletingTheControlFromInsideItsOwnHook)
{
    for (THookOrder order : {hoBeforeMsg, hoAfterMsg}) {
        std::string log;
        auto* w = new Target;
        w->log = &log;
        RegisterWndProcHook(w, hoBeforeMsg, Logger(log, "b0"));
        RegisterWndProcHook(w, order, [&](QObject* o, QEvent* e) {
            if (e->type() != kPing)
                return false;
            log += "kill ";
            delete o;
            return false;
        });
        RegisterWndProcHook(w, hoAfterMsg, Logger(log, "after"));
        QPointer<THookInfos> infos = TWndProcHook::Instance().Find(w);
        Ping(w);
        // Once the hook deletes the object, nothing more runs for it. As a before hook, kill skips
        // the own handling; as an after hook, it still stops the after hook registered behind it.
        EXPECT_EQ(log, order == hoBeforeMsg ? "b0 kill " : "b0 own kill ");
        // The record left by the deleted object goes with the deferred deletions, as for a plain
        // delete.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(infos.isNull());
    }
}
