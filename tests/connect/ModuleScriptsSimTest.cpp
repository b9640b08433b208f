// The connection page's scripts, the environment check and the SMSC query run
// on a modem session alone: no window, no event loop behind the replies.

#include "at/SessionSim.h"

#include "core/at/ScriptedExchange.h"
#include "core/at/TerminalOutput.h"
#include "core/at/WaitClock.h"
#include "pages/module/core/EnvCheckScript.h"
#include "pages/module/core/ModuleScripts.h"
#include "pages/module/core/SmscQuery.h"
#include "platform/MessageBox.h"
#include "state/CUlvenscopeApp.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <map>
#include <mutex>

using namespace ulv;
using namespace std::chrono_literals;

namespace {

// What a script hands to its window, collected from the worker's thread.
struct Collected {
    // The sink's callbacks run on the worker's thread while the test reads afterwards, so every
    // callback and Value take this lock before touching the fields below.
    std::mutex lock;
    // Values keyed by the id a script reports; a later report for the same id replaces the earlier
    // one.
    std::map<int, QString> values;
    int identified = 0;
    // Stays -1 when no level was reported, which the failing-step cases expect for steps that stop
    // before the signal query.
    int signalQuality = -1;
    int mismatches = 0;

    // The returned callbacks capture this, so the Collected must outlive every script that uses
    // the sink; RunTask waits for the script to end before the fixture member or loop local goes
    // away.
    ModuleScriptSink Sink()
    {
        ModuleScriptSink sink;
        sink.setValue = [this](int id, const QString& text) {
            std::lock_guard g(lock);
            values[id] = text;
        };
        // Only the quality is kept; the first argument is dropped.
        sink.setSignalLevel = [this](int, int quality) {
            std::lock_guard g(lock);
            signalQuality = quality;
        };
        sink.moduleIdentified = [this] {
            std::lock_guard g(lock);
            ++identified;
        };
        sink.familyMismatch = [this] {
            std::lock_guard g(lock);
            ++mismatches;
        };
        return sink;
    }
    // Reads through operator[], so an id no script reported comes back as an empty QString.
    QString Value(int id)
    {
        std::lock_guard g(lock);
        return values[id];
    }
};

class ModuleScriptsSim : public test::SessionSim {
protected:
    void SetUp() override
    {
        test::SessionSim::SetUp();
        // Module type and sub model are global, so they are zeroed before and after each test;
        // otherwise a module identified in one test would already count as identified in the next.
        g_nModuleType = 0;
        g_nModuleSubModel = 0;
        // A failed Open stops the test here, before any script runs on a closed session.
        ASSERT_TRUE(Open());
    }
    void TearDown() override
    {
        g_nModuleType = 0;
        g_nModuleSubModel = 0;
        test::SessionSim::TearDown();
    }
    // Runs body on the session's pool under the task flag and waits for its end.
    template <class Body>
    void RunTask(Body body)
    {
        // Set only after body returns, so WaitUntil cannot see the task as finished while the
        // script is still sending.
        std::atomic<bool> done{false};
        ASSERT_TRUE(session->Workers().Start([&](TaskGate::Token& t) {
            body(t);
            done = true;
        }));
        // An ASSERT inside this helper returns from the helper only; the test body goes on and its
        // own checks then report what went wrong.
        ASSERT_TRUE(session->Workers().WaitUntil([&] { return done.load(); }, 30000));
    }
    QStringList Commands()
    {
        // Commands in the order the simulator received them, as QStrings so whole lists can be
        // compared.
        QStringList out;
        for (const std::string& c : sim().Commands())
            out << QString::fromStdString(c);
        return out;
    }

    // Records each message box's text, so a test can check what the user would have been told.
    MessageBoxRecorder boxes;
    Collected got;
};

} // namespace

TEST_F(ModuleScriptsSim, AutoInitIdentifiesAGsmModuleAndFillsEveryValue)
{
    // "ATI" appears twice in the expected list: the script asks for identification again after the
    // serial number, and both requests must go out in this order.
    RunTask([&](TaskGate::Token& t) { AutoInitThread(*session, t, got.Sink(), AutoInitOptions{}); });
    EXPECT_EQ(Commands(),
        QStringList({"AT", "ATV1", "ATE1", "AT+CMEE=2", "AT+IPR?", "AT+IPR=115200", "AT&W", "ATI", "AT+GSN", "ATI",
            "AT+CPIN?", "AT+CIMI", "AT+JCCID", "AT+CSQ", "AT+CREG?", "AT+CGREG?", "AT+COPS?"}));
    EXPECT_EQ(boxes.Texts(), QStringList());
    EXPECT_EQ(got.identified, 1);
    EXPECT_EQ(got.signalQuality, 20);
    EXPECT_EQ(got.Value(kValueDeviceModule), "TZ20");
    EXPECT_EQ(got.Value(kValueFirmware), "TZ20A01");
    EXPECT_EQ(got.Value(kValueImsi), "001010123456789");
    EXPECT_EQ(got.Value(kValueOperator), "Test PLMN 1-1");
    EXPECT_EQ(IsTzFamily(), 1);
    // The task flag is down again once the script has returned.
    EXPECT_FALSE(session->Gate().Running());
}

TEST_F(ModuleScriptsSim, IdentificationOfTheOtherFamilyQueuesTheMismatchOnItsSession)
{
    // The UMTS simulator reports a firmware of the other family, so identification must fail with
    // a mismatch.
    Restart(sim::Family::Umts, "RX50C01");
    ASSERT_TRUE(Open());
    // The mismatch box is queued on the session rather than shown from the worker, so the queue
    // must run for the box to appear at all.
    session->Queue().Start();
    RunTask([&](TaskGate::Token& t) { AutoInitThread(*session, t, got.Sink(), AutoInitOptions{}); });
    // The box arrives after the script has ended, so the test waits for it rather than reading
    // Texts at once.
    ASSERT_TRUE(boxes.WaitForCount(1, 5000));
    EXPECT_EQ(boxes.Texts(),
        QStringList{"The module model is not matching! Please restart, select correct model and try again!"});
    EXPECT_EQ(GetModuleSubModel(), 1) << "RX50";
    // Nothing more is asked of it: the page lets the module go.
    EXPECT_EQ(Commands().last(), "ATI");
    EXPECT_EQ(got.mismatches, 1);
    EXPECT_EQ(got.identified, 0);
    EXPECT_FALSE(session->Gate().Running());
}

TEST_F(ModuleScriptsSim, StopMidScriptSendsNothingMoreAndShowsNothing)
{
    // "silent" means AT+CPIN? gets no reply, so the script is held on that step while the test
    // stops it.
    AddFault("AT+CPIN? | silent");
    std::atomic<bool> done{false};
    // Started by hand rather than through RunTask, because RunTask would block until the end and
    // the test must stop the script midway.
    ASSERT_TRUE(session->Workers().Start([&](TaskGate::Token& t) {
        AutoInitThread(*session, t, got.Sink(), AutoInitOptions{});
        done = true;
    }));
    ASSERT_TRUE(WaitForCommand("AT+CPIN?", 10000ms));
    session->Gate().Stop();
    ASSERT_TRUE(session->Workers().WaitUntil([&] { return done.load(); }, 5000));
    EXPECT_EQ(Commands().last(), "AT+CPIN?");
    EXPECT_EQ(boxes.Texts(), QStringList());
}

TEST_F(ModuleScriptsSim, EnvironmentCheckForTheSmsPageLearnsCapacityAndSmsc)
{
    EnvCheckResult result;
    // The simulator's SIM reports a storage capacity of 50, and the SMSC is read last, after the
    // message settings and storage have been chosen.
    RunTask([&](TaskGate::Token& t) { result = RunEnvCheck(*session, t, EnvCheckSink{}, 2, 1); });
    EXPECT_EQ(result.ready, 1);
    EXPECT_EQ(result.storageCapacity, 50);
    EXPECT_FALSE(result.smscNumber.isEmpty());
    EXPECT_EQ(Commands(), QStringList({"AT+CPIN?", "AT+CSQ", "AT+CREG?", "AT+CGREG?", "AT+JINISTAT",
                              "AT+CSMP=17,167,0,0", "AT+CPMS=\"SM\",\"SM\",\"SM\"", "AT+CSCA?"}));
}

TEST_F(ModuleScriptsSim, EnvironmentCheckWithoutASimIsNotReady)
{
    // "cme 10" answers with a CME error, and the check goes no further than this first command.
    AddFault("AT+CPIN? | cme 10");
    EnvCheckResult result;
    RunTask([&](TaskGate::Token& t) { result = RunEnvCheck(*session, t, EnvCheckSink{}, 5, 0); });
    EXPECT_EQ(result.ready, 0);
    EXPECT_EQ(Commands(), QStringList{"AT+CPIN?"});
}

TEST_F(ModuleScriptsSim, SmscQueryReadsTheNumberWithoutItsPlus)
{
    // The simulator holds a service centre number with a leading plus, so the test can check that
    // it is stripped.
    sim().With([](sim::ModemEngine& e) { e.State().sca = "+8613800755500"; });
    QString number;
    bool ok = false;
    RunTask([&](TaskGate::Token& t) { ok = FetchSmscNumber(ScriptRunner(*session, t), number); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(number, "8613800755500");
    // The character set is chosen before the query, so the number comes back in a known encoding.
    EXPECT_EQ(Commands(), QStringList({"AT+CSCS=\"GSM\"", "AT+CSCA?"}));
}

TEST_F(ModuleScriptsSim, AMissingSimIsRecognisedInTheVerboseErrorsTheScriptAsksFor)
{
    // AT+CMEE=2 makes a standard module name its errors: "+CME ERROR: SIM not
    // inserted" must be understood as well as the number 10.
    sim().With([](sim::ModemEngine& e) { e.State().sim = sim::SimState::NotInserted; });
    // Collects everything the session writes to the terminal view, to find the hint that the
    // script prints.
    struct Notes : TerminalSink {
        QByteArray text;
        void OnTerminalOutput(int, const QByteArray& t) override { text += t; }
    } notes;
    SetTerminalSink(&notes);
    RunTask([&](TaskGate::Token& t) { AutoInitThread(*session, t, got.Sink(), AutoInitOptions{}); });
    QCoreApplication::processEvents(); // the worker's last notes
    // The sink is a local, so it is detached before it goes out of scope and the worker can no
    // longer write to it.
    SetTerminalSink(nullptr);
    EXPECT_EQ(Commands().last(), "AT+CPIN?");
    EXPECT_EQ(boxes.Texts(), QStringList{"SIM is not ready!"});
    EXPECT_TRUE(notes.text.contains("/* Make sure SIM card is inserted */")) << notes.text.constData();
    // Both the verbose wording and the number 10 mean no SIM, while a PIN request is a different
    // state and must not be read as a missing card.
    EXPECT_TRUE(ReplySaysNoSim("\r\n+CME ERROR: SIM not inserted\r\n"));
    EXPECT_TRUE(ReplySaysNoSim("\r\n+CME ERROR: 10\r\n"));
    EXPECT_FALSE(ReplySaysNoSim("\r\n+CME ERROR: SIM PIN required\r\n"));
}

TEST_F(ModuleScriptsSim, AReplyTheConnectionCannotBelieveFailsItsStepWithTheStepsMessage)
{
    // The signal step's pauses run on the wait clock: fast here.
    SetWaitClockSpeed(50);
    // Each case injects one bad or unusual reply and states where the script must stop, which box
    // it shows and which signal level reached the sink.
    const struct {
        const char* fault;
        const char* lastCommand; // the step that fails, and nothing after it
        const char* message;     // empty: the reply is good and the script goes on
        int signal;              // the level the title strip got; -1 none
    } cases[] = {
        {"AT+CIMI | reply \\r\\n+CME ERROR: 10\\r\\n\\r\\nOK\\r\\n", "AT+CIMI", "Fail to query the IMSI of SIM card!", -1},
        {"AT+CIMI | reply \\r\\n00101\\r\\n\\r\\nOK\\r\\n", "AT+CIMI", "Fail to query the IMSI of SIM card!", -1},
        {"AT+CIMI | reply \\r\\n0010101234567890\\r\\n\\r\\nOK\\r\\n", "AT+CIMI", "Fail to query the IMSI of SIM card!", -1},
        {"AT+CIMI | reply \\r\\n00101O123456789\\r\\n\\r\\nOK\\r\\n", "AT+CIMI", "Fail to query the IMSI of SIM card!", -1},
        {"AT+CSQ | reply \\r\\n+CSQ: -1000000000,99\\r\\n\\r\\nOK\\r\\n", "AT+CSQ", "Fail to query current signal quality!", -1},
        {"AT+CSQ | reply \\r\\n+CSQ: 255,99\\r\\n\\r\\nOK\\r\\n", "AT+CSQ", "Fail to query current signal quality!", -1},
        {"AT+CSQ | reply \\r\\n+CSQ: 20,8\\r\\n\\r\\nOK\\r\\n", "AT+CSQ", "Fail to query current signal quality!", -1},
        {"AT+CSQ | reply \\r\\n+CSQ: 20,99\\r\\n+CME ERROR: 100\\r\\n\\r\\nOK\\r\\n", "AT+CSQ",
            "Fail to query current signal quality!", -1},
        {"AT+CPIN? | reply \\r\\n+CPIN: SIM PIN\\r\\n+CPIN: READY\\r\\n\\r\\nOK\\r\\n", "AT+CPIN?", "SIM is not ready!", -1},
        {"AT+CPIN? | reply \\r\\n+CPIN: READY\\r\\nERROR\\r\\n\\r\\nOK\\r\\n", "AT+CPIN?", "SIM is not ready!", -1},
        {"ATE1 | reply \\r\\n+CME ERROR: 3\\r\\nOK\\r\\n", "ATE1", "Fail to enable echo mode!", -1},
        // A module that cannot measure says so with 99: a reading, with no bars.
        {"AT+CSQ | reply \\r\\n+CSQ: 99,99\\r\\n\\r\\nOK\\r\\n", "AT+COPS?", "", 99},
        {"AT+CSQ | reply \\r\\n+CSQ: 31,7\\r\\n\\r\\nOK\\r\\n", "AT+COPS?", "", 31},
    };
    for (const auto& c : cases) {
        // A fresh simulator and session for each case, so no fault or state carries over from the
        // previous one.
        Restart(sim::Family::Gsm);
        ASSERT_TRUE(Open());
        AddFault(c.fault);
        boxes.Clear();
        Collected values;
        // A new Collected per case, so a value set in one case cannot satisfy the next.
        RunTask([&](TaskGate::Token& t) { AutoInitThread(*session, t, values.Sink(), AutoInitOptions{}); });
        EXPECT_EQ(boxes.Texts(), *c.message ? QStringList{c.message} : QStringList()) << c.fault;
        EXPECT_EQ(Commands().last(), c.lastCommand) << c.fault;
        EXPECT_EQ(values.signalQuality, c.signal) << c.fault;
        // Nothing the module said in place of an IMSI is shown as one.
        const QString imsi = values.Value(kValueImsi);
        // Either the placeholder or the simulator's real IMSI; any other text would mean a
        // rejected reply was shown as an IMSI.
        EXPECT_TRUE(imsi == "... ..." || imsi == "001010123456789") << c.fault << ": " << imsi.toStdString();
    }
    // Later tests must run at the normal wait-clock pace.
    SetWaitClockSpeed(1);
}

TEST_F(ModuleScriptsSim, TheSimQueryAndTheEnvironmentCheckBelieveNoErrorOrDoubleState)
{
    const char* faults[] = {
        "AT+CPIN? | reply \\r\\n+CPIN: SIM PIN\\r\\n+CPIN: READY\\r\\n\\r\\nOK\\r\\n",
        "AT+CPIN? | reply \\r\\n+CPIN: READY\\r\\n+CME ERROR: 10\\r\\n\\r\\nOK\\r\\n",
    };
    // Each fault gets a fresh session, and both the registration query and the environment check
    // are run against the same bad reply.
    for (const char* fault : faults) {
        Restart(sim::Family::Gsm);
        ASSERT_TRUE(Open());
        AddFault(std::string(fault));
        boxes.Clear();
        // The registration query uses its own wording, "SIM card is not ready!", which differs
        // from the auto-init message.
        RunTask([&](TaskGate::Token& t) { RegInfoThread(*session, t, got.Sink()); });
        EXPECT_EQ(boxes.Texts(), QStringList{"SIM card is not ready!"}) << fault;
        // Compared before the environment check runs, so the list holds only the registration
        // query's command.
        EXPECT_EQ(Commands(), QStringList{"AT+CPIN?"}) << fault;
        EnvCheckResult result;
        RunTask([&](TaskGate::Token& t) { result = RunEnvCheck(*session, t, EnvCheckSink{}, 5, 0); });
        EXPECT_EQ(result.ready, 0) << fault;
    }
}
