// The start routine in a web page: the page's windowing layer and the built-in faces around the
// plain core's event loop, then the page's end screen.

#include "assets/artwork/embedded.h"
#include "platforms/embedded_fonts/embedded_fonts.h"
#include "platforms/web/web_platform.h"
#include "ui/application.h"

namespace selka::ui {

namespace {

// The classic light-grey face of buttons and dialogs, as on the desktop.
constexpr std::uint32_t classic_button_face = 0xC0C0C0;

// The title bar's icon: the 16 x 16 image in 16 colours, the third of the icon's three.
PageIcon title_bar_icon() {
    constexpr std::size_t sixteen_colour_16 = 2;
    const auto images = icon_images();
    if (images.size() <= sixteen_colour_16)
        return {};
    const IconImage& image = images[sixteen_colour_16];
    return {image.width, image.height, image.argb};
}

} // namespace

int RunApplication(const ApplicationInfo& info) {
    int status = 0;
    {
        WebPlatform platform(title_bar_icon(), classic_button_face);
        EmbeddedFonts fonts;
        status = run_application(platform, fonts, info);
    }
    WebPlatform::show_end_screen();
    return status;
}

} // namespace selka::ui
