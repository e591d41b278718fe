/* What each of the C programs shares: a clock, and one line of figures for each case. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void) {
    struct timespec clock;
    clock_gettime(CLOCK_MONOTONIC, &clock);
    return (double)clock.tv_sec + (double)clock.tv_nsec / 1e9;
}

/* The case's name, the seconds of its loop alone, and a sum that the script's twin must give as well. */
static void report(const char* name, double start, long long sum) {
    printf("%s %.6f %lld\n", name, now() - start, sum);
}

static void fail(const char* what, const char* why) {
    fprintf(stderr, "%s: %s\n", what, why);
    exit(1);
}
