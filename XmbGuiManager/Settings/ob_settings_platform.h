// File-system calls of the settings service that differ between platforms.
#pragma once

#include <cstdio>
#include <string>

#include "OBGlobalService.h"
#include "OBTreeItem.h"

// The separator between a folder and a name in the system's paths.
extern const char kOBPathSeparator[];

// The system's answer for a special folder below 7, without the settings
// that can override it; false for any other value.
bool OBSystemFolder(ESpecialFolderLocation folder, std::string& path);

// The setting that names a special folder instead of the system's answer,
// or null when the folder has none.
const char* OBFolderSetting(ESpecialFolderLocation folder);

// Whether the setting "__DontSaveConfig" can keep the last release from
// saving the settings.
extern const bool kOBHonourDontSaveConfig;

// Reads a settings file, or any file the XML facade reads by path, into a
// tree (Include elements followed where the platform's reader does that);
// FALSE when it cannot be read.
BOOL OBReadSettingsFile(const char* path, ITreeItem** root);

// True when the path can be opened as a directory.
bool OBIsFolder(const char* path);

// Creates one folder level with the given permission bits (the process's
// umask applies); true on success.
bool OBMakeFolder(const char* path, unsigned mode);

// Makes sure the path is a folder only the current user can reach: when it
// is absent it is created with mode 0700; an existing one is accepted only
// when it is a real directory (not a link) owned by the current user without
// group or other access. Otherwise the reason goes to standard error and the
// answer is false.
bool OBEnsurePrivateFolder(const char* path);

// The name of a replacement's new file: the path, ".tmp", the id of the
// writing process, "-" and a number.
std::string OBReplacementTempName(const std::string& path, long pid, unsigned number);

// The process id in the name of a replacement's new file for the file named
// `base`; 0 when `name` is no such file.
long OBReplacementOwner(const std::string& name, const std::string& base);

// Writing a file so that a failure half way keeps the old one: the new
// content goes to a fresh file in the same folder, which then replaces the
// old file in one rename.
class COBFileReplacement {
public:
    // Removes the new files of earlier writers first (see RemoveLeftovers).
    explicit COBFileReplacement(const std::string& path);
    // Removes the new file unless Commit succeeded.
    ~COBFileReplacement();

    // The stream to write to; null when the new file could not be created.
    FILE* Stream() const { return m_file; }

    // Flushes, syncs and closes the new file and renames it over the old
    // one; false (the old file untouched) when any step fails.
    bool Commit();

    // The errno value of the step that failed, 0 while none has.
    int Error() const { return m_error; }
    // Where the new content goes: the file the path finally names.
    const std::string& Path() const { return m_path; }

    // Removes the new files that writers of the path left behind when they
    // ended before committing: those named for a process that has ended.
    static void RemoveLeftovers(const std::string& path);

    COBFileReplacement(const COBFileReplacement&) = delete;
    COBFileReplacement& operator=(const COBFileReplacement&) = delete;

private:
    std::string m_path;
    std::string m_tempPath;
    FILE* m_file = nullptr;
    int m_error = 0;
};
