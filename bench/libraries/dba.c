/* Inserts into a new gdbm file, then fetches of its keys in turn, as the dba script does them.
   Usage: dba FILE KEYS FETCHES */
#include <gdbm.h>
#include <string.h>

#include "timing.h"

static datum text(char* bytes) {
    datum made = {bytes, (int)strlen(bytes)};
    return made;
}

int main(int argc, char** argv) {
    if (argc != 4) fail("dba", "FILE KEYS FETCHES");
    const long keys = atol(argv[2]), fetches = atol(argv[3]);
    GDBM_FILE file = gdbm_open(argv[1], 0, GDBM_NEWDB | GDBM_CLOEXEC, 0644, NULL);
    if (!file) fail(argv[1], gdbm_strerror(gdbm_errno));
    char key[40], value[40];

    long long sum = 0;
    double start = now();
    for (long n = 0; n < keys; n++) {
        snprintf(key, sizeof key, "key %ld", n);
        snprintf(value, sizeof value, "value number %ld", n);
        sum += gdbm_store(file, text(key), text(value), GDBM_INSERT) == 0;
    }
    report("insert", start, sum);

    sum = 0;
    start = now();
    for (long n = 0; n < fetches; n++) {
        snprintf(key, sizeof key, "key %ld", n % keys);
        datum found = gdbm_fetch(file, text(key));
        sum += found.dsize;
        free(found.dptr);
    }
    report("fetch", start, sum);
    gdbm_close(file);
    return 0;
}
