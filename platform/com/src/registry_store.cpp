// Registry file access. Readers never lock: a writer replaces the file with
// rename(2), so a reader sees either the old or the new file whole.
// Writers serialise on flock(2) of "<file>.lock" and re-read the file
// under that lock before changing it.
#include "registry_store.hpp"

#include "registry_format.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kvx::com::reg {
namespace {

// Never destroyed: static destructors of other modules may still call in at exit.
struct Location {
    std::mutex mutex;
    std::optional<std::string> override;
};
Location& TheLocation() {
    static Location* const location = new Location();
    return *location;
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    struct passwd pw {};
    struct passwd* found = nullptr;
    // pw.pw_dir points into buf, so it is copied into the returned string while buf still exists.
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr && pw.pw_dir != nullptr)
        return pw.pw_dir;
    return {};
}

std::string DefaultPath() {
    if (const char* env = std::getenv("KVX_REGISTRY_FILE"); env != nullptr && env[0] != '\0') return env;
    // A relative XDG_DATA_HOME is ignored. If no directory is found at all the path is empty: Read
    // then shows an empty registry and LockedRegistry::Open fails.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/kelvix/registry";
    const std::string home = HomeDirectory();
    if (home.empty()) return {};
    return home + "/.local/share/kelvix/registry";
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Missing is kept apart from Failed because an absent file is an empty registry, while one that
// cannot be read must not be replaced by a new one.
enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWhole(const std::string& path, std::string* bytes) {
    bytes->clear();
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ReadResult::Failed;
        }
        if (n == 0) return ReadResult::Ok;
        if (bytes->size() + static_cast<size_t>(n) > kMaxFileBytes) return ReadResult::Failed;
        bytes->append(buf, static_cast<size_t>(n));
    }
}

bool MakeParentDirectories(const std::string& path) {
    // Starts past a leading slash and stops at the last one: for /a/b/reg it makes /a and /a/b.
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        const std::string dir = path.substr(0, pos);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces the file atomically: a temporary file beside it is written,
// flushed and renamed over it, keeping the old file's permissions.
bool ReplaceFile(const std::string& path, const std::string& bytes) {
    // Beside the target, since rename only replaces a file within one filesystem.
    std::string tmp = path + ".XXXXXX";
    Fd fd(mkstemp(tmp.data()));
    if (fd.get() < 0) return false;
    struct stat old {};
    const mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    // The order matters: mkstemp makes the file private, so the mode is set before it takes the
    // final name; the data is flushed before the rename; and close, which can report a write
    // error, goes through release so that Fd does not close the number again.
    const bool ok = WriteAll(fd.get(), bytes) && fchmod(fd.get(), mode) == 0 && fsync(fd.get()) == 0 &&
                    close(fd.release()) == 0 && rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

// The last file read or written, to skip parsing when it has not changed.
struct Cache {
    std::mutex mutex;
    std::string path;
    // Whole contents are compared, so a hit does not depend on file times.
    std::string bytes;
    // Shared, so a reader can finish with its tree after Remember has put in another.
    std::shared_ptr<const Tree> tree;
};
Cache& TheCache() {
    static Cache* const cache = new Cache();
    return *cache;
}

void Remember(const std::string& path, std::string bytes, std::shared_ptr<const Tree> tree) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.path = path;
    cache.bytes = std::move(bytes);
    cache.tree = std::move(tree);
}

// The file held under its writer lock, with its parsed contents.
class LockedRegistry {
public:
    LONG Open() {
        path_ = RegistryFilePath();
        if (path_.empty() || !MakeParentDirectories(path_)) return ERROR_CANTWRITE;
        // A separate file is locked because ReplaceFile swaps the registry file for a new one, and
        // a lock on the old one would no longer keep other writers out.
        lock_ = std::make_unique<Fd>(open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (lock_->get() < 0) return ERROR_CANTWRITE;
        while (flock(lock_->get(), LOCK_EX) != 0)
            if (errno != EINTR) return ERROR_CANTWRITE;
        std::string bytes;
        if (ReadWhole(path_, &bytes) == ReadResult::Failed) return ERROR_CANTREAD;
        std::optional<Tree> parsed = Parse(bytes);
        if (!parsed) return ERROR_BADDB;
        tree_ = std::move(*parsed);
        return ERROR_SUCCESS;
    }
    LONG Write() {
        std::string bytes = Serialize(tree_);
        if (!ReplaceFile(path_, bytes)) return ERROR_CANTWRITE;
        // The tree moves into the cache and tree_ is left empty, so Write may succeed only once
        // after Open; a second call would save an empty registry.
        Remember(path_, std::move(bytes), std::make_shared<const Tree>(std::move(tree_)));
        tree_ = Tree();
        return ERROR_SUCCESS;
    }
    Tree& tree() { return tree_; }

private:
    std::string path_;
    std::unique_ptr<Fd> lock_;  // closing it releases the flock
    Tree tree_;
};

struct Update {
    LockedRegistry registry;
    int depth = 0;
    bool dirty = false;
    bool aborted = false;
};
// Per thread: uncommitted changes are seen only by the thread that made them, which must also end
// the update. Modify on another thread waits at the flock, since each open of the lock file counts
// as a separate holder.
thread_local std::unique_ptr<Update> t_update;

}  // namespace

std::string RegistryFilePath() {
    {
        Location& location = TheLocation();
        std::lock_guard lock(location.mutex);
        if (location.override) return *location.override;
    }
    return DefaultPath();
}

void SetRegistryFilePath(const char* path) {
    Location& location = TheLocation();
    std::lock_guard lock(location.mutex);
    if (path == nullptr)
        location.override.reset();
    else
        location.override = path;
}

void Read(const std::function<void(const Tree&)>& read) {
    if (t_update) {
        read(t_update->registry.tree());
        return;
    }
    const std::string path = RegistryFilePath();
    std::string bytes;
    const bool readable = !path.empty() && ReadWhole(path, &bytes) != ReadResult::Failed;
    std::shared_ptr<const Tree> tree;
    {
        Cache& cache = TheCache();
        std::lock_guard lock(cache.mutex);
        if (readable && cache.tree && cache.path == path && cache.bytes == bytes) tree = cache.tree;
    }
    if (!tree) {
        std::optional<Tree> parsed;
        if (readable) parsed = Parse(bytes);
        tree = std::make_shared<const Tree>(parsed ? std::move(*parsed) : Tree());
        // An unreadable or malformed file reads as an empty tree but is not remembered. The
        // callback runs outside the cache mutex, so it may call Read itself.
        if (parsed) Remember(path, std::move(bytes), tree);
    }
    read(*tree);
}

LONG Modify(const std::function<LONG(Tree&, bool& changed)>& change) {
    bool changed = false;
    // Inside an update the change stays in memory until the outermost EndUpdate.
    if (t_update) {
        const LONG rc = change(t_update->registry.tree(), changed);
        if (rc == ERROR_SUCCESS && changed) t_update->dirty = true;
        return rc;
    }
    // change must not call Modify or BeginUpdate from here on: t_update is not set, so they would
    // open the lock file again and wait for this thread's own lock.
    LockedRegistry registry;
    LONG rc = registry.Open();
    if (rc != ERROR_SUCCESS) return rc;
    rc = change(registry.tree(), changed);
    if (rc == ERROR_SUCCESS && changed) rc = registry.Write();
    return rc;
}

LONG BeginUpdate() {
    if (t_update) {
        ++t_update->depth;
        return ERROR_SUCCESS;
    }
    auto update = std::make_unique<Update>();
    const LONG rc = update->registry.Open();
    if (rc != ERROR_SUCCESS) return rc;
    update->depth = 1;
    // Set only once Open has succeeded, so a failure leaves no half-open update behind.
    t_update = std::move(update);
    return ERROR_SUCCESS;
}

LONG EndUpdate(bool commit) {
    if (!t_update) return ERROR_INVALID_PARAMETER;
    // One abort at any level spoils the whole update: Begin, Begin, End(false), End(true) takes
    // depth from 2 to 0, saves nothing and returns ERROR_CANTWRITE.
    if (!commit) t_update->aborted = true;
    if (--t_update->depth > 0) return ERROR_SUCCESS;
    // Taken out of t_update first, so the thread is outside any update whatever Write returns. The
    // lock is held until this function returns.
    std::unique_ptr<Update> update = std::move(t_update);
    if (update->aborted) return commit ? ERROR_CANTWRITE : ERROR_SUCCESS;
    return update->dirty ? update->registry.Write() : ERROR_SUCCESS;
}

}  // namespace kvx::com::reg
