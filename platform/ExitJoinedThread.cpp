/*
 * Runs work on a thread of its own and, when the owning object goes before the work ends, hands
 * the thread to a process-wide registry instead of detaching it. The thread sets its shared ended
 * flag under the registry's lock and notifies. The destructor reads that flag under the same lock,
 * so it either joins at once or hands the thread over, never both. JoinLeft, called at the
 * program's end, joins the handed-over threads as they finish, up to a deadline.
 */
#include "platform/ExitJoinedThread.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <utility>

namespace ulv {

struct ExitJoinedThread::Shared {
    bool ended = false; // under the registry's lock
};

namespace {

struct LeftThread {
    std::thread thread;
    std::shared_ptr<ExitJoinedThread::Shared> shared;
};

struct Registry {
    std::mutex lock;
    std::condition_variable changed;
    std::list<LeftThread> left;
};

Registry& Left()
{
    // Never destroyed: a thread that ends during the statics' destruction
    // (one nobody waited for) still finds it.
    static Registry* registry = new Registry;
    return *registry;
}

} // namespace

ExitJoinedThread::~ExitJoinedThread()
{
    if (!m_thread.joinable())
        return;
    Registry& r = Left();
    std::unique_lock g(r.lock);
    if (m_shared->ended) {
        g.unlock();
        m_thread.join();
        return;
    }
    // The work is still running, so the thread and its flag move into the registry. This leaves
    // m_thread not joinable, and its destructor then does not end the process.
    r.left.push_back({std::move(m_thread), std::move(m_shared)});
}

void ExitJoinedThread::Start(std::function<void()> work)
{
    m_shared = std::make_shared<Shared>();
    m_thread = std::thread([work = std::move(work), shared = m_shared]() mutable {
        work();
        // What the work holds goes with it, before anyone may take it as ended.
        work = nullptr;
        Registry& r = Left();
        std::lock_guard g(r.lock);
        shared->ended = true;
        r.changed.notify_all();
    });
}

void ExitJoinedThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

int ExitJoinedThread::LeftRunning()
{
    Registry& r = Left();
    std::lock_guard g(r.lock);
    int running = 0;
    for (const LeftThread& t : r.left)
        running += t.shared->ended ? 0 : 1;
    return running;
}

bool ExitJoinedThread::JoinLeft(int ms)
{
    Registry& r = Left();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock g(r.lock);
    for (;;) {
        std::list<LeftThread> ended;
        for (auto it = r.left.begin(); it != r.left.end();) {
            const auto next = std::next(it);
            if (it->shared->ended)
                ended.splice(ended.end(), r.left, it);
            it = next;
        }
        if (!ended.empty()) {
            // The threads that ended are spliced out under the lock but joined after it is
            // released, so owners and ending threads are not held up while the joins wait.
            g.unlock();
            for (LeftThread& t : ended)
                t.thread.join();
            g.lock();
            continue;
        }
        if (r.left.empty())
            return true;
        // A notify starts the scan again. A timeout returns false and leaves the threads that have
        // not ended in the registry.
        if (r.changed.wait_until(g, deadline) == std::cv_status::timeout)
            return false;
    }
}

} // namespace ulv
