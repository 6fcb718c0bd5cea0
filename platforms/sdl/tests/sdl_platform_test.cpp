// The SDL windowing layer on SDL's offscreen video driver: real SDL windows, surfaces and event
// queue, without a display. The real-window test covers what needs one.

#include "platforms/sdl/sdl_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace selka::ui {
namespace {

// Scales the nanosecond column to the milliseconds of `until`: 4 * ms + 1 is one nanosecond past 4
// ms.
constexpr std::int64_t ms = 1'000'000; // ns

TEST(SdlPlatformTimeoutTest, RoundsUpToWholeMilliseconds) {
    struct Case {
        std::int64_t now_ns;
        Millis until;
        std::uint32_t timeout;
    };
    for (const Case& c : {
             // With 4 * ms + 1 against 5, 999999 ns are left, which round up to 1. An instant
             // reached or already 4 ms past gives 0, since the result is unsigned and a negative
             // rest would wrap to a huge wait. A clock still 3 ms before zero counts the full 3.
             Case{0, 5, 5},
             Case{1, 5, 5}, // 4.999999 ms left: a wait of 4 would end before the instant
             Case{4 * ms + 1, 5, 1},
             Case{5 * ms, 5, 0},
             Case{9 * ms, 5, 0},
             Case{-3 * ms, 0, 3},
         }) {
        EXPECT_EQ(SdlPlatform::timeout_ms(c.now_ns, c.until), c.timeout)
            << c.now_ns << " ns until " << c.until << " ms";
    }
}

// SDL's video subsystem is started once for all tests of the fixture, while GoogleTest makes a new
// fixture, and so a new platform, for each test. That keeps every platform's life between SDL_Init
// and SDL_Quit, as the platform requires.
class SdlPlatformTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // SDL picks its video driver inside SDL_Init, so the hint has to be set first.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override {
        // The event queue belongs to SDL and outlives each test's platform; an event left by an
        // earlier test would otherwise be the first one the next wait reads.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        m_platform.create_window({.id = WindowId::Form1,
                                  .title = "Form1",
                                  .kind = WindowKind::scene,
                                  .client_width = 632,
                                  .client_height = 480});
        m_platform.create_window({.id = WindowId::Form2,
                                  .title = "Inventory",
                                  .kind = WindowKind::inventory,
                                  .client_width = 424,
                                  .client_height = 84});
    }

    // SDL events name their window by SDL's own number, not by WindowId, so each made-up event
    // needs this translation.
    std::uint32_t sdl_id(WindowId id) { return SDL_GetWindowID(m_platform.sdl_window(id)); }

    // The input the platform makes of one SDL event, waiting no more than a few ms.
    std::optional<Input> input_of(SDL_Event event) {
        EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        // An event the platform makes nothing of lets the wait run out, so an empty result means
        // it was ignored.
        return m_platform.wait_input(m_platform.now() + 20);
    }

    SdlPlatform m_platform;
};

TEST_F(SdlPlatformTest, WindowsAreMadeOnceWithTheirTitlesAndSizes) {
    SDL_Window* scene = m_platform.sdl_window(WindowId::Form1);
    SDL_Window* inventory = m_platform.sdl_window(WindowId::Form2);
    ASSERT_TRUE(scene && inventory);
    EXPECT_STREQ(SDL_GetWindowTitle(scene), "Form1");
    EXPECT_STREQ(SDL_GetWindowTitle(inventory), "Inventory");
    const Uint32 scene_flags = SDL_GetWindowFlags(scene);
    // Tested one at a time, because a combined mask would pass with just one of the flags set. The
    // inventory's check below may combine them: there none may be set.
    for (Uint32 flag : {SDL_WINDOW_BORDERLESS, SDL_WINDOW_SKIP_TASKBAR, SDL_WINDOW_RESIZABLE})
        EXPECT_TRUE(scene_flags & flag) << flag;
    const Uint32 inventory_flags = SDL_GetWindowFlags(inventory);
    EXPECT_FALSE(inventory_flags & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR));
    EXPECT_TRUE(inventory_flags & SDL_WINDOW_RESIZABLE);
    // Making a window does not show it; that is left to show_window.
    EXPECT_TRUE(inventory_flags & SDL_WINDOW_HIDDEN);

    // Making a window that already exists must leave it alone, so the pointer stays the same.
    m_platform.create_window({.id = WindowId::Form2,
                              .title = "Inventory",
                              .kind = WindowKind::inventory,
                              .client_width = 424,
                              .client_height = 84});
    EXPECT_EQ(m_platform.sdl_window(WindowId::Form2), inventory);

    const Canvas canvas = m_platform.canvas(WindowId::Form2);
    EXPECT_EQ(canvas.width, 424);
    EXPECT_EQ(canvas.height, 84);
    // The stride counts pixels and may exceed the width where rows are padded.
    EXPECT_GE(canvas.stride, 424);
    // The bottom right pixel, the farthest a 424 x 84 canvas reaches.
    canvas.at(423, 83) = 0xC0C0C0;
    // The whole client area, a rectangle reaching past it to (500, 180), and an empty one at a
    // negative position. Nothing is read back: present only has to get through them.
    const PixelRect rects[] = {{0, 0, 424, 84}, {400, 80, 100, 100}, {-5, -5, 0, 3}};
    m_platform.present(WindowId::Form2, rects);

    // Offscreen reports no resolution.
    EXPECT_EQ(m_platform.dpi(), 96);
}

TEST_F(SdlPlatformTest, MouseEventsBecomeInput) {
    // SDL's motion event has no modifier field, so the shift state is set globally, and reset
    // below to keep it out of later events.
    SDL_SetModState(KMOD_LSHIFT);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = sdl_id(WindowId::Form2);
    motion.motion.x = 51;
    motion.motion.y = 43;
    motion.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_MMASK;
    auto input = input_of(motion);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->kind, Input::Kind::motion);
    EXPECT_EQ(input->window, WindowId::Form2);
    EXPECT_EQ(input->x, 51);
    EXPECT_EQ(input->y, 43);
    // SDL's mask has middle at 2 and right at 4, the program's the other way round: left and
    // middle, 3 in SDL, must come out as 5.
    EXPECT_EQ(input->buttons_held, 1 | 4);
    EXPECT_EQ(input->shift, 1);
    SDL_SetModState(KMOD_NONE);

    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = sdl_id(WindowId::Form1);
    press.button.button = SDL_BUTTON_RIGHT;
    press.button.clicks = 2;
    press.button.x = 583;
    press.button.y = 247;
    input = input_of(press);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->kind, Input::Kind::press);
    EXPECT_EQ(input->window, WindowId::Form1);
    EXPECT_EQ(input->button, 3);
    EXPECT_EQ(input->clicks, 2);
    EXPECT_EQ(input->x, 583);
    EXPECT_EQ(input->y, 247);

    press.type = SDL_MOUSEBUTTONUP;
    input = input_of(press);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->kind, Input::Kind::release);
}

TEST_F(SdlPlatformTest, KeysBecomeTheKeysTheProgramReads) {
    struct Case {
        SDL_Keycode sym;
        Key key;
    };
    // Both Enter keys give the same key, and a key without a meaning of its own still arrives, as
    // `other`, instead of being dropped.
    for (const Case& c : {Case{SDLK_RETURN, Key::enter}, Case{SDLK_KP_ENTER, Key::enter},
                          Case{SDLK_SPACE, Key::space}, Case{SDLK_ESCAPE, Key::escape},
                          Case{SDLK_a, Key::other}, Case{SDLK_F4, Key::other}}) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = sdl_id(WindowId::Form2);
        event.key.keysym.sym = c.sym;
        auto input = input_of(event);
        ASSERT_TRUE(input) << c.sym;
        EXPECT_EQ(input->kind, Input::Kind::key);
        EXPECT_EQ(input->window, WindowId::Form2);
        EXPECT_EQ(input->key, c.key) << c.sym;
    }
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.windowID = sdl_id(WindowId::Form2);
    up.key.keysym.sym = SDLK_RETURN;
    EXPECT_FALSE(input_of(up));
}

TEST_F(SdlPlatformTest, WindowEventsAndQuitBecomeInput) {
    struct Case {
        SDL_WindowEventID event;
        // Empty for an event that must yield no input.
        std::optional<Input::Kind> kind;
    };
    for (const Case& c : {Case{SDL_WINDOWEVENT_CLOSE, Input::Kind::close},
                          Case{SDL_WINDOWEVENT_EXPOSED, Input::Kind::exposed},
                          Case{SDL_WINDOWEVENT_SIZE_CHANGED, Input::Kind::exposed},
                          Case{SDL_WINDOWEVENT_MOVED, std::nullopt},
                          Case{SDL_WINDOWEVENT_FOCUS_GAINED, Input::Kind::focused},
                          Case{SDL_WINDOWEVENT_MINIMIZED, Input::Kind::minimized},
                          Case{SDL_WINDOWEVENT_FOCUS_LOST, std::nullopt}}) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = sdl_id(WindowId::Form2);
        event.window.event = c.event;
        auto input = input_of(event);
        ASSERT_EQ(input.has_value(), c.kind.has_value()) << int{c.event};
        if (input) {
            EXPECT_EQ(input->kind, *c.kind);
            EXPECT_EQ(input->window, WindowId::Form2);
        }
    }
    SDL_Event quit{};
    // A quit belongs to no window, so only its kind is checked.
    quit.type = SDL_QUIT;
    auto input = input_of(quit);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->kind, Input::Kind::quit);
}

TEST_F(SdlPlatformTest, EventsOfADestroyedWindowAreIgnored) {
    // Taken before the window goes: afterwards sdl_id would give the number of whatever window
    // fills the slot.
    const std::uint32_t old_id = sdl_id(WindowId::Form2);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = old_id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // Pushed without waiting, so that it is queued before the window is destroyed.
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    m_platform.destroy_window(WindowId::Form2);
    EXPECT_EQ(m_platform.sdl_window(WindowId::Form2), nullptr);
    EXPECT_EQ(m_platform.canvas(WindowId::Form2).pixels, nullptr);
    m_platform.present(WindowId::Form2, std::span<const PixelRect>{});

    // A new window in the same slot does not inherit the old one's events.
    m_platform.create_window({.id = WindowId::Form2,
                              .title = "Inventory",
                              .kind = WindowKind::inventory,
                              .client_width = 424,
                              .client_height = 84});
    EXPECT_NE(sdl_id(WindowId::Form2), old_id);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = old_id;
    // This one empty wait covers both the earlier close and the motion: either, if translated,
    // would have been returned.
    EXPECT_FALSE(input_of(motion));
}

TEST_F(SdlPlatformTest, WaitEndsNotBeforeTheInstant) {
    for (Millis delay : {0, 1, 7}) {
        const Millis until = m_platform.now() + delay;
        EXPECT_FALSE(m_platform.wait_input(until));
        // Only the lower bound is checked, as how late a wait ends is up to the scheduler.
        EXPECT_GE(m_platform.now(), until);
    }
}

} // namespace
} // namespace selka::ui
