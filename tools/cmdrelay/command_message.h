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

/* Packs `count` words into a fresh message; -1 when they do not fit with
   the final empty word. */
static inline int PackCommandWords(CommandMessage *msg, int count, char *const *words)
{
    InitCommandMessage(msg);
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
        size_t len = strlen(words[i]) + 1;
        total += len;
        if (total >= CMDRELAY_TEXT_SIZE)
            return -1;
        memcpy(msg->mtext + total - len, words[i], len);
    }
    /* The final empty word is already there: the text was zeroed. */
    return 0;
}

#endif
