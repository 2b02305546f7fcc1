// Reader of one recorded ID3v2 frame body or Lyrics3 v2 field.
#pragma once

#include <cstdio>
#include <string>

#include "OBTypes.h"

class COBByteReader;

class CId3Frame {
public:
    // Opens its own handle on the file, placed at the body: past the 10-byte
    // frame header for an ID3v2 frame, at `nTagStart` for a Lyrics3 field.
    CId3Frame(const char* strFileName, int nTagStart, int nTagSize, bool bIsId3V2);
    // Reads the body through `reader`, which must outlive the frame.
    CId3Frame(COBByteReader& reader, int nTagStart, int nTagSize, bool bIsId3V2);
    // Reads the body from the bytes given, without opening the file.
    CId3Frame(const std::string& strBody, int nTagStart);
    virtual ~CId3Frame();

    // Reads up to nSize bytes of what is left of the body.
    void Read(unsigned char* pTag, unsigned int nSize);
    // Closes the file and deletes the frame.
    void Close();

    FILE* m_pFile = nullptr;
    int m_nTagStart;
    int m_nTagSize;   // body size
    int m_nTagCount;  // body bytes not yet read

private:
    std::string m_strBody;  // the body when it was given, else empty
    bool m_bInMemory = false;
    COBByteReader* m_reader = nullptr;  // reads the body when given
    ULONG m_ulBodyStart = 0;
};
