/* cmdrelayd: runs the commands that cmdrelay queues, as the user, in the
   environment and in the working folder it was started with. */
#include "command_message.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static void say(const char *text)
{
    fputs(text, stdout);
    fflush(stdout);
}

/* Whether the process runs. A killed process whose parent does not reap it
   (where process 1 is no init) keeps its pid as a zombie: its state in
   /proc says so. Without /proc only the pid is there to go by. */
static int process_exists(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno != EPERM)
        return 0;
    char path[32], line[512];
    snprintf(path, sizeof(path), "/proc/%d/stat", (int)pid);
    FILE *file = fopen(path, "r");
    if (file == NULL)
        return errno != ENOENT || access("/proc/self/stat", F_OK) != 0;
    size_t got = fread(line, 1, sizeof(line) - 1, file);
    fclose(file);
    line[got] = '\0';
    /* "pid (name) state ...": the name may hold any byte, ')' too. */
    const char *end = strrchr(line, ')');
    if (end == NULL || end[1] != ' ')
        return 1;
    return end[2] != 'Z' && end[2] != 'X';
}

/* Whether a runner still serves the queue. A runner receives its own empty
   message as soon as it starts, so the last receiver is the runner; a queue
   nobody has received from yet was made a moment ago or is being fed by a
   sender while its runner starts. */
static int runner_alive(const struct msqid_ds *ds)
{
    if (ds->msg_lrpid != 0)
        return process_exists(ds->msg_lrpid);
    return ds->msg_lspid == 0 || process_exists(ds->msg_lspid) || time(NULL) - ds->msg_ctime < 5;
}

/* A queue that is already there is ours to use only when it is ours alone;
   anyone else could feed it commands that we would run. Its id when its
   runner has gone (we take it over), QUEUE_SERVED when a runner serves it,
   -1 when it is not ours. */
#define QUEUE_SERVED (-2)
static int existing_queue(void)
{
    uid_t me = geteuid();
    struct msqid_ds ds;
    int qid = msgget(CMDRELAY_QUEUE_KEY, 0);
    if (qid < 0 || msgctl(qid, IPC_STAT, &ds) != 0 || ds.msg_perm.uid != me || ds.msg_perm.cuid != me ||
        (ds.msg_perm.mode & 0777) != 0600) {
        fprintf(stderr, "cmdrelayd: queue %d is not its own\n", CMDRELAY_QUEUE_KEY);
        return -1;
    }
    if (runner_alive(&ds))
        return QUEUE_SERVED;
    fprintf(stderr, "cmdrelayd: the runner of queue %d (process %d) has gone; serving it\n", CMDRELAY_QUEUE_KEY,
            (int)ds.msg_lrpid);
    return qid;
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
        signal(SIGPIPE, SIG_DFL);  /* the command gets the usual signals */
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

    /* Mark the queue as served: receiving this empty message makes us its
       last receiver. A full queue does it with the first command instead. */
    CommandMessage msg;
    InitCommandMessage(&msg);
    msgsnd(qid, &msg, 0, IPC_NOWAIT);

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
    /* Nobody may be reading our output: a diagnostic must not end us. */
    signal(SIGPIPE, SIG_IGN);
    int qid = msgget(CMDRELAY_QUEUE_KEY, IPC_CREAT | IPC_EXCL | 0600);
    if (qid < 0 && errno == EEXIST) {
        qid = existing_queue();
        if (qid < 0)
            return qid == QUEUE_SERVED ? 0 : 1;
    } else if (qid < 0) {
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
