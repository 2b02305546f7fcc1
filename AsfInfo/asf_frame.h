// Reader of one recorded ASF metadata value.
#pragma once

#include <cstdio>

class COBByteReader;

class CAsfFrame {
public:
    // Opens its own handle on the file, placed at the value.
    CAsfFrame(const char* strFileName, int nTagStart, unsigned int nTagSize);
    // Reads the value through `reader`, which must outlive the frame.
    CAsfFrame(COBByteReader& reader, int nTagStart, unsigned int nTagSize);
    virtual ~CAsfFrame();

    // Reads up to nSize bytes of what is left of the value.
    void Read(unsigned char* pBuf, unsigned int nSize);
    // Closes the file and deletes the frame.
    void Close();

    FILE* m_pFile = nullptr;
    int m_nTagStart;
    unsigned int m_nTagSize;
    unsigned int m_nTagUnReadSize;

private:
    COBByteReader* m_reader = nullptr;  // reads the value when given
};
