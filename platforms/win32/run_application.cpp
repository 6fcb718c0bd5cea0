// The start routine on Win32: the windowing layer and GDI's fonts around the core's event loop.

#include "platforms/win32/gdi_fonts.h"
#include "platforms/win32/win32_platform.h"
#include "ui/application.h"

namespace selka::ui {

int RunApplication(const ApplicationInfo& info) {
    Win32Platform platform;
    if (platform.failed())
        return 1;
    GdiFonts fonts([&platform](const Canvas& canvas) { return platform.canvas_dc(canvas); });
    Application app(platform, fonts, info);
    // The program's loop on a fiber of its own, so that it goes on inside the system's modal
    // loops.
    int status = platform.run([&app] { return app.run(); });
    if (platform.failed())
        status = 1;
    return status;
}

} // namespace selka::ui
