#include "platform/StartupReport.h"

#include "platform/MessageBox.h"
#include "platform/TempLog.h"

#include <mutex>

namespace ulv::StartupReport {

namespace {

struct State {
    std::mutex lock;
    bool gathering = false;
    QStringList problems;
};

State& Shared()
{
    static State state;
    return state;
}

} // namespace

void Begin()
{
    State& s = Shared();
    std::lock_guard g(s.lock);
    s.gathering = true;
    s.problems.clear();
}

void Add(const QString& text)
{
    State& s = Shared();
    {
        std::lock_guard g(s.lock);
        if (s.gathering) {
            if (!s.problems.contains(text))
                s.problems << text;
            return;
        }
    }
    ShowMessageBox(text, MB_ICONWARNING);
}

QString BoxText(const QStringList& problems)
{
    if (problems.size() == 1)
        return problems.front();
    return QStringLiteral("Ulvenscope found %1 problems at start:\n\n").arg(problems.size())
        + problems.join(QStringLiteral("\n\n"));
}

void Flush(bool show)
{
    State& s = Shared();
    QStringList problems;
    {
        std::lock_guard g(s.lock);
        s.gathering = false;
        problems.swap(s.problems);
    }
    if (problems.isEmpty())
        return;
    // The temporary log keeps them too: a box is gone once answered.
    for (const QString& p : problems)
        TempLog::Append(QStringLiteral("At start: %1\n").arg(p));
    if (show)
        ShowMessageBox(BoxText(problems), MB_ICONWARNING);
}

QStringList Pending()
{
    State& s = Shared();
    std::lock_guard g(s.lock);
    return s.problems;
}

} // namespace ulv::StartupReport
