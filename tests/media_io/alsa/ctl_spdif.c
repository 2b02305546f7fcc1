/* Control device for tests: a card with an S/PDIF output. Its controls are
 * "IEC958 Playback AC97-SPSA", "IEC958 Playback Switch" and "IEC958 Playback
 * Default"; every write stores all values in the "state" file, where tests
 * read them. With "plain" set the card has only a "Master Playback Volume". */
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Serves a small set of mixer elements to alsa-lib as an external control plugin. find_elem turns
   a name into a key, the enum value, and get_attribute gives that key's type, which decides
   whether the integer or the IEC958 callbacks handle it. Reads load the state file first; writes
   load it, change one element and save. The enum order matters, since elements are picked as a
   contiguous range of it. */
enum { SPSA, SWITCH, STATUS, MASTER, COUNT };

static const char *const names[COUNT] = {
    "IEC958 Playback AC97-SPSA", "IEC958 Playback Switch", "IEC958 Playback Default",
    "Master Playback Volume"};

typedef struct {
    snd_ctl_ext_t ext;
    /* Owned copy; NULL means no file, so the values live only in this handle. */
    char *state_path;
    int plain;
    long spsa;
    long on[2];
    long master;
    snd_aes_iec958_t status;
} spdif_t;

static int first_elem(spdif_t *c) { return c->plain ? MASTER : SPSA; }

/* Rewrites the whole file from this handle's values. With spsa 3 and both switch values 1 it
   begins "spsa 3", "switch 1 1", then "status" and 24 hex bytes. */
static void save(spdif_t *c) {
    if (!c->state_path) return;
    FILE *f = fopen(c->state_path, "w");
    if (!f) return;
    fprintf(f, "spsa %ld\nswitch %ld %ld\nstatus", c->spsa, c->on[0], c->on[1]);
    for (int i = 0; i < 24; ++i) fprintf(f, " %02x", c->status.status[i]);
    fprintf(f, "\n");
    fclose(f);
}

/* Every open handle of the card shares the values through the state file. */
static void load(spdif_t *c) {
    if (!c->state_path) return;
    FILE *f = fopen(c->state_path, "r");
    /* Without a readable file the handle keeps its current values. */
    if (!f) return;
    char word[16];
    while (fscanf(f, "%15s", word) == 1) {
        if (!strcmp(word, "spsa")) {
            if (fscanf(f, "%ld", &c->spsa) != 1) break;
        } else if (!strcmp(word, "switch")) {
            if (fscanf(f, "%ld %ld", &c->on[0], &c->on[1]) != 2) break;
        } else if (!strcmp(word, "status")) {
            for (int i = 0; i < 24; ++i) {
                unsigned int byte;
                /* Leaves only the byte loop; bytes not read keep their old values. */
                if (fscanf(f, "%x", &byte) != 1) break;
                c->status.status[i] = (unsigned char)byte;
            }
        }
    }
    fclose(f);
}

/* With plain set this gives 4 - 3 = 1; otherwise 4 - 0 - 1 = 3, where the last 1 leaves out
   MASTER. */
static int elem_count(snd_ctl_ext_t *ext) {
    spdif_t *c = ext->private_data;
    return COUNT - first_elem(c) - (c->plain ? 0 : 1);
}

static int elem_list(snd_ctl_ext_t *ext, unsigned int offset, snd_ctl_elem_id_t *id) {
    spdif_t *c = ext->private_data;
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    /* The offset counts from 0 within the card's own range: with plain set, offset 0 gives
       names[3]. */
    snd_ctl_elem_id_set_name(id, names[first_elem(c) + offset]);
    return 0;
}

/* The index of the matching name becomes the key for the other callbacks. Only the name is
   compared, and names outside the card's current layout are not found. */
static snd_ctl_ext_key_t find_elem(snd_ctl_ext_t *ext, const snd_ctl_elem_id_t *id) {
    spdif_t *c = ext->private_data;
    const char *name = snd_ctl_elem_id_get_name(id);
    int last = c->plain ? MASTER : STATUS;
    for (int i = first_elem(c); i <= last; ++i)
        if (!strcmp(name, names[i])) return i;
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

/* The count is the number of values per element; it is 1 for STATUS because one IEC958 value is
   the whole status struct. */
static int get_attribute(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, int *type, unsigned int *acc,
                         unsigned int *count) {
    (void)ext;
    *acc = SND_CTL_EXT_ACCESS_READWRITE;
    switch (key) {
    case SPSA: *type = SND_CTL_ELEM_TYPE_INTEGER; *count = 1; return 0;
    case SWITCH: *type = SND_CTL_ELEM_TYPE_BOOLEAN; *count = 2; return 0;
    case STATUS: *type = SND_CTL_ELEM_TYPE_IEC958; *count = 1; return 0;
    case MASTER: *type = SND_CTL_ELEM_TYPE_INTEGER; *count = 2; return 0;
    }
    return -EINVAL;
}

/* Ranges are 0..3 for SPSA, 0..1 for SWITCH and 0..100 for MASTER. */
static int get_integer_info(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, long *imin, long *imax,
                            long *istep) {
    (void)ext;
    *imin = 0;
    *imax = key == SPSA ? 3 : key == SWITCH ? 1 : 100;
    *istep = 0;
    return 0;
}

static int read_integer(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, long *value) {
    spdif_t *c = ext->private_data;
    load(c);
    switch (key) {
    case SPSA: value[0] = c->spsa; return 0;
    case SWITCH: value[0] = c->on[0]; value[1] = c->on[1]; return 0;
    case MASTER: value[0] = value[1] = c->master; return 0;
    }
    return -EINVAL;
}

static int write_integer(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, long *value) {
    spdif_t *c = ext->private_data;
    /* save writes every stored field, so without this load, setting the switch would put an old
       spsa back over one that another handle has just written. */
    load(c);
    switch (key) {
    case SPSA: c->spsa = value[0]; break;
    case SWITCH: c->on[0] = value[0]; c->on[1] = value[1]; break;
    case MASTER: c->master = value[0]; break;
    default: return -EINVAL;
    }
    save(c);
    /* Reports a change to alsa-lib even when the new value equals the old. */
    return 1;
}

static int read_iec958(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, snd_aes_iec958_t *iec958) {
    spdif_t *c = ext->private_data;
    if (key != STATUS) return -EINVAL;
    load(c);
    *iec958 = c->status;
    return 0;
}

static int write_iec958(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, snd_aes_iec958_t *iec958) {
    spdif_t *c = ext->private_data;
    if (key != STATUS) return -EINVAL;
    load(c);
    c->status = *iec958;
    save(c);
    return 1;
}

/* No change events are produced: -EAGAIN says none is waiting, and poll_fd is -1. */
static int read_event(snd_ctl_ext_t *ext, snd_ctl_elem_id_t *id, unsigned int *event_mask) {
    (void)ext;
    (void)id;
    (void)event_mask;
    return -EAGAIN;
}

/* ext lies inside the struct freed here, so nothing may use it afterwards. */
static void spdif_close(snd_ctl_ext_t *ext) {
    spdif_t *c = ext->private_data;
    free(c->state_path);
    free(c);
}

static const snd_ctl_ext_callback_t spdif_callback = {
    .close = spdif_close,
    .elem_count = elem_count,
    .elem_list = elem_list,
    .find_elem = find_elem,
    .get_attribute = get_attribute,
    .get_integer_info = get_integer_info,
    .read_integer = read_integer,
    .read_iec958 = read_iec958,
    .write_integer = write_integer,
    .write_iec958 = write_iec958,
    .read_event = read_event,
};

SND_CTL_PLUGIN_DEFINE_FUNC(tamboro_spdif) {
    snd_config_iterator_t i, next;
    spdif_t *c = calloc(1, sizeof *c);
    (void)root;
    if (!c) return -ENOMEM;
    /* Starts at the top of its range; the other values start at zero from calloc. */
    c->spsa = 3;
    snd_config_for_each(i, next, conf) {
        snd_config_t *n = snd_config_iterator_entry(i);
        const char *id;
        if (snd_config_get_id(n, &id) < 0) continue;
        if (!strcmp(id, "comment") || !strcmp(id, "type") || !strcmp(id, "hint")) continue;
        if (!strcmp(id, "state")) {
            const char *path;
            /* The string belongs to the config node, so the handle keeps its own copy. An empty
               path counts as none. */
            if (snd_config_get_string(n, &path) == 0 && *path) c->state_path = strdup(path);
            continue;
        }
        if (!strcmp(id, "plain")) {
            c->plain = snd_config_get_bool(n) > 0;
            continue;
        }
        SNDERR("Unknown field %s", id);
        free(c->state_path);
        free(c);
        return -EINVAL;
    }
    c->ext.version = SND_CTL_EXT_VERSION;
    c->ext.card_idx = 0;
    strcpy(c->ext.id, "TestSpdif");
    strcpy(c->ext.driver, "test");
    strcpy(c->ext.name, "Test S/PDIF card");
    strcpy(c->ext.longname, "Test card with an S/PDIF output");
    strcpy(c->ext.mixername, "Test mixer");
    c->ext.poll_fd = -1;
    c->ext.callback = &spdif_callback;
    c->ext.private_data = c;
    int err = snd_ctl_ext_create(&c->ext, name, mode);
    /* No handle exists after a failure, so the memory is released here; after success spdif_close
       does it. */
    if (err < 0) {
        free(c->state_path);
        free(c);
        return err;
    }
    *handlep = c->ext.handle;
    return 0;
}

SND_CTL_PLUGIN_SYMBOL(tamboro_spdif);
