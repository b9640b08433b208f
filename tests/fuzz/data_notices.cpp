// Any bytes from the module, cut into any chunks, go through the session's
// chunk feeding (terminal stream, reply buffers, line listeners, the page's
// receive router) without fault, and the TCP/UDP page's notice handler asks
// for a read of the connection the page has open only, with a command built
// from its number, never from the notice's text.
#include "core/at/ModemSession.h"
#include "core/at/ReceiveBuffers.h"
#include "core/at/ReceiveRouter.h"
#include "pages/data/core/TcpIpScripts.h"
#include "state/CUlvenscopeApp.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

namespace {

struct Page {
    ulv::TcpIpShared shared;
    bool taskRunning = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1 << 17))
        return 0;
    // The session arms its quiet check on the thread's event loop, as in the
    // program: without an application that timer would have nowhere to go.
    static int argc = 1;
    static char name[] = "fuzz_data_notices";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    static ulv::ModemSession* session = new ulv::ModemSession();
    static Page* page = new Page;
    static const bool wired = [] {
        session->AddLineListener([](const QString& line) {
            ulv::HandleReceivedLine(page->shared, line, page->taskRunning, [](int id) {
                // Only the open connection is ever read, by its number.
                if (id != page->shared.openConnection.load()
                    || ulv::ReadCommand(id) != QStringLiteral("AT+JIRD=") + QString::number(id))
                    std::abort();
            });
        });
        return true;
    }();
    (void)wired;

    // Byte 0: the open connection (or none), whether a task runs, the page
    // on show and the family; byte 1: the chunk length.
    page->shared.openConnection = (data[0] & 3) == 3 ? ulv::kNoConnection : int(data[0] & 3);
    page->shared.readPending = 0;
    page->taskRunning = (data[0] & 4) != 0;
    const auto shown = static_cast<ulv::ReceiveRouter::Page>((data[0] >> 3) & 3);
    ulv::g_nModuleType = (data[0] >> 5) & 1;
    session->SetRouterHooks(ulv::ReceiveRouter::Hooks {}, [shown] { return shown; });
    const size_t cut = 1 + data[1] % 128;
    const QByteArray stream(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    for (qsizetype at = 0; at < stream.size(); at += qsizetype(cut)) {
        const QByteArray chunk = stream.mid(at, qsizetype(cut));
        session->ReceiveChunk(chunk);
        session->HandleChunk(chunk);
    }
    ulv::ReadIfPending(page->shared, [](int id) {
        if (id != page->shared.openConnection.load())
            std::abort();
    });
    // Taken as a worker would, so the next input starts empty.
    (void)session->Buffers().TakeReceivedText();
    (void)session->Buffers().TakeReceivedHex();
    return 0;
}
