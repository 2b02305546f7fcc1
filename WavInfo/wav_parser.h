// Decides whether a file is a PCM WAVE file (plain PCM or the extensible form
// with the PCM sub-format) and computes its play length. All reading happens
// in the constructor; no file stays open afterwards.
#pragma once

#include <cstdint>
#include <cstdio>

#include "OBTypes.h"
#include "byte_reader.h"

class CWavParser {
public:
    explicit CWavParser(const char* a_pszFileName);
    ~CWavParser();

    bool Valid() const { return m_bIsFileValid; }
    // Milliseconds; 0 when no length was found.
    int GetTrackLength(ULONG* a_ulTrackLength);

    CWavParser(const CWavParser&) = delete;
    CWavParser& operator=(const CWavParser&) = delete;

private:
    void OpenFile(const char* a_pszFileName);
    bool CheckWaveFile();
    void CloseFile();
    bool ReadAt(uint64_t* position, void* buffer, size_t size);

    FILE* m_pFile = nullptr;
    ULONG m_ulTrackLength = 0;
    bool m_bIsFileValid = false;
    COBByteReader* m_reader = nullptr;  // reads m_pFile during the check
};
