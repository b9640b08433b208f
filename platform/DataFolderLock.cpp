#include "platform/DataFolderLock.h"

#include "platform/DataFolder.h"

#include <QFile>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ulv::DataFolderLock {

namespace {
int g_fd = -1;
std::atomic<bool> g_shared{false};
} // namespace

QString Path()
{
    return DataFolder() + QStringLiteral("/ulvenscope.lock");
}

bool Take(QString* holder)
{
    Release();
    const QByteArray path = QFile::encodeName(Path());
    // Never truncated at open: the holder's process id stays readable.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        // A folder we cannot write to: nobody can hold it either.
        g_shared = false;
        return true;
    }
    int r;
    while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
        if (holder) {
            char buffer[32] = {};
            const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
            *holder = n > 0 ? QString::fromLatin1(buffer, int(n)).trimmed() : QString();
        }
        ::close(fd);
        g_shared = true;
        return false;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Without the number the lock still holds; a second program then names no process.
    [[maybe_unused]] const bool written
        = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) == pid.size();
    g_fd = fd;
    g_shared = false;
    return true;
}

void Release()
{
    if (g_fd >= 0)
        ::close(g_fd);
    g_fd = -1;
    g_shared = false;
}

bool Shared()
{
    return g_shared.load();
}

} // namespace ulv::DataFolderLock
