#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace ulv {

// A thread of work that may outlive its owner: a save that a stalled disk
// holds up while the window that asked for it goes. An owner that goes before
// the work ends hands the thread to the program's end, which joins it before
// the static objects the work may still use are destroyed. Never detached.
class ExitJoinedThread {
public:
    ExitJoinedThread() = default;
    // Joins the thread when its work is done, else leaves it to JoinLeft.
    ~ExitJoinedThread();
    ExitJoinedThread(const ExitJoinedThread&) = delete;
    ExitJoinedThread& operator=(const ExitJoinedThread&) = delete;

    // Runs work on a new thread; the previous one must have been joined.
    void Start(std::function<void()> work);
    // Started and not joined yet.
    bool Busy() const { return m_thread.joinable(); }
    // Waits for the work to end and joins the thread.
    void Join();

    // The program's end: waits up to `ms` for the threads whose owners went,
    // joining each that ends; true once none is left.
    static bool JoinLeft(int ms);
    // Threads whose owners went and whose work has not ended yet.
    static int LeftRunning();

    struct Shared;

private:
    std::thread m_thread;
    std::shared_ptr<Shared> m_shared;
};

} // namespace ulv
