/*
 * Writes the paths to a temporary file beside the playlist and moves it into place only after the
 * writes and the final fclose have succeeded, so a reader finds the old list or the new one, not
 * half a list. The target path is shared state that OBSetPhotoPlaylistPath changes.
 */
#include "XmbItems/ob_photo_playlist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {
const char kDefaultPlaylist[] = "/tmp/photo.plist";
std::string g_playlistPath = kDefaultPlaylist;
}  // namespace

const char* g_szPhotoPlaylistFilename = kDefaultPlaylist;

void OBSetPhotoPlaylistPath(const char* path) {
    g_playlistPath = path ? path : kDefaultPlaylist;
    // The pointer is taken again after the assignment, which may have moved the string's buffer.
    g_szPhotoPlaylistFilename = g_playlistPath.c_str();
}

bool WritePhotoPlaylist(const std::vector<std::string>& paths, std::vector<int>* written) {
    const std::string target = g_szPhotoPlaylistFilename;
    std::string pattern = target + ".XXXXXX";
    int fd = mkstemp(pattern.data());  // O_CREAT | O_EXCL, mode 0600
    if (fd < 0) return false;
    fchmod(fd, 0644);  // readers run as other users
    FILE* file = fdopen(fd, "w");
    if (!file) {
        close(fd);
        unlink(pattern.c_str());
        return false;
    }
    if (written) written->assign(paths.size(), -1);
    int line = 0;
    bool ok = true;
    for (size_t i = 0; i < paths.size(); ++i) {
        // A skipped path uses up no line number: for /a, a path with a line feed, and /b,
        // `written` gets 0, -1, 1.
        if (paths[i].find('\n') != std::string::npos) continue;
        ok = ok && fputs(paths[i].c_str(), file) >= 0 && fputc('\n', file) != EOF;
        if (written) (*written)[i] = line;
        ++line;
    }
    // fclose comes first in the expression so that it runs even after a failed write; it also
    // reports errors from flushing the buffer.
    ok = fclose(file) == 0 && ok;
    if (!ok || rename(pattern.c_str(), target.c_str()) != 0) {
        unlink(pattern.c_str());
        return false;
    }
    return true;
}
