/* Byte input and output on the firmware's I/O ports. The machine's ports are
   used unless GLOWDIAL_PORT_SIM names the state file of the firmware
   simulator (port_sim.c). */
#ifndef GLOWDIAL_PORT_IO_H
#define GLOWDIAL_PORT_IO_H

#define PORT_SMI_COMMAND 0xB2
#define PORT_CMOS2_INDEX 0x72
#define PORT_CMOS2_DATA 0x73

typedef struct PortBackend {
    /* Grants access to the SMI command port and the CMOS bank 2 ports;
       0 on success. */
    int (*open)(void);
    unsigned char (*in)(unsigned short port);
    void (*out)(unsigned char value, unsigned short port);
} PortBackend;

/* The backend chosen by the environment. */
const PortBackend *port_backend(void);

/* The simulator of the firmware: CMOS bank 2 and the brightness commands. */
const PortBackend *port_sim_backend(const char *state_path);

#endif
