/* A stand-in for the laptop's firmware, kept in a text file between runs:

     access granted|denied    whether the ports may be opened
     level N                  the panel's brightness index (0 to 15)
     cmos II VV               a byte of CMOS bank 2 (hexadecimal), one line each
     out PP VV                every byte written to a port, oldest first

   Command 0xC1 on the SMI port stores the level in the low 4 bits of CMOS
   location 0x78, command 0xC2 applies those 4 bits as the level. */
#include "port_io.h"

#include <stdio.h>
#include <string.h>

#define SIM_CMOS_SIZE 128
#define SIM_LOG_MAX 256
#define SIM_BRIGHTNESS_LOCATION 0x78

static struct {
    const char *path;
    int granted;
    unsigned level;
    unsigned char cmos[SIM_CMOS_SIZE];
    unsigned char index;
    unsigned short log_port[SIM_LOG_MAX];
    unsigned char log_value[SIM_LOG_MAX];
    int log_count;
} sim;

static int sim_load(void)
{
    FILE *file = fopen(sim.path, "r");
    if (file == NULL)
        return -1;
    char line[128], word[16];
    unsigned a, b;
    while (fgets(line, sizeof(line), file) != NULL) {
        if (sscanf(line, "access %15s", word) == 1)
            sim.granted = strcmp(word, "granted") == 0;
        else if (sscanf(line, "level %u", &a) == 1)
            sim.level = a & 0x0F;
        else if (sscanf(line, "cmos %x %x", &a, &b) == 2 && a < SIM_CMOS_SIZE)
            sim.cmos[a] = (unsigned char)b;
        else if (sscanf(line, "out %x %x", &a, &b) == 2 && sim.log_count < SIM_LOG_MAX) {
            sim.log_port[sim.log_count] = (unsigned short)a;
            sim.log_value[sim.log_count++] = (unsigned char)b;
        }
    }
    fclose(file);
    return 0;
}

static void sim_save(void)
{
    FILE *file = fopen(sim.path, "w");
    if (file == NULL)
        return;
    fprintf(file, "access %s\nlevel %u\n", sim.granted ? "granted" : "denied", sim.level);
    for (int i = 0; i < SIM_CMOS_SIZE; ++i)
        if (sim.cmos[i] != 0)
            fprintf(file, "cmos %02x %02x\n", (unsigned)i, sim.cmos[i]);
    for (int i = 0; i < sim.log_count; ++i)
        fprintf(file, "out %02x %02x\n", sim.log_port[i], sim.log_value[i]);
    fclose(file);
}

static int sim_open(void)
{
    sim.granted = 1;
    if (sim_load() != 0)
        return -1;
    return sim.granted ? 0 : -1;
}

static unsigned char sim_in(unsigned short port)
{
    if (port == PORT_CMOS2_DATA)
        return sim.cmos[sim.index];
    return 0xFF;
}

static void sim_out(unsigned char value, unsigned short port)
{
    if (port == PORT_CMOS2_INDEX) {
        sim.index = value % SIM_CMOS_SIZE;
    } else if (port == PORT_CMOS2_DATA) {
        sim.cmos[sim.index] = value;
    } else if (port == PORT_SMI_COMMAND) {
        unsigned char *cell = &sim.cmos[SIM_BRIGHTNESS_LOCATION];
        if (value == 0xC1)
            *cell = (unsigned char)((*cell & 0xF0) | sim.level);
        else if (value == 0xC2)
            sim.level = *cell & 0x0F;
    }
    if (sim.log_count < SIM_LOG_MAX) {
        sim.log_port[sim.log_count] = port;
        sim.log_value[sim.log_count++] = value;
    }
    sim_save();
}

static const PortBackend sim_backend = {sim_open, sim_in, sim_out};

const PortBackend *port_sim_backend(const char *state_path)
{
    sim.path = state_path;
    return &sim_backend;
}
