/*
 * Gives the settings code its Windows folders, folder checks and creation, and the replacement of
 * a file through a temporary one. Folder locations come from the shell or the system where they
 * answer, otherwise from fixed paths. A replacement first clears temporary files of ended
 * processes, then opens a new one under an unused name, and only Commit moves it over the old
 * file. Destroyed without a successful Commit, it deletes its temporary file.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "OBWindows.h"
#include <shlobj.h>

#include "Settings/ob_settings_platform.h"
#include "ob_win_text.h"
#include "ob_xml_include.h"

const char kOBPathSeparator[] = "\\";
const bool kOBHonourDontSaveConfig = true;

namespace {

const char kDefaultUser[] = "C:\\Documents and Settings\\Default User";

// A folder the shell knows by its CSIDL number, or false.
bool ShellFolder(int csidl, std::string& path) {
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list) return false;
    char buffer[MAX_PATH] = "";
    bool ok = SHGetPathFromIDListA(list, buffer) != FALSE;
    IMalloc* allocator = nullptr;
    // The shell allocated the item list, so its allocator has to free it, whether or not a path
    // came out of it.
    if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
        allocator->Free(list);
        allocator->Release();
    }
    // On failure path stays untouched and the caller fills in its default.
    if (ok) path = buffer;
    return ok;
}

}  // namespace

bool OBSystemFolder(ESpecialFolderLocation folder, std::string& path) {
    switch (folder) {
    case ESFL_Home:
        if (!ShellFolder(CSIDL_PROFILE, path)) path = kDefaultUser;
        return true;
    case ESFL_Temp: {
        char buffer[MAX_PATH] = "";
        DWORD length = GetTempPathA(MAX_PATH, buffer);
        // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small, so
        // a length above MAX_PATH means that buffer holds no path.
        if (length == 0 || length > MAX_PATH)
            path = std::string(kDefaultUser) + "\\Local Settings\\Temp";
        else
            path = buffer;
        return true;
    }
    case ESFL_Config:
        if (!ShellFolder(CSIDL_APPDATA, path)) path = std::string(kDefaultUser) + "\\Application Data";
        path += "\\orbilan";
        return true;
    case ESFL_Install:
        path = "C:\\Moravel";
        return true;
    case ESFL_WinUtilInstall:
        path = "C:\\MoravelUtil";
        return true;
    case ESFL_ApplicationData:
        path = std::string(kDefaultUser) + "\\Moravel";
        return true;
    case ESFL_DriveC:
        path = "C:\\";
        return true;
    }
    return false;
}

const char* OBFolderSetting(ESpecialFolderLocation folder) {
#ifdef WELKARA
    (void)folder;  // the earlier build keeps its fixed folders
#else
    if (folder == ESFL_Install) return "__InstallPath";
    if (folder == ESFL_WinUtilInstall) return "__WinUtilPath";
#endif
    return nullptr;
}

BOOL OBReadSettingsFile(const char* path, ITreeItem** root) { return ReadXmlFile(path, root); }

bool OBIsFolder(const char* path) {
    DWORD attributes = GetFileAttributesW(OBWiden(path).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so a missing path must be
    // ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes only the last folder of the path, and answers false when it exists already.
bool OBMakeFolder(const char* path, unsigned) { return _wmkdir(OBWiden(path).c_str()) == 0; }

bool OBEnsurePrivateFolder(const char* path) {
    std::wstring wide = OBWiden(path);
    // ERROR_ALREADY_EXISTS also comes for a file of that name, so the attributes decide below.
    if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "Temporary folder %s cannot be created: error %lu\n", path, GetLastError());
        return false;
    }
    // For a link these are its own attributes, not its target's. A link to a folder has the
    // directory bit as well, so the directory test alone would accept it.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    const char* reason = nullptr;
    if (attributes == INVALID_FILE_ATTRIBUTES)
        reason = "it cannot be examined";
    else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        reason = "it is a link";
    else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        reason = "it is not a directory";
    if (reason) {
        std::fprintf(stderr, "Temporary folder %s is not used: %s\n", path, reason);
        return false;
    }
    return true;
}

namespace {

// True unless the process has ended (a process of another user, which
// cannot be opened, counts as running).
bool ProcessRuns(DWORD pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
    // A process handle is signalled once the process ends, so a zero wait that times out means it
    // still runs.
    bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

}  // namespace

void COBFileReplacement::RemoveLeftovers(const std::string& path) {
    // The search yields bare names, so the folder is kept to be put back for the delete:
    // C:/a/s.xml splits into C:/a and s.xml, and a path without a slash uses the current folder.
    size_t slash = path.find_last_of("\\/");
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(OBWiden((path + ".tmp*").c_str()).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    const long self = (long)GetCurrentProcessId();
    do {
        std::string name = OBNarrow(found.cFileName);
        long pid = OBReplacementOwner(name, base);
        // This process may have another replacement of the same path open, so its own files stay.
        if (pid == 0 || pid == self || ProcessRuns((DWORD)pid)) continue;
        _wunlink(OBWiden((folder + "\\" + name).c_str()).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

COBFileReplacement::COBFileReplacement(const std::string& path) : m_path(path) {
    static std::atomic<unsigned> counter{0};
    RemoveLeftovers(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = OBReplacementTempName(path, (long)GetCurrentProcessId(), counter++);
        // _O_EXCL makes the open fail on an existing name instead of truncating that file; the
        // loop then tries the next counter value.
        int fd = _wopen(OBWiden(temp.c_str()).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            m_error = errno;
            return;
        }
        m_file = _fdopen(fd, "wb");
        if (!m_file) {
            m_error = errno;
            _close(fd);
            _wunlink(OBWiden(temp.c_str()).c_str());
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
    if (!m_tempPath.empty()) _wunlink(OBWiden(m_tempPath.c_str()).c_str());
}

bool COBFileReplacement::Commit() {
    if (!m_file) return false;
    // fflush hands the buffered data to the system, ferror catches writes that failed earlier, and
    // _commit forces the data to disk before the move.
    bool ok = std::fflush(m_file) == 0 && !std::ferror(m_file) && _commit(_fileno(m_file)) == 0;
    if (!ok) m_error = errno ? errno : EIO;
    // The stream is closed even after a failure, and an error from closing does not replace the
    // earlier one.
    if (std::fclose(m_file) != 0 && ok) {
        ok = false;
        m_error = errno;
    }
    m_file = nullptr;
    if (!ok) return false;
    // One call replaces the old file, so a reader sees the old or the new one.
    if (!MoveFileExW(OBWiden(m_tempPath.c_str()).c_str(), OBWiden(m_path.c_str()).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // System error codes become errno values, so that m_error holds one kind of number
        // throughout.
        const DWORD error = GetLastError();
        m_error = error == ERROR_DISK_FULL ? ENOSPC : error == ERROR_ACCESS_DENIED ? EACCES : EIO;
        return false;
    }
    // The temporary name is gone after the move; an empty path tells the destructor to delete
    // nothing.
    m_tempPath.clear();
    return true;
}
