/* cmdrelay word...: queues one command for cmdrelayd. */
#include "command_message.h"

#include <stdio.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

static int is_us_or_root(uid_t uid)
{
    return uid == geteuid() || uid == 0;
}

/* Sends only to a queue that we or root made, that we or root own, and that
   nobody else may use: anyone else's queue could be read by a stranger, who
   can also make a queue and hand it to root. */
static int queue_is_trusted(int qid)
{
    struct msqid_ds ds;
    if (msgctl(qid, IPC_STAT, &ds) != 0)
        return 0;
    return is_us_or_root(ds.msg_perm.uid) && is_us_or_root(ds.msg_perm.cuid) &&
           (ds.msg_perm.mode & 0777) == 0600;
}

int main(int argc, char **argv)
{
    CommandMessage msg;
    if (PackCommandWords(&msg, argc - 1, argv + 1) != 0) {
        printf("Fail !!\nYour command must < %d\n", CMDRELAY_TEXT_SIZE);
        return 1;
    }

    int qid = msgget(CMDRELAY_QUEUE_KEY, 0600);
    if (qid < 0)
        return 1;
    if (!queue_is_trusted(qid)) {
        fprintf(stderr, "cmdrelay: queue %d was not made by this user or root for them alone\n",
                CMDRELAY_QUEUE_KEY);
        return 1;
    }
    if (msgsnd(qid, &msg, CMDRELAY_TEXT_SIZE, IPC_NOWAIT) != 0)
        return 1;
    return 0;
}
