// Decides whether a file is a PCM WAVE file (plain PCM or the extensible form
// with the PCM sub-format) and computes its play length. All reading happens
// in the constructor; a file it opened itself does not stay open afterwards.
#pragma once

#include <cstdint>

#include "OBTypes.h"
#include "byte_reader.h"

class CWavParser {
public:
    explicit CWavParser(const char* a_pszFileName);
    explicit CWavParser(COBReadFile& file);
    ~CWavParser();

    bool Valid() const { return m_bIsFileValid; }
    // Milliseconds; 0 when no length was found.
    int GetTrackLength(ULONG* a_ulTrackLength);

    CWavParser(const CWavParser&) = delete;
    CWavParser& operator=(const CWavParser&) = delete;

private:
    void Check(COBReadFile& file);
    bool CheckWaveFile();
    bool ReadAt(uint64_t* position, void* buffer, size_t size);

    ULONG m_ulTrackLength = 0;
    bool m_bIsFileValid = false;
    COBByteReader* m_reader = nullptr;  // reads the file during the check
};
