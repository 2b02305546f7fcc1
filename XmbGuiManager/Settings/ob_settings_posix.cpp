#include "Settings/ob_settings_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ob_xml_reader.h"

const char kOBPathSeparator[] = "/";
const bool kOBHonourDontSaveConfig = false;

namespace {

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "/root";
}

}  // namespace

bool OBSystemFolder(ESpecialFolderLocation folder, std::string& path) {
    switch (folder) {
    case ESFL_Home:
        path = HomeFolder();
        return true;
    case ESFL_Temp: {
        const char* user = std::getenv("USER");
        path = std::string("/tmp/") + (user ? user : "/root") + "_tamboro";
        return true;
    }
    case ESFL_Config:
        path = HomeFolder() + "/.orbilan";
        return true;
    case ESFL_Install:
        path = "/mnt2/root/Moravel";
        return true;
    case ESFL_WinUtilInstall:
        path = "/mnt2/win/MoravelUtil";
        return true;
    case ESFL_ApplicationData:
        path = "/root/Moravel";
        return true;
    case ESFL_DriveC:
        path = "/mnt2/win";
        return true;
    }
    return false;
}

const char* OBFolderSetting(ESpecialFolderLocation) { return nullptr; }

BOOL OBReadSettingsFile(const char* path, ITreeItem** root) { return CReadXmlFormat::Read(path, root); }

bool OBIsFolder(const char* path) {
    DIR* dir = opendir(path);
    if (!dir) return false;
    closedir(dir);
    return true;
}

bool OBMakeFolder(const char* path, unsigned mode) { return mkdir(path, (mode_t)mode) == 0; }

bool OBEnsurePrivateFolder(const char* path) {
    // Create first and look afterwards, so nothing can slip in between a
    // check and the creation.
    if (mkdir(path, 0700) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "Temporary folder %s cannot be created: %s\n", path, std::strerror(errno));
        return false;
    }
    struct stat st;
    if (lstat(path, &st) != 0) {
        std::fprintf(stderr, "Temporary folder %s cannot be examined: %s\n", path, std::strerror(errno));
        return false;
    }
    const char* reason = nullptr;
    if (S_ISLNK(st.st_mode)) {
        reason = "it is a symbolic link";
    } else if (!S_ISDIR(st.st_mode)) {
        reason = "it is not a directory";
    } else if (st.st_uid != geteuid()) {
        reason = "it belongs to another user";
    } else if (st.st_mode & 077) {
        reason = "other users have access to it";
    }
    if (reason) {
        std::fprintf(stderr, "Temporary folder %s is not used: %s\n", path, reason);
        return false;
    }
    return true;
}

namespace {

// The file a path finally names: symbolic links are followed (a relative
// target is taken from the link's folder), so a link to a file elsewhere
// stays a link and the file it points to is the one replaced. A chain that
// does not end is left as it is.
std::string LinkTarget(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(st.st_size > 0 ? (size_t)st.st_size + 1 : 4096, '\0');
        ssize_t n = readlink(current.c_str(), &target[0], target.size());
        if (n < 0 || (size_t)n >= target.size()) return current;
        target.resize((size_t)n);
        if (target.empty()) return current;
        if (target[0] != '/') {
            size_t slash = current.rfind('/');
            if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
        }
        current = target;
    }
    return path;
}

}  // namespace

void COBFileReplacement::RemoveLeftovers(const std::string& path) {
    std::string target = LinkTarget(path);
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const long self = (long)getpid();
    while (struct dirent* entry = readdir(dir)) {
        long pid = OBReplacementOwner(entry->d_name, base);
        // A process of another user answers EPERM: it still runs.
        if (pid == 0 || pid == self || kill((pid_t)pid, 0) == 0 || errno != ESRCH) continue;
        unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

COBFileReplacement::COBFileReplacement(const std::string& path) : m_path(LinkTarget(path)) {
    static std::atomic<unsigned> counter{0};
    RemoveLeftovers(m_path);
    struct stat old;
    bool hasOld = stat(m_path.c_str(), &old) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = OBReplacementTempName(m_path, (long)getpid(), counter++);
        // Mode 0666 under the umask, as a plain fopen would give a new file.
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            m_error = errno;
            return;
        }
        if (hasOld) fchmod(fd, old.st_mode & 07777);  // keep the old file's permissions
        m_file = fdopen(fd, "wb");
        if (!m_file) {
            m_error = errno;
            close(fd);
            unlink(temp.c_str());
            return;
        }
        m_tempPath = temp;
        // What a failed write of the stream leaves in errno is what Commit
        // reports.
        errno = 0;
        return;
    }
    m_error = EEXIST;  // every new name was taken
}

COBFileReplacement::~COBFileReplacement() {
    if (m_file) std::fclose(m_file);
    if (!m_tempPath.empty()) unlink(m_tempPath.c_str());
}

bool COBFileReplacement::Commit() {
    if (!m_file) return false;
    bool ok = std::fflush(m_file) == 0 && !std::ferror(m_file) && fsync(fileno(m_file)) == 0;
    if (!ok) m_error = errno ? errno : EIO;
    if (std::fclose(m_file) != 0 && ok) {
        ok = false;
        m_error = errno;
    }
    m_file = nullptr;
    if (!ok) return false;
    if (std::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        m_error = errno;
        return false;
    }
    m_tempPath.clear();
    return true;
}
