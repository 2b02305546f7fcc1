/* wwanflare act: raises one of the WWAN event semaphores. */
#include "hotplug_sem.h"

#include <stdio.h>
#include <stdlib.h>

/* Indexed by act - 1, so the order must match the usage text: act 3 takes wwan_keys[2], 90210. */
static const key_t wwan_keys[] = {90207, 90209, 90210, 90211, 90212};

static void usage(void)
{
    puts("usage: wwanflare act\n"
         "\tact=1 OB_SEMAPHORE_WWANSIGNAL (90207)\n"
         "\tact=2 OB_SEMAPHORE_WWANSWITCHOFF (90209)\n"
         "\tact=3 OB_SEMAPHORE_WWAN_MSG_SWITCHOFF (90210)\n"
         "\tact=4 OB_SEMAPHORE_WWANBATTERYRM (90211)\n"
         "\tact=5 OB_SEMAPHORE_WWAN_MSG_BATTERYRM (90212)");
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        usage();
        return 0;
    }
    /* Text without a leading number gives 0, which the range check below turns into the usage text
       and status 1. */
    int act = atoi(argv[1]);
    if (act < 1 || act > 5) {
        usage();
        return 1;
    }
    event_sem_raise(wwan_keys[act - 1], 1);
    return 0;
}
