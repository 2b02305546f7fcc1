/* Playback device for tests that consumes frames at the nominal rate, like
 * a sound card: delay, underruns and drain behave as on hardware. The bytes
 * can be captured to a file ("file" parameter); "buffer_bytes_max" limits
 * the buffer the device grants; "suspend_after" (frames) makes the device
 * suspend once that many frames have been written. */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

/* Simulates a playback device whose position comes from the monotonic clock. Transfers add to a
   frame count, start records the time, and the pointer callback compares the frames due since then
   with those written to report a position or an underrun. A periodic timer descriptor wakes
   clients that poll. Prepare and resume stop the clock and zero the count before the next start. */
typedef struct {
    snd_pcm_ioplug_t io;
    FILE *capture;
    struct timespec started;
    int running;
    snd_pcm_uframes_t written;  /* frames taken since prepare */
    long suspend_after;
    /* Stays set through prepare and resume, so a handle suspends at most once. */
    int suspended_once;
} paced_t;

static snd_pcm_uframes_t played_frames(paced_t *p) {
    struct timespec now;
    if (!p->running) return 0;
    clock_gettime(CLOCK_MONOTONIC, &now);
    /* A negative nanosecond difference still sums correctly: from 3.9 s to 5.1 s gives 2 - 0.8 =
       1.2 s, about 57600 frames at 48000 Hz. */
    double elapsed = (now.tv_sec - p->started.tv_sec) + (now.tv_nsec - p->started.tv_nsec) / 1e9;
    return (snd_pcm_uframes_t)(elapsed * p->io.rate);
}

static int paced_start(snd_pcm_ioplug_t *io) {
    paced_t *p = io->private_data;
    clock_gettime(CLOCK_MONOTONIC, &p->started);
    p->running = 1;
    return 0;
}

static int paced_stop(snd_pcm_ioplug_t *io) {
    paced_t *p = io->private_data;
    p->running = 0;
    return 0;
}

static int paced_prepare(snd_pcm_ioplug_t *io) {
    paced_t *p = io->private_data;
    p->running = 0;
    p->written = 0;
    return 0;
}

/* Returns the position within the ring buffer: 7000 frames played of 9600 written, with a buffer
   of 4800, gives 2200. */
static snd_pcm_sframes_t paced_pointer(snd_pcm_ioplug_t *io) {
    paced_t *p = io->private_data;
    snd_pcm_uframes_t played = played_frames(p);
    if (played >= p->written) {
        /* Comes before the underrun test because running dry is the normal end of a drain. */
        if (io->state == SND_PCM_STATE_DRAINING) return p->written % io->buffer_size;
        if (p->running) return -EPIPE; /* nothing left to play: underrun */
        played = p->written;
    }
    return played % io->buffer_size;
}

static snd_pcm_sframes_t paced_transfer(snd_pcm_ioplug_t *io, const snd_pcm_channel_area_t *areas,
                                        snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
    paced_t *p = io->private_data;
    /* Tested before anything is captured or counted, so the refused frames have to be written
       again. With suspend_after 1000 and writes of 512, the second one suspends (1024 > 1000). */
    if (p->suspend_after > 0 && !p->suspended_once && (long)(p->written + size) > p->suspend_after) {
        p->suspended_once = 1;
        snd_pcm_ioplug_set_state(io, SND_PCM_STATE_SUSPENDED);
        return -ESTRPIPE;
    }
    if (p->capture) {
        size_t frame_bytes = snd_pcm_format_physical_width(io->format) / 8 * io->channels;
        /* Area offsets are in bits. For 16-bit stereo the step is 32, so offset 10 starts 40 bytes
           in. */
        const char *data = (const char *)areas[0].addr + (areas[0].first + areas[0].step * offset) / 8;
        fwrite(data, frame_bytes, size, p->capture);
        fflush(p->capture);
    }
    p->written += size;
    return size;
}

/* The timer makes its descriptor readable, while a playback client waits for writability, so
   POLLIN becomes POLLOUT. */
static int paced_poll_revents(snd_pcm_ioplug_t *io, struct pollfd *pfd, unsigned int nfds,
                              unsigned short *revents) {
    uint64_t ticks;
    (void)nfds;
    if (pfd[0].revents & POLLIN) {
        /* Clears the expiry count; otherwise poll would return at once instead of waiting for the
           next tick. */
        if (read(io->poll_fd, &ticks, sizeof ticks) < 0) { /* nothing to drain */ }
        *revents = POLLOUT;
    } else {
        *revents = 0;
    }
    return 0;
}

/* Comes back prepared, as a card that lost its stream while suspended. */
static int paced_resume(snd_pcm_ioplug_t *io) {
    paced_t *p = io->private_data;
    /* Repeats the reset of paced_prepare, since the state is set to PREPARED directly. */
    p->running = 0;
    p->written = 0;
    snd_pcm_ioplug_set_state(io, SND_PCM_STATE_PREPARED);
    return 0;
}

static int paced_close(snd_pcm_ioplug_t *io) {
    paced_t *p = io->private_data;
    if (p->capture) fclose(p->capture);
    /* io is embedded in the struct, so its descriptor is closed before the free. */
    close(io->poll_fd);
    free(p);
    return 0;
}

static const snd_pcm_ioplug_callback_t paced_callback = {
    .start = paced_start,
    .stop = paced_stop,
    .pointer = paced_pointer,
    .transfer = paced_transfer,
    .close = paced_close,
    .prepare = paced_prepare,
    .resume = paced_resume,
    .poll_revents = paced_poll_revents,
};

SND_PCM_PLUGIN_DEFINE_FUNC(tamboro_paced) {
    snd_config_iterator_t i, next;
    const char *file = NULL;
    long buffer_max = 4 * 1024 * 1024;
    long suspend_after = 0;
    (void)root;
    snd_config_for_each(i, next, conf) {
        snd_config_t *n = snd_config_iterator_entry(i);
        const char *id;
        if (snd_config_get_id(n, &id) < 0) continue;
        if (!strcmp(id, "comment") || !strcmp(id, "type") || !strcmp(id, "hint")) continue;
        if (!strcmp(id, "file")) {
            snd_config_get_string(n, &file);
            continue;
        }
        if (!strcmp(id, "buffer_bytes_max")) {
            snd_config_get_integer(n, &buffer_max);
            continue;
        }
        if (!strcmp(id, "suspend_after")) {
            snd_config_get_integer(n, &suspend_after);
            continue;
        }
        SNDERR("Unknown field %s", id);
        return -EINVAL;
    }
    /* Nothing is allocated yet, so the returns up to here have nothing to release. */
    if (stream != SND_PCM_STREAM_PLAYBACK) return -EINVAL;

    paced_t *p = calloc(1, sizeof *p);
    if (!p) return -ENOMEM;
    if (file && *file) {
        p->capture = fopen(file, "wb");
        if (!p->capture) {
            free(p);
            return -errno;
        }
    }
    p->suspend_after = suspend_after;
    int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    /* The interval and the first expiry are both 2 ms; a zero first expiry would leave the timer
       disarmed. */
    struct itimerspec tick = {{0, 2000000}, {0, 2000000}};
    timerfd_settime(fd, 0, &tick, NULL);

    p->io.version = SND_PCM_IOPLUG_VERSION;
    p->io.name = "paced test playback";
    p->io.callback = &paced_callback;
    p->io.private_data = p;
    p->io.poll_fd = fd;
    p->io.poll_events = POLLIN;
    p->io.mmap_rw = 0;
    int err = snd_pcm_ioplug_create(&p->io, name, stream, mode);
    /* paced_close does not run for a failed create, so its cleanup is done here. */
    if (err < 0) {
        if (p->capture) fclose(p->capture);
        close(fd);
        free(p);
        return err;
    }
    static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned int formats[] = {SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S24_3LE};
    /* The limits attach to the created handle, so they follow the create call. Interleaved access
       alone lets paced_transfer capture whole frames through areas[0]. */
    snd_pcm_ioplug_set_param_list(&p->io, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
    snd_pcm_ioplug_set_param_list(&p->io, SND_PCM_IOPLUG_HW_FORMAT, 2, formats);
    snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 8);
    snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000);
    snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 1024 * 1024);
    snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 256, (unsigned)buffer_max);
    snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024);
    *pcmp = p->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(tamboro_paced);
