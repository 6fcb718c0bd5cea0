// Runs a program with the instant of its exec (CLOCK_MONOTONIC, ns) in SELKA_BENCH_EXEC_NS, for
// the first-frame probe. Usage: selka-bench-exec PROGRAM [ARGS...]

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: selka-bench-exec PROGRAM [ARGS...]\n");
        return 2;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::string ns =
        std::to_string(static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
    setenv("SELKA_BENCH_EXEC_NS", ns.c_str(), 1);
    execv(argv[1], argv + 1);
    std::perror("selka-bench-exec");
    return 127;
}
