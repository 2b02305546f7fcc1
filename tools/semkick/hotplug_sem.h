/* Event semaphores: a waiting process creates a one-member set under a fixed
   key and waits for a decrement; a signalling tool raises member 0 by one. */
#ifndef SEMKICK_HOTPLUG_SEM_H
#define SEMKICK_HOTPLUG_SEM_H

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SEMKICK_HOTPLUG_KEY 90402

/* Creates or opens the set (owner access only) and sets member 0 to 0;
   1 on success, -1 when the set cannot be had. */
int hotplug_create_sem(key_t key);

/* Waits until member 0 can be decreased by one. -2 when there is no set,
   otherwise the result of the wait (0, or -1 on failure). The decrement is
   not undone when the waiter exits: it consumed a real event. */
int hotplug_wait_signal(key_t key);

/* Raises member 0 of an existing set by one; -1 when there is no set. */
int hotplug_send_signal(key_t key);

/* Removes the set; -1 when there is none, else the result of the removal. */
int hotplug_dealloc_sem(key_t key);

/* Raises member 0 of the existing set under key, opened with nsems members
   (0 to accept any count). The raise is taken back when the calling process
   ends, so it reaches only a waiter that is blocked on the set meanwhile.
   0 when raised, -1 when there is no set. */
int event_sem_raise(key_t key, int nsems);

#ifdef __cplusplus
}
#endif

#endif
