/* The message that cmdrelay sends and cmdrelayd runs. */
#ifndef CMDRELAY_COMMAND_MESSAGE_H
#define CMDRELAY_COMMAND_MESSAGE_H

#include <string.h>
#include <sys/types.h>

#define CMDRELAY_QUEUE_KEY 1236
#define CMDRELAY_TEXT_SIZE 512

/* mtext holds the command's words, each ended by a NUL byte, then an empty
   word; the rest of the text is zero. */
typedef struct CommandMessage {
    long mtype;
    char mtext[CMDRELAY_TEXT_SIZE];
} CommandMessage;

static inline void InitCommandMessage(CommandMessage *msg)
{
    memset(msg, 0, sizeof(*msg));
    msg->mtype = 1;
}

#endif
