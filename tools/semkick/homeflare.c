/* homeflare: tells the home-button waiter that the button was pressed;
   255 when nobody waits. */
#include "hotplug_sem.h"

int main(void)
{
    return event_sem_raise(80911, 0) == 0 ? 0 : 255;
}
