/* cmdrelayd: runs the commands that cmdrelay queues, as the user, in the
   environment and in the working folder it was started with. */
#include "command_message.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

static void say(const char *text)
{
    fputs(text, stdout);
    fflush(stdout);
}

/* A queue that is already there is served by a runner only when it is ours
   alone; anyone else could feed it commands that we would run. */
static int existing_queue_status(void)
{
    uid_t me = geteuid();
    struct msqid_ds ds;
    int qid = msgget(CMDRELAY_QUEUE_KEY, 0);
    if (qid >= 0 && msgctl(qid, IPC_STAT, &ds) == 0 && ds.msg_perm.uid == me &&
        ds.msg_perm.cuid == me && (ds.msg_perm.mode & 0777) == 0600)
        return 0;
    fprintf(stderr, "cmdrelayd: queue %d is not its own\n", CMDRELAY_QUEUE_KEY);
    return 1;
}

static void reap_children(int sig)
{
    (void)sig;
    int saved = errno;
    while (waitpid(-1, NULL, WNOHANG) > 0) {
    }
    errno = saved;
}

/* Splits the text into words; 0 when a word runs past the end of the text. */
static int split_words(char *text, char **args)
{
    size_t pos = 0, count = 0;
    while (pos < CMDRELAY_TEXT_SIZE && text[pos] != '\0') {
        size_t len = strnlen(text + pos, CMDRELAY_TEXT_SIZE - pos);
        if (pos + len == CMDRELAY_TEXT_SIZE)
            return 0;
        args[count++] = text + pos;
        pos += len + 1;
    }
    args[count] = NULL;
    return 1;
}

static void run_command(char **args)
{
    pid_t pid = fork();
    if (pid < 0) {
        say("**** fork fail.");
        return;
    }
    if (pid == 0) {
        execvp(args[0], args);
        _exit(127);
    }
}

/* Receives the next message; 1 when it is in msg, 0 to receive again,
   -1 when the queue can no longer be read (removed, or access taken away). */
static int receive(int qid, CommandMessage *msg)
{
    memset(msg, 0, sizeof(*msg));
    ssize_t got = msgrcv(qid, msg, CMDRELAY_TEXT_SIZE, 0, 0);
    if (got > 0)
        return 1;
    if (got == 0 || errno == EINTR)
        return 0;
    say("**** read failed.");
    if (errno == E2BIG) {
        /* Too long to be a command: take it off the queue and drop it. */
        msgrcv(qid, msg, CMDRELAY_TEXT_SIZE, 0, MSG_NOERROR | IPC_NOWAIT);
        return 0;
    }
    return -1;
}

static void serve(int qid)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = reap_children;
    sa.sa_flags = SA_NOCLDSTOP;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGCHLD, &sa, NULL);

    CommandMessage msg;
    char *args[CMDRELAY_TEXT_SIZE / 2 + 1];
    for (;;) {
        int got = receive(qid, &msg);
        if (got < 0)
            break;
        if (got == 0)
            continue;
        if (msg.mtype != 1) {
            say("**** Invail Type.");
            continue;
        }
        if (strncmp(msg.mtext, "--exit", 6) == 0) {
            msgctl(qid, IPC_RMID, NULL);
            break;
        }
        if (!split_words(msg.mtext, args)) {
            say("**** bad command.");
            continue;
        }
        if (args[0] != NULL)
            run_command(args);
    }
}

int main(void)
{
    int qid = msgget(CMDRELAY_QUEUE_KEY, IPC_CREAT | IPC_EXCL | 0600);
    if (qid < 0) {
        if (errno == EEXIST)
            return existing_queue_status();
        perror("cmdrelayd: msgget");
        return 1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        perror("cmdrelayd: fork");
        msgctl(qid, IPC_RMID, NULL);
        return 1;
    }
    if (pid > 0)
        return 0;
    serve(qid);
    return 0;
}
