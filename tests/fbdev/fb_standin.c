/* A framebuffer device for DirectFB's fbdev system where there is none:
   loaded with LD_PRELOAD, it answers opens of /dev/fb0 with the file named
   by FB_STANDIN_FILE, the framebuffer ioctls with a 1024 x 600 32-bit true
   colour screen, and lets mmap map the file itself, so another process can
   read the pixels. Panning is recorded in FB_STANDIN_FILE + ".pan" (the
   visible page's first row), as the screen a user sees starts there. */
#define _GNU_SOURCE
/* open and open64 are both defined here, each under its own name. */
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

/* Defines open, open64, close and ioctl ahead of the C library's and passes on whatever does not
   concern the device, using dlsym with RTLD_NEXT. Opening the device stores its descriptor in s_fd
   and resets the mode in s_var; ioctl calls on that descriptor are then answered from s_var until
   close forgets it. Each open, accepted mode change and pan also records the visible row. */
enum { kWidth = 1024, kHeight = 600, kPages = 3, kBytes = 4 };

/* -1 while the device is not open. */
static int s_fd = -1;

/* The scripts and tools the program starts have no framebuffer to answer
   (and may be of another word size): they start without this library. */
__attribute__((constructor)) static void leave_children_alone(void)
{
    /* This library is already mapped when the constructor runs, so only programs started later are
       affected. */
    unsetenv("LD_PRELOAD");
}

static struct fb_var_screeninfo s_var;
/* Red, green and blue in that order, all zero until the program sets them. */
static unsigned short s_cmap[3][256];

static const char *device_file(void)
{
    return getenv("FB_STANDIN_FILE");
}

static void init_var(void)
{
    memset(&s_var, 0, sizeof s_var);
    s_var.xres = s_var.xres_virtual = kWidth;
    s_var.yres = s_var.yres_virtual = kHeight;
    s_var.bits_per_pixel = 8 * kBytes;
    /* Each field is offset, length and bit order: blue takes bits 0 to 7, green 8 to 15, red 16 to
       23 and transparency 24 to 31. */
    s_var.red = (struct fb_bitfield){16, 8, 0};
    s_var.green = (struct fb_bitfield){8, 8, 0};
    s_var.blue = (struct fb_bitfield){0, 8, 0};
    s_var.transp = (struct fb_bitfield){24, 8, 0};
    s_var.height = s_var.width = -1;
    /* Picoseconds per pixel, about 65 MHz. With the margins a frame is 1344 x 638, or roughly 76
       frames a second. */
    s_var.pixclock = 15384;
    s_var.left_margin = 160, s_var.right_margin = 24, s_var.upper_margin = 29, s_var.lower_margin = 3;
    s_var.hsync_len = 136, s_var.vsync_len = 6;
}

static void record_pan(void)
{
    char path[4096];
    snprintf(path, sizeof path, "%s.pan", device_file());
    /* Opening with "w" empties the file, so it holds only the latest row. A failure here is
       ignored and the ioctl still succeeds. */
    FILE *f = fopen(path, "w");
    if (f) {
        fprintf(f, "%u\n", s_var.yoffset);
        fclose(f);
    }
}

static int is_device(const char *path)
{
    /* Without FB_STANDIN_FILE no path matches and every open goes to the real function. */
    return device_file() && path &&
           (strcmp(path, "/dev/fb0") == 0 || strcmp(path, "/dev/fb/0") == 0);
}

typedef int (*open_fn)(const char *, int, ...);
typedef int (*ioctl_fn)(int, unsigned long, ...);
typedef int (*close_fn)(int);

static int open_device(void)
{
    /* Looks up the next "open" so that the call does not come back to the wrapper. The caller's
       own flags are not used: the file is always opened for reading and writing, which a shared
       writable mapping needs. */
    open_fn real = (open_fn)dlsym(RTLD_NEXT, "open");
    int fd = real(device_file(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        s_fd = fd;
        init_var();
        record_pan();
    }
    return fd;
}

/* #name makes each wrapper look up its own name, so callers of open64 reach the real open64. */
#define OPEN_WRAPPER(name)                                                                 \
    int name(const char *path, int flags, ...)                                             \
    {                                                                                      \
        mode_t mode = 0;                                                                   \
        if (flags & (O_CREAT | O_TMPFILE)) {                                               \
            va_list ap;                                                                    \
            va_start(ap, flags);                                                           \
            mode = va_arg(ap, mode_t);                                                     \
            va_end(ap);                                                                    \
        }                                                                                  \
        if (is_device(path))                                                               \
            return open_device();                                                          \
        return ((open_fn)dlsym(RTLD_NEXT, #name))(path, flags, mode);                      \
    }
OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)

int close(int fd)
{
    /* The check for fd >= 0 keeps close(-1) from matching the idle value of s_fd. The descriptor
       is forgotten before the real close, after which the system may hand out the same number for
       another file. */
    if (fd == s_fd && fd >= 0)
        s_fd = -1;
    return ((close_fn)dlsym(RTLD_NEXT, "close"))(fd);
}

static int fits(const struct fb_var_screeninfo *v)
{
    /* The visible size is fixed; only the virtual height may vary, from 600 to 1800 rows, and the
       visible part must lie inside it. */
    return v->xres == kWidth && v->yres == kHeight && v->xres_virtual == kWidth &&
           v->yres_virtual >= kHeight && v->yres_virtual <= kHeight * kPages &&
           v->bits_per_pixel == 8 * kBytes && v->yoffset + v->yres <= v->yres_virtual;
}

static int fb_ioctl(unsigned long request, void *arg)
{
    switch (request) {
    case FBIOGET_FSCREENINFO: {
        struct fb_fix_screeninfo *fix = arg;
        memset(fix, 0, sizeof *fix);
        strcpy(fix->id, "standin");
        /* 1024 * 600 * 4 * 3 = 7372800 bytes. The file must be at least that long, as touching
           mapped pages past its end raises SIGBUS. */
        fix->smem_len = kWidth * kHeight * kBytes * kPages;
        fix->type = FB_TYPE_PACKED_PIXELS;
        fix->visual = FB_VISUAL_TRUECOLOR;
        fix->ypanstep = 1;
        fix->line_length = kWidth * kBytes;
        fix->accel = FB_ACCEL_NONE;
        return 0;
    }
    case FBIOGET_VSCREENINFO:
        *(struct fb_var_screeninfo *)arg = s_var;
        return 0;
    case FBIOPUT_VSCREENINFO: {
        struct fb_var_screeninfo *v = arg;
        /* A refused mode is overwritten with the current one, and s_var stays as it was. */
        if (!fits(v)) {
            *v = s_var;
            errno = EINVAL;
            return -1;
        }
        /* Only the virtual size and the row offset are taken over; the caller gets the rest back
           as it stands in s_var. */
        s_var.xres_virtual = v->xres_virtual;
        s_var.yres_virtual = v->yres_virtual;
        s_var.xoffset = 0;
        s_var.yoffset = v->yoffset;
        *v = s_var;
        record_pan();
        return 0;
    }
    case FBIOPAN_DISPLAY: {
        const struct fb_var_screeninfo *v = arg;
        /* With 1200 virtual rows an offset of 600 is the last one accepted; 601 would show a row
           past the end. */
        if (v->yoffset + s_var.yres > s_var.yres_virtual) {
            errno = EINVAL;
            return -1;
        }
        s_var.yoffset = v->yoffset;
        record_pan();
        return 0;
    }
    case FBIOGETCMAP:
    case FBIOPUTCMAP: {
        struct fb_cmap *cmap = arg;
        /* Start 0 with length 256 just fits the table. */
        if (cmap->start + cmap->len > 256) {
            errno = EINVAL;
            return -1;
        }
        unsigned short *channel[3] = {cmap->red, cmap->green, cmap->blue};
        for (int c = 0; c < 3; c++)
            if (channel[c])
                for (unsigned i = 0; i < cmap->len; i++) {
                    /* Both requests share the loop, and the request decides the direction of the
                       copy. A null channel is skipped. */
                    if (request == FBIOGETCMAP)
                        channel[c][i] = s_cmap[c][cmap->start + i];
                    else
                        s_cmap[c][cmap->start + i] = channel[c][i];
                }
        return 0;
    }
    /* Accepted without effect, so waiting for the vertical sync returns at once. */
    case FBIOBLANK:
    case FBIO_WAITFORVSYNC:
        return 0;
    default:
        /* The usual error for a request a device does not know. */
        errno = ENOTTY;
        return -1;
    }
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if (fd == s_fd && fd >= 0)
        return fb_ioctl(request, arg);
    return ((ioctl_fn)dlsym(RTLD_NEXT, "ioctl"))(fd, request, arg);
}
