// What only the Linux command server keeps: the sender of the message just
// read, for the reply check, and the message boxes it runs as threads of
// this program.
#pragma once

#include <sys/types.h>

#include <thread>
#include <vector>

class COBModalBox;

class CTamboroServerHalf {
protected:
    uid_t m_lastSender = (uid_t)-1;
    // One entry per running message-box thread.
    struct SBox {
        std::thread thread;
        COBModalBox* modal = nullptr;  // while the box is built and shown
        bool bDone = false;
    };
    std::vector<SBox*> m_boxes;
};
