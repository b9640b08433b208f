#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <utility>

namespace ulv {

// Hands items to a handler on the thread of `context`, giving them at most
// `turnMs` of any one turn of that thread's event loop. An item offered while
// the turn still has time is handled at once; once the turn's time is spent,
// items wait here, in order, and are handled over the next turns, with the
// loop's timers, drawing and input between. Items still waiting when the
// queue goes are destroyed unhandled.
//
// The port's reader posts a chunk per event; in a flood the loop would hand
// all the chunks that came while the window was busy (or waiting for a core)
// to it in one go, megabytes before anything else gets a turn.
template <typename Item>
class TurnPacedQueue {
public:
    TurnPacedQueue(QObject* context, std::function<void(Item&)> handle, qint64 turnMs)
        : m_handle(std::move(handle))
        , m_turnMs(turnMs)
        , m_turnEnd(new QTimer(context))
        , m_drain(new QTimer(context))
    {
        m_turnEnd->setSingleShot(true);
        m_turnEnd->setInterval(0);
        QObject::connect(m_turnEnd, &QTimer::timeout, context, [this] { m_turn.invalidate(); });
        m_drain->setSingleShot(true);
        m_drain->setInterval(0);
        QObject::connect(m_drain, &QTimer::timeout, context, [this] { Drain(); });
    }
    ~TurnPacedQueue()
    {
        delete m_turnEnd;
        delete m_drain;
    }
    TurnPacedQueue(const TurnPacedQueue&) = delete;
    TurnPacedQueue& operator=(const TurnPacedQueue&) = delete;

    void Offer(Item item)
    {
        if (m_waiting.empty() && !TurnSpent()) {
            m_handle(item);
            return;
        }
        m_waiting.push_back(std::move(item));
        if (!m_drain->isActive())
            m_drain->start();
    }
    size_t Waiting() const { return m_waiting.size(); }

private:
    // The time this turn of the loop gives items is used up. A turn starts
    // with the first item handled in it and ends when the loop next looks at
    // its timers.
    bool TurnSpent()
    {
        if (!m_turn.isValid()) {
            m_turn.start();
            m_turnEnd->start();
            return false;
        }
        return m_turn.elapsed() >= m_turnMs;
    }

    void Drain()
    {
        QElapsedTimer spent;
        spent.start();
        while (!m_waiting.empty()) {
            // Off the queue first: a handler that runs the loop (a message
            // box) may bring this back meanwhile.
            Item item = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_handle(item);
            if (spent.elapsed() >= m_turnMs)
                break;
        }
        if (!m_waiting.empty() && !m_drain->isActive())
            m_drain->start();
    }

    std::function<void(Item&)> m_handle;
    qint64 m_turnMs;
    // Children of the context, so that they live on its thread.
    QTimer* m_turnEnd;
    QTimer* m_drain;
    QElapsedTimer m_turn;
    std::deque<Item> m_waiting;
};

} // namespace ulv
