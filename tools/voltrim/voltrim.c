/*
 * Reads battery, adapter, power-button and processor facts from ACPI text files and writes
 * processor states back. init_acpi_m searches for the files and keeps their paths in static
 * buffers; an empty path means not found and makes proc_read and proc_write fail at once. Queries
 * read their file anew and pick values out of the text by key. The battery and adapter calls and
 * acpi_get_processor_info insist on is_init, while the others depend only on the paths. Paths,
 * battery texts and flags are shared without a lock, so threads must take turns.
 */
#include "voltrim.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

/* Room for 63 characters and the NUL byte. find_file assumes this size for its path argument, so a
   buffer passed to it must not be smaller. */
#define PATH_FIELD 64
#define BAT_TEXT 512
#define PWRBTN_SEM_KEY 60103

/* The caller defines it (see semctl(2)). */
union semun {
    int val;
    struct semid_ds *buf;
    unsigned short *array;
};

static char is_init;
static char FILE_PROC_INFO[PATH_FIELD];
static char FILE_PROC_POWER[PATH_FIELD];
static char FILE_PROC_PERF[PATH_FIELD];
static char FILE_PROC_THROT[PATH_FIELD];
static char FILE_BAT_INFO[PATH_FIELD];
static char FILE_BAT_STATE[PATH_FIELD];
static char FILE_AC_STATE[PATH_FIELD];
static char FILE_BTN_INFO[PATH_FIELD];
static char FILE_EVENT[PATH_FIELD];
static char bat_info[BAT_TEXT];
static char bat_state[BAT_TEXT];
static int bat_yes;

/* A variable that is set but empty counts as unset. */
static const char *setting(const char *name, const char *fallback)
{
    const char *value = getenv(name);
    return value != NULL && *value != '\0' ? value : fallback;
}

/* ---- file handling ---- */

/* dir + "/" + name into out; a path that does not fit counts as none. */
static int join_path(char *out, size_t size, const char *dir, const char *name)
{
    int len = snprintf(out, size, "%s/%s", dir, name);
    /* snprintf returns the length it wanted to write. With size 64, a length of 63 fits, while 64
       leaves no room for the NUL byte and is refused. */
    if (len < 0 || (size_t)len >= size) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}

static int not_hidden(const struct dirent *entry)
{
    /* Besides hidden files this drops "." and "..", which would lead the deep search back into
       root or up to its parent. */
    return entry->d_name[0] != '.';
}

/* Looks for name among root's entries, then (deep) one folder down; the
   entries are taken in directory order, so the first processor or battery
   the folder lists wins. */
static int find_file(const char *root, const char *name, char *path, int deep)
{
    path[0] = '\0';
    struct dirent **entries;
    int count = scandir(root, &entries, not_hidden, NULL);
    /* On failure scandir has allocated nothing, so there is nothing to free. This is also the
       normal end for an entry that is a plain file when the deep search tries it as a folder. */
    if (count < 0)
        return 0;
    int found = 0;
    for (int i = 0; i < count && !found; ++i)
        if (strcmp(entries[i]->d_name, name) == 0)
            found = join_path(path, PATH_FIELD, root, name);
    /* The inner call passes deep as 0, which limits the search to one level: "state" under battery
       can be found as battery/BAT0/state. A miss leaves path empty and the loop goes on. */
    for (int i = 0; i < count && !found && deep; ++i) {
        char folder[PATH_MAX];
        if (join_path(folder, sizeof(folder), root, entries[i]->d_name))
            found = find_file(folder, name, path, 0);
    }
    /* scandir allocates each entry and the array itself, so both are freed, whether or not the
       file was found. */
    for (int i = 0; i < count; ++i)
        free(entries[i]);
    free(entries);
    return found;
}

/* One read of at most size - 1 bytes, ended with a NUL byte. */
static int proc_read(char *buf, const char *path, size_t size)
{
    if (path[0] == '\0')
        return -1;
    int fd;
    /* A signal may interrupt the open before it finishes; that is no failure, so it is tried
       again. The read below does the same. */
    do
        fd = open(path, O_RDONLY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    ssize_t got;
    do
        got = read(fd, buf, size - 1);
    while (got < 0 && errno == EINTR);
    close(fd);
    if (got < 0)
        return -1;
    /* got is at most size - 1, so the NUL byte stays inside the buffer. A longer file is cut: a
       battery text holds at most 511 bytes. */
    buf[got] = '\0';
    return (int)got;
}

/* One write; size 0 writes the text with its NUL byte. */
static int proc_write(const char *text, const char *path, size_t size)
{
    if (path[0] == '\0')
        return -1;
    /* Without O_CREAT a missing file is an error and is not created. */
    int fd = open(path, O_RDWR);
    if (fd < 0)
        return -1;
    if (size == 0)
        size = strlen(text) + 1;
    ssize_t written = write(fd, text, size);
    close(fd);
    return written < 0 ? -1 : (int)written;
}

/* The value behind key and the blanks after it, or NULL. */
static const char *item_find(const char *text, const char *key)
{
    /* Takes the first match anywhere in the text. The colon in the keys matters: "design
       capacity:" does not match the line "design capacity warning:". */
    const char *at = strstr(text, key);
    if (at == NULL)
        return NULL;
    at += strlen(key);
    /* Line ends are not skipped, so for an empty value item_letter gets the line end and not a
       letter of the next line. */
    while (*at == ' ' || *at == '\t')
        ++at;
    return at;
}

/* Reads format's one number behind key; 1 when it was there. */
static int item_scan(const char *text, const char *key, const char *format, int *out)
{
    const char *value = item_find(text, key);
    /* A letter in the format must be there too: "C%d" reads 2 from "C2" and fails on "P2". */
    return value != NULL && sscanf(value, format, out) == 1;
}

static int item_number(const char *text, const char *key)
{
    int number;
    /* Text after the number is ignored, so "4400 mAh" gives 4400. A missing key or a value such as
       "unknown" gives -1. */
    return item_scan(text, key, "%d", &number) ? number : -1;
}

/* The first letter of key's value, or 0 when the key is missing. */
static char item_letter(const char *text, const char *key)
{
    const char *value = item_find(text, key);
    return value != NULL ? *value : '\0';
}

/* ---- initialisation ---- */

int init_acpi_m(void)
{
    static const struct {
        const char *folder;
        const char *file;
        char *path;
        int deep;
    } files[] = {
        {"processor", "info", FILE_PROC_INFO, 1},
        {"processor", "power", FILE_PROC_POWER, 1},
        {"processor", "performance", FILE_PROC_PERF, 1},
        {"processor", "throttling", FILE_PROC_THROT, 1},
        {"battery", "info", FILE_BAT_INFO, 1},
        {"battery", "state", FILE_BAT_STATE, 1},
        {"ac_adapter", "state", FILE_AC_STATE, 1},
        {"button/power", "info", FILE_BTN_INFO, 1},
        {"", "event", FILE_EVENT, 0},
    };
    const char *root = setting("VOLTRIM_ACPI_ROOT", "/proc/acpi");
    for (size_t i = 0; i < sizeof(files) / sizeof(files[0]); ++i) {
        char folder[PATH_MAX];
        /* Cleared first so that a path from an earlier initialisation cannot survive when the
           folder name does not fit and no search is made. */
        files[i].path[0] = '\0';
        /* An empty folder stands for the root itself, where the event file is looked for without
           descending. */
        if (files[i].folder[0] == '\0')
            find_file(root, files[i].file, files[i].path, files[i].deep);
        else if (join_path(folder, sizeof(folder), root, files[i].folder))
            find_file(folder, files[i].file, files[i].path, files[i].deep);
    }
    /* Set even when files were not found; their absence shows only when a query tries to read
       them. */
    is_init = 1;
    return 0;
}

void exit_acpi_m(void)
{
    /* Only the flag is cleared; the paths stay until the next init_acpi_m. */
    is_init = 0;
}

/* ---- battery and AC adapter ---- */

/* Reads a battery file; 1 when it says the battery is present. */
static int read_battery(char *text, const char *path)
{
    /* Cleared before the read, so an unreadable or empty file counts as no battery. */
    bat_yes = 0;
    if (proc_read(text, path, BAT_TEXT) <= 0)
        return 0;
    const char *present = item_find(text, "present:");
    bat_yes = present != NULL && strncmp(present, "ye", 2) == 0;
    return bat_yes;
}

/* Puts the fact numbered cmd into value. Returns -1 before initialisation, -2 without a battery
   and -3 for an unknown cmd. A fact missing from the text is no error: the result is 0 and value
   is -1. */
int ACPI_GetBatInfo(int *value, int cmd)
{
    /* cmd is the index, and the numbering starts at 1, so entry 0 is a filler. */
    static const char *const keys[] = {
        NULL, "design capacity:", "last full capacity:", "battery technology:",
        "design voltage:", "design capacity warning:", "design capacity low:",
    };
    if (!is_init)
        return -1;
    if (!read_battery(bat_info, FILE_BAT_INFO))
        return -2;
    if (cmd < 1 || cmd > 6)
        return -3;
    if (cmd == 3) {
        /* The first letter decides: "rechargeable" gives 2. */
        switch (item_letter(bat_info, keys[cmd])) {
        case 'r': *value = 2; break;
        case 'u': *value = 3; break;
        case 'n': *value = 1; break;
        default: *value = -1; break;
        }
    } else {
        *value = item_number(bat_info, keys[cmd]);
    }
    return 0;
}

/* Copies the first word of the chosen entry. No size is passed, so the caller's buffer must hold
   that word and a NUL byte; BAT_TEXT bytes are enough for any value. */
int ACPI_GetBatModel(char *text, int cmd)
{
    static const char *const keys[] = {NULL, "model number:", "battery type:", "OEM info:"};
    if (!is_init)
        return -1;
    if (!read_battery(bat_info, FILE_BAT_INFO))
        return -2;
    if (cmd < 1 || cmd > 3)
        return -3;
    const char *value = item_find(bat_info, keys[cmd]);
    if (value == NULL) {
        /* This byte marks a missing key. No NUL byte follows, so callers must test the first byte
           before using text as a string. */
        text[0] = (char)0xFF;
        return 0;
    }
    /* The value ends at the first blank or line end: "AB 12" is copied as "AB". */
    size_t len = strcspn(value, " \t\r\n");
    memcpy(text, value, len);
    text[len] = '\0';
    return 0;
}

/* Its codes differ from those of ACPI_GetBatInfo: no battery is -4 here, and -2 means an unknown
   cmd. */
int ACPI_GetBatState(int *value, int cmd)
{
    static const char *const keys[] = {
        NULL, "capacity state:", "charging state:", "remaining capacity:",
        "present voltage:", "present rate:",
    };
    if (!is_init)
        return -1;
    if (!read_battery(bat_state, FILE_BAT_STATE))
        return -4;
    switch (cmd) {
    /* A value starting with o, such as "ok", gives 0; anything else, a missing key included, gives
       1. */
    case 1:
        *value = item_letter(bat_state, keys[cmd]) == 'o' ? 0 : 1;
        break;
    case 2:
        /* Only the first letter counts, so "charging" and "charged" both give 1, while
           "discharging" gives 2. A missing key ends in the default, 4. */
        switch (item_letter(bat_state, keys[cmd])) {
        case 'c': *value = 1; break;
        case 'd': *value = 2; break;
        case 'b': *value = 3; break;
        default: *value = 4; break;
        }
        break;
    /* These three are plain numbers; -1 stands for one that is missing or not numeric, still with
       result 0. */
    case 3:
    case 4:
    case 5:
        *value = item_number(bat_state, keys[cmd]);
        break;
    default:
        return -2;
    }
    return 0;
}

int ACPI_GetACState(int *value)
{
    char text[64];
    if (!is_init || proc_read(text, FILE_AC_STATE, sizeof(text)) < 0)
        return -1;
    /* The third letter tells the states apart: "off-line" has f there and gives 0, "on-line" has a
       hyphen and gives 1. The two tests before it stop at a NUL byte, so a short value is not read
       past its end. */
    const char *state = item_find(text, "state:");
    if (state == NULL)
        *value = -1;
    else
        *value = state[0] != '\0' && state[1] != '\0' && state[2] == 'f' ? 0 : 1;
    return 0;
}

/* Gives a fraction, not a percentage: 2200 remaining of a design capacity of 4400 is 0.5. It can
   exceed 1, since the design capacity and not the last full one is the divisor. The -1 marks are
   sorted out before the unsigned casts, which would turn them into 4294967295. */
int ACPI_GetBatRemainPercentage(float *fraction)
{
    int remaining, full;
    if (ACPI_GetBatState(&remaining, 3) != 0 || ACPI_GetBatInfo(&full, 1) != 0)
        return -1;
    /* A design capacity of 0 says nothing about the charge. */
    if (remaining == -1 || full == -1 || full == 0)
        return -1;
    *fraction = (float)((double)(uint32_t)remaining / (double)(uint32_t)full);
    return 0;
}

/* ---- power button ---- */

int acpi_check_btn(void)
{
    char text[64];
    int got = proc_read(text, FILE_BTN_INFO, sizeof(text));
    if (got < 0)
        return 1;
    /* An empty file gives 2 and one with text gives 0; its content is not examined. */
    return got == 0 ? 2 : 0;
}

/* Waits on the power-button semaphore until acpi_signal_btn_event raises it.
   The decrement is not undone at exit: the press was real. */
static int wait_btn_semaphore(void)
{
    int id = semget(PWRBTN_SEM_KEY, 1, IPC_CREAT | 0600);
    if (id < 0)
        return 3;
    union semun zero;
    zero.val = 0;
    /* Sets the count to 0 so that a raise left in an existing set cannot end the wait at once. */
    semctl(id, 0, SETVAL, zero);
    struct sembuf take = {0, -1, 0};
    /* A wait broken off by a signal or by removal of the set also gives 3. */
    int result = semop(id, &take, 1) == 0 ? 0 : 3;
    /* With the set removed after the wait, acpi_signal_btn_event finds none and returns -1 while
       nobody waits. */
    semctl(id, 0, IPC_RMID);
    return result;
}

int acpi_wait_btn_event(void)
{
    /* Only whether the marker can be opened matters: if so the semaphore is used, otherwise the
       event file. */
    FILE *marker = fopen(setting("VOLTRIM_PWRBTN_MARKER", "/etc/acpi/actions/signalPwrBtn"), "r");
    if (marker != NULL) {
        fclose(marker);
        return wait_btn_semaphore();
    }
    char event[128];
    if (proc_read(event, FILE_EVENT, sizeof(event)) < 0)
        return 1;
    /* One read decides: 0 for a text naming the power button, 2 for any other text. */
    return strstr(event, "button/power") != NULL ? 0 : 2;
}

int acpi_signal_btn_event(void)
{
    /* Opens without IPC_CREAT, so a signal without a waiter's set leaves nothing behind. */
    int id = semget(PWRBTN_SEM_KEY, 1, 0);
    if (id < 0)
        return -1;
    /* SEM_UNDO takes the raise back when this process ends, so an unused one does not linger. */
    struct sembuf give = {0, 1, SEM_UNDO};
    semop(id, &give, 1);
    return 0;
}

/* ---- processor ---- */

int acpi_get_processor_info(processor_info *cpu)
{
    if (!is_init)
        return -1;
    if (proc_read(cpu->info, FILE_PROC_INFO, sizeof(cpu->info)) < 0)
        return 1;
    /* The mask is built up step by step; a result of 2 can leave it with only the bits found so
       far. */
    cpu->mask = 0;
    const char *power = item_find(cpu->info, "power management:");
    if (power == NULL)
        return 2;
    if (*power == 'y')
        cpu->mask |= VOLTRIM_CPU_POWER_MANAGEMENT;
    const char *throttling = item_find(cpu->info, "throttling control:");
    if (throttling == NULL)
        return 2;
    if (*throttling == 'y')
        cpu->mask |= VOLTRIM_CPU_THROTTLING;
    char head[16];
    if (proc_read(head, FILE_PROC_PERF, sizeof(head)) >= 0 && strstr(head, "active state:") != NULL)
        cpu->mask |= VOLTRIM_CPU_PERFORMANCE;
    return 0;
}

int acpi_get_cpu_pow_manage(pow_manage_info *power)
{
    if (proc_read(power->info, FILE_PROC_POWER, sizeof(power->info)) < 0)
        return 1;
    /* "C2" is stored as 2. If only the default state is missing the result is 2, but active_stat
       is already filled. */
    if (!item_scan(power->info, "active state:", "C%d", &power->active_stat) ||
        !item_scan(power->info, "default state:", "C%d", &power->def_stat))
        return 2;
    return 0;
}

/* A state count and an active state written as letter and number. */
static int read_states(char *text, size_t size, const char *path, const char *state_format,
                       int *count, int *active)
{
    if (proc_read(text, path, size) < 0)
        return 1;
    /* The count is a bare number, while the active state carries the letter given by the caller:
       with "P%d", "P1" is stored as 1. */
    if (!item_scan(text, "state count:", "%d", count) ||
        !item_scan(text, "active state:", state_format, active))
        return 2;
    return 0;
}

int acpi_get_cpu_performance(performance_info *perf)
{
    return read_states(perf->info, sizeof(perf->info), FILE_PROC_PERF, "P%d",
                       &perf->state_count, &perf->active_stat);
}

int acpi_get_cpu_throttling(throttling_info *throt)
{
    return read_states(throt->info, sizeof(throt->info), FILE_PROC_THROT, "T%d",
                       &throt->state_count, &throt->active_stat);
}

/* Writes the state as decimal text with its NUL byte; a state longer than
   seven characters is refused rather than cut. */
static int write_state(const char *path, int state)
{
    char text[8];
    int len = snprintf(text, sizeof(text), "%d", state);
    /* The 8 bytes hold seven characters and the NUL byte, so 9999999 fits and 10000000 does not. */
    if (len < 0 || (size_t)len >= sizeof(text))
        return 1;
    int written = proc_write(text, path, 0);
    /* Success is a byte count, not 0: state 3 is written as "3" and its NUL byte and gives 2. A
       complete write is at least 2 bytes, which keeps it apart from the failure value 1. */
    return written < 0 ? 1 : written;
}

int acpi_set_cpu_performance(int state)
{
    return write_state(FILE_PROC_PERF, state);
}

int acpi_set_cpu_throttling(int state)
{
    return write_state(FILE_PROC_THROT, state);
}
