// Another program beside the test, in a process of its own (POSIX locks are
// the process's, so only another process sees the test's):
//
//   zarn_lock_probe locks <file>    who holds SQLite's read locks: on the
//                                   file's shared range and on the "-shm"
//                                   byte every user holds; "db=R:<pid> shm=R:<pid>"
//   zarn_lock_probe touch <file>    opens the file with SQLite, reads, closes
//                                   (the last user checkpoints and removes
//                                   the "-wal" and "-shm")
//   zarn_lock_probe remove <file>   removes the "-wal" and "-shm"

#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

namespace {

// The holder of a lock that would stop a write lock on [start, start+len).
std::string holder(const std::string& path, off_t start, off_t len)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "missing";
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = len;
    std::string out = "error";
    if (::fcntl(fd, F_GETLK, &lock) == 0) {
        if (lock.l_type == F_UNLCK)
            out = "none";
        else
            out = std::string(lock.l_type == F_RDLCK ? "R:" : "W:") + std::to_string(lock.l_pid);
    }
    ::close(fd);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string what = argv[1];
    const std::string file = argv[2];
    if (what == "locks") {
        constexpr off_t kSharedFirst = 0x40000000 + 2; // SQLite's pending byte, then reserved
        std::printf("db=%s shm=%s\n", holder(file, kSharedFirst, 510).c_str(), holder(file + "-shm", 128, 1).c_str());
        return 0;
    }
    if (what == "touch") {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return rc == SQLITE_OK ? 0 : 1;
    }
    if (what == "remove")
        return ::unlink((file + "-wal").c_str()) == 0 && ::unlink((file + "-shm").c_str()) == 0 ? 0 : 1;
    return 2;
}
