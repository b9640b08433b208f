/*
 * Moves work onto the thread of the application object. Post queues it and returns at once. Call
 * queues it and blocks until it has run, or until EndCalls stops the wait. Every Call and EndCalls
 * share one mutex and one condition variable.
 */
#include "platform/Gui.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace ulv::Gui {

bool IsUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void Post(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

namespace {
std::mutex g_callLock;
std::condition_variable g_callChanged;
bool g_callsEnded = false;
} // namespace

bool Call(const std::function<void()>& fn)
{
    if (IsUiThread()) {
        fn();
        return true;
    }
    struct Job {
        bool taken = false;
        bool done = false;
        bool abandoned = false;
    };
    // The job is shared because the queued lambda may run after Call has returned false, and it
    // must still find the flags.
    auto job = std::make_shared<Job>();
    {
        std::lock_guard g(g_callLock);
        if (g_callsEnded)
            return false;
    }
    // fn is the caller's: touched only while the caller still waits for it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [job, &fn] {
            {
                std::lock_guard g(g_callLock);
                if (job->abandoned)
                    return;
                job->taken = true;
            }
            fn();
            {
                std::lock_guard g(g_callLock);
                job->done = true;
            }
            g_callChanged.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock g(g_callLock);
    // The wait ends once fn is done, or once calls have ended before the UI thread took this job.
    // A job that was already taken is waited out even after EndCalls.
    g_callChanged.wait(g, [&] { return job->done || (g_callsEnded && !job->taken); });
    if (job->done)
        return true;
    // It is marked abandoned under the lock, so a lambda that runs later returns without touching
    // fn, which the caller no longer keeps alive.
    job->abandoned = true;
    return false;
}

void EndCalls()
{
    {
        std::lock_guard g(g_callLock);
        g_callsEnded = true;
    }
    g_callChanged.notify_all();
}

} // namespace ulv::Gui
