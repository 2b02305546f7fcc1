/* libvoltrim: battery, AC adapter, power button and processor power states
   from the kernel's ACPI files.

   The ACPI folder is /proc/acpi unless VOLTRIM_ACPI_ROOT names another; the
   power-button marker file is /etc/acpi/actions/signalPwrBtn unless
   VOLTRIM_PWRBTN_MARKER names another. The calls share static buffers: use
   the library from one thread at a time. */
#ifndef VOLTRIM_H
#define VOLTRIM_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct processor_info {
    int mask; /* VOLTRIM_CPU_* bits */
    char info[256];
} processor_info;

#define VOLTRIM_CPU_POWER_MANAGEMENT 1
#define VOLTRIM_CPU_THROTTLING 2
#define VOLTRIM_CPU_PERFORMANCE 4

typedef struct pow_manage_info {
    int active_stat;
    int def_stat;
    char info[512];
} pow_manage_info;

typedef struct performance_info {
    int state_count;
    int active_stat;
    char info[1024];
} performance_info;

typedef struct throttling_info {
    int state_count;
    int active_stat;
    char info[512];
} throttling_info;

/* Looks up the ACPI files; always 0. */
int init_acpi_m(void);
void exit_acpi_m(void);

/* cmd 1 design capacity, 2 last full capacity, 3 technology (2 rechargeable,
   3 unknown, 1 non-rechargeable, -1 other), 4 design voltage, 5 warning
   capacity, 6 low capacity. 0; -1 not initialised; -2 no battery; -3 other cmd. */
int ACPI_GetBatInfo(int *value, int cmd);
/* cmd 1 model number, 2 battery type, 3 OEM info: the first word into text
   (at least 512 bytes); a missing key sets text[0] to 0xFF. Results as above. */
int ACPI_GetBatModel(char *text, int cmd);
/* cmd 1 capacity state (0 when it begins with o, else 1), 2 charging state
   (first letter c 1, d 2, b 3, anything else 4), 3 remaining capacity,
   4 present voltage, 5 present rate. 0; -1 not initialised; -4 no battery; -2 other cmd. */
int ACPI_GetBatState(int *value, int cmd);
/* 1 on-line, 0 off-line. 0; -1 not initialised or unreadable. */
int ACPI_GetACState(int *value);
/* Remaining capacity over design capacity. 0; -1 when unknown. */
int ACPI_GetBatRemainPercentage(float *fraction);

/* 0 the power button's info file has text, 1 unreadable, 2 empty. */
int acpi_check_btn(void);
/* Blocks until the power button is pressed: 0 pressed, 1 event file
   unreadable, 2 another event, 3 semaphore failure. */
int acpi_wait_btn_event(void);
/* Wakes a waiter of acpi_wait_btn_event: 0, or -1 when nobody waits. */
int acpi_signal_btn_event(void);

/* 0; -1 not initialised; 1 unreadable; 2 a capability missing. */
int acpi_get_processor_info(processor_info *info);
/* 0; 1 unreadable; 2 a state missing. */
int acpi_get_cpu_pow_manage(pow_manage_info *info);
int acpi_get_cpu_performance(performance_info *info);
int acpi_get_cpu_throttling(throttling_info *info);
/* The number of bytes written, or 1 when the state cannot be written. */
int acpi_set_cpu_performance(int state);
int acpi_set_cpu_throttling(int state);

#ifdef __cplusplus
}
#endif

#endif
