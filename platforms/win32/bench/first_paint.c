/* Starts a program and tells when one pixel of the X screen first shows a colour: the time from
 * exec to the first paint of a window, seen from outside the program, which so carries no
 * measuring code. A Linux tool of the Wine benchmark (run_wine_benchmarks.sh builds it).
 *
 * Usage: first-paint [--damage] X Y RRGGBB TIMEOUT_MS COMMAND [ARGS...]
 * Prints "PID MILLISECONDS" and leaves the program running; exits 1 when the pixel did not show
 * the colour in time.
 *
 * Two ways to learn when the pixel changes. By default it is read every 0.25 ms. With --damage,
 * the X server's damage events on the root window, which cover the drawing in every window on
 * it, tell when something was drawn over the pixel; only then is it read, and the time is that
 * of the event. The second way keeps the probe off the CPU and the X server while the programs
 * start, and has no polling interval to round up to. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static unsigned long pixel_at(Display* display, Window root, int x, int y) {
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0;
    if (image)
        XDestroyImage(image);
    return pixel;
}

int main(int argc, char** argv) {
    int damage = argc > 1 && strcmp(argv[1], "--damage") == 0;
    if (damage) {
        ++argv;
        --argc;
    }
    if (argc < 6) {
        fprintf(stderr, "usage: first-paint [--damage] X Y RRGGBB TIMEOUT_MS COMMAND [ARGS...]\n");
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
    int damage_event = 0, damage_error = 0;
    if (damage) {
        if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
            fprintf(stderr, "first-paint: the X server has no DAMAGE extension\n");
            return 2;
        }
        XDamageCreate(display, root, XDamageReportRawRectangles);
        XSync(display, False);
    }
    const double start = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        /* Its output is not ours: whoever reads ours is not to wait for it to end. */
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        close(ConnectionNumber(display));
        execvp(argv[5], argv + 5);
        _exit(127);
    }
    if (damage) {
        struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        for (;;) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != damage_event + XDamageNotify)
                    continue;
                const XDamageNotifyEvent* d = (const XDamageNotifyEvent*)&event;
                const double at = now_ms();
                if (x < d->area.x || y < d->area.y || x >= d->area.x + d->area.width ||
                    y >= d->area.y + d->area.height)
                    continue;
                if (pixel_at(display, root, x, y) == colour) {
                    printf("%d %.2f\n", (int)pid, at - start);
                    return 0;
                }
            }
            const double left = start + timeout - now_ms();
            if (left <= 0 || poll(&fd, 1, (int)left + 1) < 0) {
                printf("%d timeout\n", (int)pid);
                return 1;
            }
        }
    }
    const struct timespec pause = {0, 250000};
    for (;;) {
        const unsigned long pixel = pixel_at(display, root, x, y);
        const double at = now_ms();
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
