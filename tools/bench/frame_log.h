// The first-frame probes' one record: the time from the program's exec, which the launcher
// `selka-bench-exec` passes in SELKA_BENCH_EXEC_NS (CLOCK_MONOTONIC, ns), to now, appended as
// "<ns>\n" to the file named by SELKA_BENCH_FRAME_LOG. Nothing when either is not set.

#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static void log_frame_time(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* exec_ns = getenv("SELKA_BENCH_EXEC_NS");
    const char* log = getenv("SELKA_BENCH_FRAME_LOG");
    if (!exec_ns || !log)
        return;
    const long long elapsed =
        (long long)now.tv_sec * 1000000000LL + now.tv_nsec - strtoll(exec_ns, NULL, 10);
    FILE* f = fopen(log, "a");
    if (!f)
        return;
    fprintf(f, "%lld\n", elapsed);
    fclose(f);
}
