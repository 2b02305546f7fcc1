/* cmdrelay word...: queues one command for cmdrelayd. */
#include "command_message.h"

#include <stdio.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

/* Sends only to a queue that belongs to us or to root: anyone else's queue
   could be read by a stranger. */
static int queue_is_trusted(int qid)
{
    struct msqid_ds ds;
    if (msgctl(qid, IPC_STAT, &ds) != 0)
        return 0;
    return ds.msg_perm.uid == geteuid() || ds.msg_perm.uid == 0;
}

int main(int argc, char **argv)
{
    CommandMessage msg;
    InitCommandMessage(&msg);

    size_t total = 0;
    for (int i = 1; i < argc; ++i) {
        size_t len = strlen(argv[i]) + 1;
        total += len;
        if (total >= CMDRELAY_TEXT_SIZE) {
            printf("Fail !!\nYour command must < %d\n", CMDRELAY_TEXT_SIZE);
            return 1;
        }
        memcpy(msg.mtext + total - len, argv[i], len);
    }
    /* The final empty word is already there: the text was zeroed. */

    int qid = msgget(CMDRELAY_QUEUE_KEY, 0600);
    if (qid < 0)
        return 1;
    if (!queue_is_trusted(qid)) {
        fprintf(stderr, "cmdrelay: queue %d is not owned by this user or root\n", CMDRELAY_QUEUE_KEY);
        return 1;
    }
    if (msgsnd(qid, &msg, CMDRELAY_TEXT_SIZE, IPC_NOWAIT) != 0)
        return 1;
    return 0;
}
