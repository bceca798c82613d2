#include "system/DatabaseUse.h"

#include "system/Paths.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace orq::sys {

namespace {

// File systems whose files live on another machine. A server there locks the file on its own
// machine, and that lock does not travel: a lock taken here succeeds either way.
bool isNetworkFileSystem(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return true;
    // The kernel's own network clients, and FUSE (sshfs and the like); the headers lack some.
    constexpr unsigned long smb2 = 0xFE534D42;
    constexpr unsigned long ceph = 0x00C36400;
    constexpr unsigned long afs = 0x5346414F;
    constexpr unsigned long ninep = 0x01021997;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case smb2:
    case FUSE_SUPER_MAGIC:
    case ceph:
    case afs:
    case ninep:
        return true;
    default:
        return false;
    }
}

} // namespace

// A Firebird server holds an exclusive flock on every database it has attached, from the first
// attachment until the last one ends (and its linger after it). A shared flock of ours is refused
// exactly then; taken, it is let go at once, so nobody ever waits on it.
DatabaseUse databaseUse(const QString& path) {
    const QByteArray native = QFile::encodeName(nativePath(path));
    // Not blocking, so a pipe in the file's place is not waited on.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return DatabaseUse::CannotTell;
    DatabaseUse answer = DatabaseUse::CannotTell;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !isNetworkFileSystem(fd)) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            ::flock(fd, LOCK_UN);
            answer = DatabaseUse::Free;
        } else if (errno == EWOULDBLOCK) {
            answer = DatabaseUse::InUse;
        }
    }
    ::close(fd);
    return answer;
}

} // namespace orq::sys
