/* haltflare: tells the shutdown waiter to go down. */
#include "hotplug_sem.h"

int main(void)
{
    event_sem_raise(90702, 1);
    return 0;
}
