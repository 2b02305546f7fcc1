/* semkick: tells the hot-plug waiter that a device came or went. */
#include "hotplug_sem.h"

int main(void)
{
    return hotplug_send_signal(SEMKICK_HOTPLUG_KEY);
}
