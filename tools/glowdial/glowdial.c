/* glowdial mode [value]: reads or sets the LCD brightness index through the
   firmware. */
#include "port_io.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#define CMOS_BRIGHTNESS 0x78
#define SMI_STORE_BRIGHTNESS 0xC1
#define SMI_APPLY_BRIGHTNESS 0xC2
/* The firmware keeps the index in 4 bits. */
#define BRIGHTNESS_MAX 0x0F

/* Success is 0; a port failure and a wrong call can be told apart by the exit code. */
enum { EXIT_PORTS = 1, EXIT_USAGE = 2 };

static void usage(void)
{
    puts("usage: glowdial $mode [$value]\n"
         "\t$mode=1 -Get current brightness index, value can be ignored.\n"
         "\t$mode=2 -Get maximum brightness index, value can be ignored.\n"
         "\t$mode=3 -Set $value as brightness index, value must be specified.");
}

/* A decimal index from 0 to BRIGHTNESS_MAX, or -1. */
static int parse_index(const char *text)
{
    char *end;
    errno = 0;
    long value = strtol(text, &end, 10);
    /* The whole text must be a number in range: "15" gives 15, while "16", "-1", "7x" and "" give
       -1. */
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > BRIGHTNESS_MAX)
        return -1;
    return (int)value;
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        usage();
        return EXIT_USAGE;
    }
    /* Text that is not a number gives 0, which ends in the default case below. */
    int mode = atoi(argv[1]);

    const PortBackend *ports = port_backend();
    if (ports->open() != 0) {
        puts("ioperm open error");
        return EXIT_PORTS;
    }

    switch (mode) {
    case 1:
        /* The order matters: the firmware command goes out first, then the register is selected,
           then its data is read. Only the low four bits count, so a byte of 0x37 prints 7. Output
           is hexadecimal, so 15 prints as f, though mode 3 takes decimal. */
        ports->out(SMI_STORE_BRIGHTNESS, PORT_SMI_COMMAND);
        ports->out(CMOS_BRIGHTNESS, PORT_CMOS2_INDEX);
        printf("%x\n", ports->in(PORT_CMOS2_DATA) & 0x0F);
        return 0;
    case 2:
        printf("%x\n", BRIGHTNESS_MAX);
        return 0;
    case 3: {
        if (argc < 3) {
            usage();
            return EXIT_USAGE;
        }
        int value = parse_index(argv[2]);
        if (value < 0) {
            printf("brightness index must be a number from 0 to %d\n", BRIGHTNESS_MAX);
            return EXIT_USAGE;
        }
        /* Select the register, store the value, and only then send the command that makes the
           firmware act on it. */
        ports->out(CMOS_BRIGHTNESS, PORT_CMOS2_INDEX);
        ports->out((unsigned char)value, PORT_CMOS2_DATA);
        ports->out(SMI_APPLY_BRIGHTNESS, PORT_SMI_COMMAND);
        return 0;
    }
    default:
        puts("can't recognize input parameter");
        usage();
        return EXIT_USAGE;
    }
}
