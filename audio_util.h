// The cover-art cache: embedded pictures of MP3 ("APIC") and WMA
// ("WM/Picture") files are copied into a per-user folder, one file per audio
// file named by the MD5 digest of its path, so that pictures can be loaded
// from files.
#pragma once

#include <cstddef>
#include <string>

class CAsfParser;
class CId3Loader;

// MD5 (RFC 1321) of `size` bytes.
void OBMd5(const void* data, size_t size, unsigned char digest[16]);

// The cache folder: "/tmp/" + $USER + "_Thumbs", or "/tmp/root_Thumbs" when
// USER is unset or names no plain folder part (a "/" or ".." in it).
std::string OBCoverCacheFolder();
// Puts the cache into `folder` instead; an empty text restores the default.
void OBSetCoverCacheFolder(const std::string& folder);

// Extension from the last '.', its first 5 characters, lower case; empty
// without a '.'.
std::string OBFileExtension(const char* path);

// The cache file of `file`: the folder, "/", the 32 lower-case hex digits of
// the MD5 digest of the path's bytes, and the suffix.
void HashFileName(const char* file, std::string* pstrHashName, const char* pszFileNameSuffix);

// The "APIC" picture of an MP3 file in the cache: true with its path stored
// in pstrFileName. A cached picture is reused while it is not older than the
// audio file. `loader`, when given, is the file's ID3 loader, used instead
// of reading the tag again.
bool ExtractId3v2Image(const char* pszFileName, std::string* pstrFileName, CId3Loader* loader = nullptr);

// The "WM/Picture" of a WMA file written to the cache (suffix from its MIME
// type): true with its path stored in pstrFileName. `parser`, when given, is
// the file's ASF parser, used instead of walking the header again.
bool ExtractAsfImage(const char* pszFileName, std::string* pstrFileName, CAsfParser* parser = nullptr);

// Largest picture the cache takes.
constexpr size_t OBMaxCoverSize = 16u * 1024 * 1024;
