// Drops the named files' pages from the page cache with posix_fadvise(POSIX_FADV_DONTNEED), so
// that the next program to use them reads them from the disk again; the rest of the cache is left
// alone. Prints "FILES KB KB_CACHED": the files, their size, and how much of them is still cached
// afterwards (the kernel keeps the pages that a running process maps, such as the C library's).
// Usage: selka-bench-evict FILE...

#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// The file's pages still in the page cache, by mincore on a mapping that touches none of them.
static size_t cached_pages(int fd, size_t size, size_t page) {
    if (size == 0)
        return 0;
    void* map = mmap(NULL, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        return 0;
    const size_t pages = (size + page - 1) / page;
    unsigned char* in_core = malloc(pages);
    size_t cached = 0;
    if (in_core && mincore(map, size, in_core) == 0)
        for (size_t i = 0; i < pages; ++i)
            cached += in_core[i] & 1;
    free(in_core);
    munmap(map, size);
    return cached;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: selka-bench-evict FILE...\n");
        return 2;
    }
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    int status = 0, files = 0;
    unsigned long long bytes = 0, cached = 0;
    for (int i = 1; i < argc; ++i) {
        const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            fprintf(stderr, "selka-bench-evict: %s: not a readable file\n", argv[i]);
            status = 1;
            if (fd >= 0)
                close(fd);
            continue;
        }
        // Pages not yet written back would stay; a freshly linked program has such.
        fdatasync(fd);
        const int error = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        if (error != 0) {
            fprintf(stderr, "selka-bench-evict: %s: posix_fadvise failed (%d)\n", argv[i], error);
            status = 1;
        }
        ++files;
        bytes += (unsigned long long)st.st_size;
        cached += cached_pages(fd, (size_t)st.st_size, page) * page;
        close(fd);
    }
    printf("%d %llu %llu\n", files, (bytes + 1023) / 1024, cached / 1024);
    return status;
}
