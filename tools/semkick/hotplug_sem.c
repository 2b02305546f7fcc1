/*
 * Wraps System V semaphore calls: the waiter creates a set, blocks on its member 0 and removes it,
 * while a raiser only opens a set that exists.
 */
#include "hotplug_sem.h"

#include <sys/ipc.h>
#include <sys/sem.h>

/* The caller defines it (see semctl(2)). */
union semun {
    int val;
    struct semid_ds *buf;
    unsigned short *array;
};

int hotplug_create_sem(key_t key)
{
    int id = semget(key, 1, IPC_CREAT | 0600);
    if (id < 0)
        return -1;
    union semun arg;
    arg.val = 0;
    /* An existing set is opened as well, so this also discards raises left from before. */
    if (semctl(id, 0, SETVAL, arg) < 0)
        return -1;
    return 1;
}

int hotplug_wait_signal(key_t key)
{
    int id = semget(key, 1, 0);
    if (id < 0)
        return -2;
    struct sembuf op = {0, -1, 0};
    return semop(id, &op, 1);
}

int event_sem_raise(key_t key, int nsems)
{
    /* Asking for more members than the set has fails too. */
    int id = semget(key, nsems, 0);
    if (id < 0)
        return -1;
    struct sembuf op = {0, 1, SEM_UNDO};
    semop(id, &op, 1);
    return 0;
}

int hotplug_send_signal(key_t key)
{
    return event_sem_raise(key, 1);
}

int hotplug_dealloc_sem(key_t key)
{
    int id = semget(key, 1, 0);
    if (id < 0)
        return -1;
    return semctl(id, 0, IPC_RMID);
}
