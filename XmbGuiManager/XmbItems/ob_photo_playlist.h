// The photo playlist: one picture path per line, each ended by a line feed,
// at a fixed path that other programs read.
#pragma once

#include <string>
#include <vector>

// "/tmp/photo.plist" unless a test or host chose another path.
extern const char* g_szPhotoPlaylistFilename;
// Points the playlist elsewhere (null: back to the fixed path).
void OBSetPhotoPlaylistPath(const char* path);

// Replaces the playlist by `paths`: the lines go into a new file made
// exclusively in the same folder, which is then renamed over the playlist,
// so a link planted at the path is replaced, never followed. Paths holding a
// line feed are left out; `written` (when given) receives, for each path,
// its line in the file or -1. False when the file could not be written.
bool WritePhotoPlaylist(const std::vector<std::string>& paths, std::vector<int>* written);
