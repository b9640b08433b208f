/*
 * Tests the command queue against a simulated module through the SessionSim fixture, which opens
 * the port, injects faults (delays, errors, silence, numeric results) and records what the module
 * heard and when. Each test queues commands whose callbacks log replies into Replies, waits with
 * Until, then checks the order, the spacing and the content of the replies. HeldBox takes the
 * message-box service over, so a model-mismatch message blocks the queue's thread until the test
 * releases it. Worker tasks run through session->Exchange beside the queue, to show that neither
 * takes the other's reply.
 */
#include "SessionSim.h"

#include "platform/MessageBox.h"
#include "core/at/CommandQueue.h"
#include "pages/data/core/TcpIpScripts.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace ulv;
using namespace std::chrono_literals;

namespace {

class CommandQueueSim : public test::SessionSim {
protected:
    struct Replies {
        std::mutex lock;
        std::vector<std::pair<QString, QString>> got; // command, reply
        // The callback captures this, so a Replies object must outlive every callback it hands
        // out; each test keeps it on the stack until the replies have arrived.
        CommandRequest::Callback For(const QString& command)
        {
            return [this, command](const QString& reply) {
                std::lock_guard g(lock);
                got.emplace_back(command, reply);
            };
        }
        std::size_t Count()
        {
            std::lock_guard g(lock);
            return got.size();
        }
    };

    // Arrival time of the n-th command line the module heard.
    std::vector<sim::SimModule::Clock::time_point> CommandTimes()
    {
        std::vector<sim::SimModule::Clock::time_point> times;
        // An entry is counted once however many CRs it holds, so the times line up with commands
        // only while each command line arrives in an entry of its own.
        for (const auto& entry : ReceivedLog())
            if (entry.bytes.find('\r') != std::string::npos)
                times.push_back(entry.time);
        return times;
    }
};

// A message box that stays open until the test closes it.
class HeldBox : public MessageBoxService {
public:
    // The comma operator saves the previous service before installing this one; the destructor
    // puts the saved one back.
    HeldBox() { m_previous = GetMessageBoxService(), SetMessageBoxService(this); }
    ~HeldBox() override { SetMessageBoxService(m_previous); }
    // Records the text, wakes the test's waits, then blocks the caller until Release; resetting
    // m_released lets one Release through one Show, and a Release made before Show waits lets the
    // next Show return at once. The answer is always IDOK.
    int Show(const QString& text, const QString&, unsigned) override
    {
        std::unique_lock l(m_lock);
        m_texts << text;
        m_changed.notify_all();
        m_changed.wait(l, [&] { return m_released; });
        m_released = false;
        return IDOK;
    }
    void Release()
    {
        std::lock_guard l(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    QStringList Texts()
    {
        std::lock_guard l(m_lock);
        return m_texts;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    QStringList m_texts;
    bool m_released = false;
    MessageBoxService* m_previous;
};

} // namespace

TEST_F(CommandQueueSim, CommandsQueuedAtOnceGoOutInOrderEachAfterThePreviousReply)
{
    ASSERT_TRUE(Open());
    // ATH's OK comes 400 ms late, which the spacing check below measures.
    AddFault("ATH | delay 400");
    Replies replies;
    CommandQueue& queue = session->Queue();
    queue.Start();
    for (const char* c : {"AT+CLCC", "ATH", "AT+CLVL?"})
        queue.Queue(CommandRequest::Command(c, replies.For(c)));
    ASSERT_TRUE(Until([&] { return replies.Count() == 3; }));
    EXPECT_EQ(sim().Commands(), (std::vector<std::string>{"AT+CLCC", "ATH", "AT+CLVL?"}));
    const auto times = CommandTimes();
    ASSERT_EQ(times.size(), 3u);
    // AT+CLVL? waits for the delayed OK of ATH.
    EXPECT_GE(times[2] - times[1], 400ms);
    // Held while got is read, since callbacks append to it under the same lock.
    std::lock_guard g(replies.lock);
    EXPECT_EQ(replies.got[0].first, "AT+CLCC");
    EXPECT_TRUE(replies.got[0].second.contains("OK"));
    EXPECT_EQ(replies.got[1].first, "ATH");
    EXPECT_TRUE(replies.got[1].second.contains("OK"));
    EXPECT_FALSE(replies.got[1].second.contains("+CLVL"));
    EXPECT_EQ(replies.got[2].first, "AT+CLVL?");
    EXPECT_TRUE(replies.got[2].second.contains("+CLVL: ")) << replies.got[2].second.toStdString();
}

TEST_F(CommandQueueSim, AFailedCommandHandsItsOwnReplyNotAnEarlierOne)
{
    struct Case {
        const char* fault;
        bool empty;       // the callback's reply is empty
        const char* holds; // else it holds this
        std::chrono::milliseconds nextAfter;
    };
    // With error and cme the failed reply ends at once and AT follows without delay; a silent ATH
    // is handed on empty only once the queue gives up on it.
    const Case cases[] = {
        {"ATH | error", false, "ERROR", 0ms},
        {"ATH | cme 3", false, "+CME ERROR: 3", 0ms},
        {"ATH | silent", true, "", 2950ms}, // arrival times carry a little jitter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // A fresh module per case, so no fault from the last case is left in place.
        Restart(sim::Family::Gsm);
        ASSERT_TRUE(Open());
        AddFault(c.fault);
        Replies replies;
        CommandQueue& queue = session->Queue();
        queue.Start();
        for (const char* cmd : {"AT+CLVL?", "ATH", "AT"})
            queue.Queue(CommandRequest::Command(cmd, replies.For(cmd)));
        // The longer wait leaves room for the silent case's time-out.
        ASSERT_TRUE(Until([&] { return replies.Count() == 3; }, 30000));
        std::lock_guard g(replies.lock);
        // got[1] is ATH's reply because the callbacks come in queue order; it must not hold the
        // +CLVL rows answered just before it.
        const QString reply = replies.got[1].second;
        EXPECT_FALSE(reply.contains("+CLVL")) << reply.toStdString();
        if (c.empty)
            EXPECT_TRUE(reply.isEmpty()) << reply.toStdString();
        else
            EXPECT_TRUE(reply.contains(c.holds)) << reply.toStdString();
        const auto times = CommandTimes();
        ASSERT_EQ(times.size(), 3u);
        EXPECT_GE(times[2] - times[1], c.nextAfter);
    }
}

// Under ATV0 the module answers "0" or "4" and a lone CR: the queue's reply
// ends there, as at OK or ERROR, rather than running into its time-out with
// nothing handed on; the rows before the result come with it.
TEST_F(CommandQueueSim, UnderNumericResultsARepliesEndsAtItsNumericResult)
{
    ASSERT_TRUE(Open());
    AddFault("ATH | error");
    Replies replies;
    CommandQueue& queue = session->Queue();
    queue.Start();
    // (A command already waiting is not queued twice: each is another.)
    const char* commands[] = {"ATV0", "AT+CLVL?", "ATH", "AT", "ATV1", "AT+CSQ"};
    for (const char* c : commands)
        queue.Queue(CommandRequest::Command(c, replies.For(c)));
    ASSERT_TRUE(Until([&] { return replies.Count() == std::size(commands); }, 60000));
    // A reply that ran into its time-out is handed on empty.
    std::lock_guard g(replies.lock);
    // ATV0 is already answered numerically, AT+CLVL? gives its rows before a numeric result, the
    // failing ATH gives 4, AT gives 0, ATV1 is answered in words again and AT+CSQ follows as
    // usual.
    const char* holds[] = {"0\r", "+CLVL: ", "4\r", "0\r", "\r\nOK\r\n", "+CSQ: "};
    for (std::size_t i = 0; i < std::size(commands); ++i)
        EXPECT_TRUE(replies.got[i].second.contains(holds[i]))
            << commands[i] << ": " << replies.got[i].second.toStdString();
    EXPECT_FALSE(replies.got[0].second.contains("OK")) << "the module spoke numeric results";
}

TEST_F(CommandQueueSim, ACommandLongerThanTheOldRecordGoesOutWhole)
{
    ASSERT_TRUE(Open());
    sim().With([](sim::ModemEngine& e) { e.State().echo = false; });
    // A 209-character command; Received() equal to it plus CR LF shows it reached the module in
    // one piece.
    const QString longCommand = "AT+CMGS=\"" + QString(200, '7') + "\"";
    std::atomic<bool> done{false};
    CommandQueue& queue = session->Queue();
    queue.Start();
    queue.Queue(CommandRequest::Command(longCommand, [&](const QString&) { done = true; }));
    ASSERT_TRUE(Until([&] { return done.load(); }));
    EXPECT_EQ(QString::fromStdString(Received()), longCommand + "\r\n");
}

TEST_F(CommandQueueSim, TheMismatchMessageHoldsBackLaterRequestsUntilItIsClosed)
{
    ASSERT_TRUE(Open());
    HeldBox box;
    CommandQueue& queue = session->Queue();
    queue.Start();
    queue.Start(); // a second start changes nothing
    std::atomic<bool> answered{false};
    // The mismatch request is served on the queue's thread, which shows the box there and waits in
    // it.
    queue.Queue(CommandRequest::ModelMismatch());
    queue.Queue(CommandRequest::Command("AT", [&](const QString&) { answered = true; }));
    ASSERT_TRUE(Until([&] { return box.Texts().size() == 1; }));
    EXPECT_EQ(box.Texts().front(),
        "The module model is not matching! Please restart, select correct model and try again!");
    // The thread sits in the box: the command behind it is still queued.
    EXPECT_EQ(queue.Pending(), 1u);
    EXPECT_TRUE(sim().Commands().empty());
    box.Release();
    ASSERT_TRUE(Until([&] { return answered.load(); }));
    EXPECT_EQ(sim().Commands(), std::vector<std::string>{"AT"});
    // A second mismatch shows the message again.
    queue.Queue(CommandRequest::ModelMismatch());
    ASSERT_TRUE(Until([&] { return box.Texts().size() == 2; }));
    box.Release();
    queue.Stop();
}

TEST_F(CommandQueueSim, ANoticeFloodKeepsOneReadWaitingAndTheQueueServesOthers)
{
    Restart(sim::Family::Umts, "RX50C01");
    ASSERT_TRUE(Open());
    CommandQueue& queue = session->Queue();
    queue.Start();
    // Each notice asks for a read, as the TCP/UDP page does.
    TcpIpShared shared;
    // The page's open connection is set so that HandleReceivedLine acts on the injected notices.
    shared.openConnection = kPageConnectionId;
    std::atomic<int> notices{0};
    std::size_t mostWaiting = 0;
    session->AddLineListener([&](const QString& line) {
        if (line.contains("+JIURC: \"recv\""))
            ++notices;
        // Each notice queues a read; mostWaiting is the largest Pending seen right after a Queue
        // call.
        HandleReceivedLine(shared, line, session->Gate().Running(), [&](int id) {
            queue.Queue(ReadRequest(id));
            mostWaiting = std::max(mostWaiting, queue.Pending());
        });
    });
    std::string flood;
    // 3000 notices in one burst, far more than the queue answers while they arrive.
    for (int i = 0; i < 3000; ++i)
        flood += "\r\n+JIURC: \"recv\",0\r\n";
    sim().InjectBytes(flood);
    ASSERT_TRUE(Until([&] { return notices.load() == 3000; }, 60000)) << notices.load();
    // At most one read waits, because a request already waiting is not queued again.
    EXPECT_LE(mostWaiting, 1u);
    // The queue is not clogged: another command is answered as usual.
    Replies replies;
    queue.Queue(CommandRequest::Command("AT+CSQ", replies.For("AT+CSQ")));
    ASSERT_TRUE(Until([&] { return replies.Count() == 1; }, 60000));
    std::lock_guard g(replies.lock);
    EXPECT_TRUE(replies.got[0].second.contains("+CSQ:")) << replies.got[0].second.toStdString();
}

TEST_F(CommandQueueSim, CloseKeepsAMismatchMessageQueuedBehindAnother)
{
    // The port closes because of the mismatch: the user must still be told.
    ASSERT_TRUE(Open());
    HeldBox box;
    CommandQueue& queue = session->Queue();
    queue.Start();
    queue.Queue(CommandRequest::ModelMismatch());
    ASSERT_TRUE(Until([&] { return box.Texts().size() == 1; }));
    queue.Queue(CommandRequest::Command("AT+CGMR"));
    queue.Queue(CommandRequest::ModelMismatch());
    // Close drops the AT+CGMR but keeps the second mismatch, so Pending is 1.
    session->Close();
    EXPECT_EQ(queue.Pending(), 1u);
    box.Release();
    ASSERT_TRUE(Until([&] { return box.Texts().size() == 2; }));
    box.Release();
    // The dropped AT+CGMR never reached the module.
    EXPECT_TRUE(sim().Commands().empty());
    queue.Stop();
}

TEST_F(CommandQueueSim, CloseDropsWhatWasQueuedForThePort)
{
    ASSERT_TRUE(Open());
    HeldBox box;
    CommandQueue& queue = session->Queue();
    queue.Start();
    queue.Queue(CommandRequest::ModelMismatch());
    queue.Queue(CommandRequest::Command("AT+CGMR"));
    ASSERT_TRUE(Until([&] { return box.Texts().size() == 1; }));
    // The first mismatch is already on screen and AT+CGMR was for this port, so nothing is left to
    // wait.
    session->Close();
    EXPECT_EQ(queue.Pending(), 0u);
    box.Release();
    // The queue stays started across the close and serves the reopened port.
    ASSERT_TRUE(Open());
    Replies replies;
    queue.Queue(CommandRequest::Command("AT+CSQ", replies.For("AT+CSQ")));
    ASSERT_TRUE(Until([&] { return replies.Count() == 1; }));
    // What was queued before the close would have gone out before this.
    EXPECT_EQ(sim().Commands(), std::vector<std::string>{"AT+CSQ"});
}

TEST_F(CommandQueueSim, AQueuedCommandWaitsForTheRunningTaskAndTakesNoneOfItsReply)
{
    ASSERT_TRUE(Open());
    AddFault("AT+CGMR | delay 400");
    QString taskReply;
    std::atomic<bool> taskDone{false};
    // The task runs on a worker; Exchange keeps waiting only while the token is active.
    ASSERT_TRUE(session->Workers().Start([&](TaskGate::Token& t) {
        ExchangeSpec e;
        e.command = "AT+CGMR";
        session->Exchange([&] { return t.Active(); }, e, taskReply);
        taskDone = true;
    }));
    // The queue starts only after the task's command is out, so its AT+CSQ must wait for the
    // delayed reply.
    ASSERT_TRUE(WaitForCommand("AT+CGMR", 30s));
    Replies replies;
    session->Queue().Start();
    session->Queue().Queue(CommandRequest::Command("AT+CSQ", replies.For("AT+CSQ")));
    ASSERT_TRUE(Until([&] { return taskDone.load() && replies.Count() == 1; }));
    EXPECT_EQ(sim().Commands(), (std::vector<std::string>{"AT+CGMR", "AT+CSQ"}));
    // TZ20A01 is the simulated module's AT+CGMR answer: the task got it and the queued command did
    // not.
    EXPECT_TRUE(taskReply.contains("TZ20A01")) << taskReply.toStdString();
    EXPECT_FALSE(taskReply.contains("+CSQ")) << taskReply.toStdString();
    std::lock_guard g(replies.lock);
    EXPECT_TRUE(replies.got[0].second.contains("+CSQ:")) << replies.got[0].second.toStdString();
    EXPECT_FALSE(replies.got[0].second.contains("TZ20A01")) << replies.got[0].second.toStdString();
}

TEST_F(CommandQueueSim, ATaskStartedWhileAQueuedCommandIsOutWaitsForItsReply)
{
    // The task's first step empties the received text and sends; done while
    // the queued command's answer is on its way, the queued command would
    // lose it and take the task's.
    ASSERT_TRUE(Open());
    AddFault("AT+CGMR | delay 400");
    Replies replies;
    session->Queue().Start();
    session->Queue().Queue(CommandRequest::Command("AT+CGMR", replies.For("AT+CGMR")));
    ASSERT_TRUE(WaitForCommand("AT+CGMR", 30s));
    QString taskReply;
    std::atomic<bool> taskDone{false};
    ASSERT_TRUE(session->Workers().Start([&](TaskGate::Token& t) {
        // Empties the received text while the queued AT+CGMR's delayed answer is still due.
        session->Buffers().ClearReceivedText();
        ExchangeSpec e;
        e.command = "AT+CSQ";
        session->Exchange([&] { return t.Active(); }, e, taskReply);
        taskDone = true;
    }));
    ASSERT_TRUE(Until([&] { return taskDone.load() && replies.Count() == 1; }));
    // The task's AT+CSQ went out only after the queued command had its reply.
    EXPECT_EQ(sim().Commands(), (std::vector<std::string>{"AT+CGMR", "AT+CSQ"}));
    EXPECT_TRUE(taskReply.contains("+CSQ:")) << taskReply.toStdString();
    EXPECT_FALSE(taskReply.contains("TZ20A01")) << taskReply.toStdString();
    std::lock_guard g(replies.lock);
    EXPECT_TRUE(replies.got[0].second.contains("TZ20A01")) << replies.got[0].second.toStdString();
    EXPECT_FALSE(replies.got[0].second.contains("+CSQ")) << replies.got[0].second.toStdString();
}
