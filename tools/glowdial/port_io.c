/*
 * Gives the tool one table of port functions, backed either by the machine's own ports or by
 * port_sim_backend. A non-empty GLOWDIAL_PORT_SIM picks the latter. On real ports, open must
 * succeed before in or out is used.
 */
#include "port_io.h"

#include <stdlib.h>

#if defined(__i386__) || defined(__x86_64__)
#include <sys/io.h>

static int machine_open(void)
{
    if (ioperm(PORT_SMI_COMMAND, 1, 1) != 0)
        return -1;
    return ioperm(PORT_CMOS2_INDEX, 2, 1);
}

static unsigned char machine_in(unsigned short port)
{
    return inb(port);
}

static void machine_out(unsigned char value, unsigned short port)
{
    /* outb takes the value first, then the port. */
    outb(value, port);
}
#else
/* No port I/O on this processor. */
static int machine_open(void)
{
    /* Failing here makes the caller stop before it reads or writes. */
    return -1;
}

static unsigned char machine_in(unsigned short port)
{
    (void)port;
    return 0xFF;
}

static void machine_out(unsigned char value, unsigned short port)
{
    (void)value;
    (void)port;
}
#endif

static const PortBackend machine_backend = {machine_open, machine_in, machine_out};

const PortBackend *port_backend(void)
{
    const char *sim = getenv("GLOWDIAL_PORT_SIM");
    if (sim != NULL && *sim != '\0')
        return port_sim_backend(sim);
    return &machine_backend;
}
