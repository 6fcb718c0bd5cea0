/* Starts a program and tells when one pixel of the X screen first shows a colour: the time from
 * exec to the first paint of a window, seen from outside the program, which so carries no
 * measuring code. A Linux tool of the Wine benchmark (run_wine_benchmarks.sh builds it).
 *
 * Usage: first-paint X Y RRGGBB TIMEOUT_MS COMMAND [ARGS...]
 * Prints "PID MILLISECONDS" and leaves the program running; exits 1 when the pixel did not show
 * the colour in time. The pixel is read every 0.25 ms. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <fcntl.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 6) {
        fprintf(stderr, "usage: first-paint X Y RRGGBB TIMEOUT_MS COMMAND [ARGS...]\n");
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]);
    const unsigned long colour = strtoul(argv[3], NULL, 16);
    const double timeout = atof(argv[4]);
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "first-paint: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const double start = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        /* Its output is not ours: whoever reads ours is not to wait for it to end. */
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvp(argv[5], argv + 5);
        _exit(127);
    }
    const struct timespec pause = {0, 250000};
    for (;;) {
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        const double at = now_ms();
        const unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0;
        if (image)
            XDestroyImage(image);
        if (pixel == colour) {
            printf("%d %.2f\n", (int)pid, at - start);
            return 0;
        }
        if (at - start > timeout) {
            printf("%d timeout\n", (int)pid);
            return 1;
        }
        nanosleep(&pause, NULL);
    }
}
