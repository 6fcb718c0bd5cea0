// The Win32 windowing layer's own rules, run under Wine (with or without a display): the wait's
// rounding, the translation of window messages into input, the message window's modality, a new
// resolution, and the program's loop going on inside the system's modal loops.

#include "platforms/win32/gdi_fonts.h"
#include "platforms/win32/utf16.h"
#include "platforms/win32/win32_platform.h"
#include "ui/application.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace selka::ui {
namespace {

TEST(Win32Timeout, RoundsUpToTheNextWholeMillisecond) {
    struct Case {
        std::int64_t now_ns;
        Millis until;
        DWORD expected;
    };
    for (const Case& c :
         {Case{0, 10, 10}, Case{9'000'001, 10, 1}, Case{9'999'999, 10, 1}, Case{10'000'000, 10, 0},
          Case{11'000'000, 10, 0}, Case{0, Millis{1} << 40, INFINITE - 1}}) {
        SCOPED_TRACE(c.now_ns);
        EXPECT_EQ(Win32Platform::timeout_ms(c.now_ns, c.until), c.expected);
    }
}

TEST(Utf16, RoundTripsAndReplacesMalformedBytes) {
    EXPECT_EQ(to_utf16("It's a surf board"), L"It's a surf board");
    EXPECT_EQ(to_utf16("caf\xC3\xA9"), L"caf\u00E9");
    EXPECT_EQ(from_utf16(L"caf\u00E9"), "caf\xC3\xA9");
    EXPECT_EQ(to_utf16("a\xFF"
                       "b"),
              L"a\uFFFDb");
    EXPECT_EQ(to_utf16(""), L"");
}

class Win32PlatformTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(platform.failed()); }

    void make(WindowId id, WindowKind kind) {
        platform.create_window({.id = id,
                                .title = id == WindowId::Form1 ? "Form1" : "Inventory",
                                .kind = kind,
                                .client_width = 424,
                                .client_height = 84});
        ASSERT_NE(platform.hwnd(id), nullptr);
    }

    // Every input the platform has queued by now, without waiting.
    std::vector<Input> drain() {
        std::vector<Input> got;
        while (auto input = platform.wait_input(platform.now()))
            got.push_back(*input);
        return got;
    }

    Win32Platform platform;
};

TEST_F(Win32PlatformTest, TurnsWindowMessagesIntoInput) {
    make(WindowId::Form2, WindowKind::inventory);
    HWND hwnd = platform.hwnd(WindowId::Form2);
    drain();
    struct Case {
        const char* what;
        UINT message;
        WPARAM wparam;
        Input expected;
    };
    const LPARAM at = MAKELPARAM(30, 40);
    const Case cases[] = {
        {"move, right button held",
         WM_MOUSEMOVE,
         MK_RBUTTON,
         {.kind = Input::Kind::motion, .x = 30, .y = 40, .buttons_held = 2}},
        {"move, shift and ctrl",
         WM_MOUSEMOVE,
         MK_SHIFT | MK_CONTROL,
         {.kind = Input::Kind::motion, .x = 30, .y = 40, .shift = 3}},
        {"left press",
         WM_LBUTTONDOWN,
         MK_LBUTTON,
         {.kind = Input::Kind::press,
          .x = 30,
          .y = 40,
          .button = 1,
          .clicks = 1,
          .buttons_held = 1}},
        {"left release",
         WM_LBUTTONUP,
         0,
         {.kind = Input::Kind::release, .x = 30, .y = 40, .button = 1, .clicks = 1}},
        {"second press of a double click",
         WM_LBUTTONDBLCLK,
         MK_LBUTTON,
         {.kind = Input::Kind::press,
          .x = 30,
          .y = 40,
          .button = 1,
          .clicks = 2,
          .buttons_held = 1}},
        {"right press",
         WM_RBUTTONDOWN,
         MK_RBUTTON,
         {.kind = Input::Kind::press,
          .x = 30,
          .y = 40,
          .button = 3,
          .clicks = 1,
          .buttons_held = 2}},
        {"middle press",
         WM_MBUTTONDOWN,
         MK_MBUTTON,
         {.kind = Input::Kind::press,
          .x = 30,
          .y = 40,
          .button = 2,
          .clicks = 1,
          .buttons_held = 4}},
        {"Return", WM_KEYDOWN, VK_RETURN, {.kind = Input::Kind::key, .key = Key::enter}},
        {"Space", WM_KEYDOWN, VK_SPACE, {.kind = Input::Kind::key, .key = Key::space}},
        {"Escape", WM_KEYDOWN, VK_ESCAPE, {.kind = Input::Kind::key, .key = Key::escape}},
        {"another key", WM_KEYDOWN, 'A', {.kind = Input::Kind::key, .key = Key::other}},
        {"close", WM_CLOSE, 0, {.kind = Input::Kind::close}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool key = c.message == WM_KEYDOWN;
        ASSERT_TRUE(PostMessageW(hwnd, c.message, c.wparam, key ? 0 : at));
        const std::vector<Input> got = drain();
        ASSERT_EQ(got.size(), 1u);
        Input expected = c.expected;
        expected.window = WindowId::Form2;
        const Input& input = got[0];
        EXPECT_EQ(input.kind, expected.kind);
        EXPECT_EQ(input.window, expected.window);
        EXPECT_EQ(input.key, expected.key);
        if (!key && c.message != WM_CLOSE) {
            EXPECT_EQ(input.x, expected.x);
            EXPECT_EQ(input.y, expected.y);
            EXPECT_EQ(input.button, expected.button);
            EXPECT_EQ(input.clicks, expected.clicks);
            EXPECT_EQ(input.buttons_held, expected.buttons_held);
            EXPECT_EQ(input.shift & 3, expected.shift);
        }
    }
    // The close request is ours to answer: the window is still there.
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(Win32PlatformTest, AltF4OnTheSceneIsItsCloseRequest) {
    make(WindowId::Form1, WindowKind::scene);
    HWND hwnd = platform.hwnd(WindowId::Form1);
    drain();
    // The system's own turn of Alt+F4 into SC_CLOSE, then WM_CLOSE, for a window without a
    // system menu too.
    constexpr LPARAM alt_down = LPARAM{1} << 29;
    PostMessageW(hwnd, WM_SYSKEYDOWN, VK_F4, alt_down | 1);
    bool closed = false;
    for (const Input& input : drain())
        closed |= input.kind == Input::Kind::close && input.window == WindowId::Form1;
    EXPECT_TRUE(closed);
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(Win32PlatformTest, NothingIsReportedForADestroyedWindow) {
    make(WindowId::Form2, WindowKind::inventory);
    HWND hwnd = platform.hwnd(WindowId::Form2);
    drain();
    SendMessageW(hwnd, WM_CLOSE, 0, 0); // queued as input at once
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, 0);
    platform.destroy_window(WindowId::Form2);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(drain().empty());
}

TEST_F(Win32PlatformTest, TheEndOfTheSessionIsQuit) {
    make(WindowId::Form2, WindowKind::inventory);
    drain();
    SendMessageW(platform.hwnd(WindowId::Form2), WM_ENDSESSION, TRUE, 0);
    const auto input = platform.wait_input(std::nullopt);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->kind, Input::Kind::quit);
}

TEST_F(Win32PlatformTest, AWaitEndsAtItsInstantNotBefore) {
    const Millis until = platform.now() + 30;
    EXPECT_FALSE(platform.wait_input(until));
    EXPECT_GE(platform.now(), until);
}

TEST_F(Win32PlatformTest, CanvasIsTheClientAreaAndFollowsItsSize) {
    make(WindowId::Form2, WindowKind::inventory);
    HWND hwnd = platform.hwnd(WindowId::Form2);
    Canvas canvas = platform.canvas(WindowId::Form2);
    ASSERT_NE(canvas.pixels, nullptr);
    EXPECT_EQ(canvas.width, 424);
    EXPECT_EQ(canvas.height, 84);
    EXPECT_EQ(canvas.stride, canvas.width);
    EXPECT_NE(platform.canvas_dc(canvas), nullptr);
    fill(canvas, canvas.bounds(), 0x123456);
    const PixelRect all = canvas.bounds();
    platform.present(WindowId::Form2, std::span(&all, 1));

    // A bigger client area: a bigger canvas, the old picture kept where both overlap, and the
    // window to be painted whole.
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left + 100, frame.bottom - frame.top + 50,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    bool exposed = false;
    for (const Input& input : drain())
        exposed |= input.kind == Input::Kind::exposed;
    EXPECT_TRUE(exposed);
    canvas = platform.canvas(WindowId::Form2);
    EXPECT_EQ(canvas.width, 524);
    EXPECT_EQ(canvas.height, 134);
    EXPECT_EQ(canvas.at(10, 10), 0x123456u);
    EXPECT_EQ(platform.canvas_dc(Canvas{canvas.pixels, 10, 10, 10}), nullptr);
}

TEST_F(Win32PlatformTest, TheMessageWindowDisablesTheOthersWhileItIsUp) {
    make(WindowId::Form1, WindowKind::scene);
    make(WindowId::Form2, WindowKind::inventory);
    platform.show_window(WindowId::Form1);
    platform.show_window(WindowId::Form2);
    platform.create_window({.id = Toplevel::message(),
                            .title = "Selka",
                            .kind = WindowKind::message,
                            .client_width = 200,
                            .client_height = 80,
                            .owner = WindowId::Form1});
    HWND box = platform.hwnd(Toplevel::message());
    ASSERT_NE(box, nullptr);
    EXPECT_NE(GetWindow(box, GW_OWNER), nullptr);
    RECT client{};
    GetClientRect(box, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 80);
    // Topmost only once shown with the program in front. (Wine keeps WS_EX_TOPMOST through
    // HWND_NOTOPMOST, so the way it gives way to another program cannot be seen here.)
    auto topmost = [&] {
        return (GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    };
    EXPECT_FALSE(topmost());
    platform.show_window(Toplevel::message());
    EXPECT_TRUE(topmost());
    EXPECT_FALSE(IsWindowEnabled(platform.hwnd(WindowId::Form1)));
    EXPECT_FALSE(IsWindowEnabled(platform.hwnd(WindowId::Form2)));
    EXPECT_TRUE(IsWindowEnabled(box));
    platform.destroy_window(Toplevel::message());
    EXPECT_TRUE(IsWindowEnabled(platform.hwnd(WindowId::Form1)));
    EXPECT_TRUE(IsWindowEnabled(platform.hwnd(WindowId::Form2)));
}

// Windows' suggested rectangle for `hwnd` at `dpi`: its place, and the frame of a client area of
// `client_width` x `client_height` at that resolution.
RECT suggested_rect(HWND hwnd, int dpi, int client_width, int client_height) {
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    RECT r{0, 0, client_width, client_height};
    using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto adjust = reinterpret_cast<Adjust>(
        reinterpret_cast<void*>(GetProcAddress(user32, "AdjustWindowRectExForDpi")));
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    if (!adjust || !adjust(&r, style, FALSE, ex_style, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&r, style, FALSE, ex_style);
    return {frame.left, frame.top, frame.left + r.right - r.left, frame.top + r.bottom - r.top};
}

TEST_F(Win32PlatformTest, ANewResolutionTakesTheSuggestedPlaceAndIsReported) {
    make(WindowId::Form2, WindowKind::inventory);
    HWND hwnd = platform.hwnd(WindowId::Form2);
    drain();
    RECT suggested = suggested_rect(hwnd, 192, 848, 168);
    OffsetRect(&suggested, 10, 20);
    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    EXPECT_TRUE(EqualRect(&frame, &suggested));
    bool changed = false;
    for (const Input& input : drain())
        changed |= input.kind == Input::Kind::screen_changed;
    EXPECT_TRUE(changed);
    EXPECT_EQ(platform.dpi(), 192);
    // The program's new scale gives the client area its size, in the same place.
    platform.rescale_window(WindowId::Form2, 848, 168, 2);
    drain();
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 848);
    EXPECT_EQ(client.bottom, 168);
    const Canvas canvas = platform.canvas(WindowId::Form2);
    EXPECT_EQ(canvas.width, 848);
    EXPECT_EQ(canvas.height, 168);
    GetWindowRect(hwnd, &frame);
    EXPECT_EQ(frame.left, suggested.left);
    EXPECT_EQ(frame.top, suggested.top);
}

// The layer as the program sees it, with a usable area where twice the layout fits: Wine keeps
// the screen's size that its server first saw, whatever the display the test runs on.
class OnALargerScreen final : public Platform {
public:
    explicit OnALargerScreen(Win32Platform& platform) : m_platform(platform) {}
    void create_window(const WindowOptions& options) override { m_platform.create_window(options); }
    void show_window(Toplevel id) override { m_platform.show_window(id); }
    void destroy_window(Toplevel id) override { m_platform.destroy_window(id); }
    void rescale_window(Toplevel id, int width, int height, int scale) override {
        m_platform.rescale_window(id, width, height, scale);
    }
    Canvas canvas(Toplevel id) override { return m_platform.canvas(id); }
    void present(Toplevel id, std::span<const PixelRect> rects) override {
        m_platform.present(id, rects);
    }
    Millis now() override { return m_platform.now(); }
    std::optional<Input> wait_input(std::optional<Millis> until) override {
        return m_platform.wait_input(until);
    }
    std::uint32_t button_face() const override { return m_platform.button_face(); }
    float dpi() const override { return m_platform.dpi(); }
    PixelRect usable_area() const override { return {0, 0, 1920, 1200}; }

private:
    Win32Platform& m_platform;
};

// The whole program on the layer: a new resolution reported to the inventory gives it its client
// area at the new scale, with the board drawn at it.
TEST_F(Win32PlatformTest, TheProgramFollowsANewResolution) {
    OnALargerScreen screen(platform);
    GdiFonts fonts([this](const Canvas& canvas) { return platform.canvas_dc(canvas); });
    Application app(screen, fonts, application_info);
    app.start();
    HWND scene = platform.hwnd(WindowId::Form1);
    ASSERT_NE(scene, nullptr);
    // Each pass takes one input: a move over the scene's empty part stands by, so that none
    // waits.
    auto passes = [&](int n) {
        for (int i = 0; i < n; ++i) {
            PostMessageW(scene, WM_MOUSEMOVE, 0, MAKELPARAM(1000, 20));
            app.step();
        }
    };
    auto post = [&](UINT message, int x, int y) {
        PostMessageW(scene, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
    };
    // The board picked up by a double click, then "Inventory" clicked.
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
        post(message, 583, 247);
    post(WM_LBUTTONDOWN, 588, 468);
    post(WM_LBUTTONUP, 588, 468);
    passes(8);
    HWND inventory = platform.hwnd(WindowId::Form2);
    ASSERT_NE(inventory, nullptr);
    RECT client{};
    GetClientRect(inventory, &client);
    EXPECT_EQ(client.right, 424);
    EXPECT_EQ(client.bottom, 84);
    // Pixels of the inventory's canvas in `r` that are not its back colour.
    auto drawn = [&](PixelRect r) {
        const Canvas canvas = platform.canvas(WindowId::Form2);
        const std::uint32_t back = platform.button_face();
        int n = 0;
        for (int y = r.y; y < r.bottom() && y < canvas.height; ++y)
            for (int x = r.x; x < r.right() && x < canvas.width; ++x)
                n += canvas.at(x, y) != back;
        return n;
    };
    const PixelRect board{8, 16, 86, 54}, beyond{100, 40, 80, 80};
    EXPECT_GT(drawn(board), 1000);
    EXPECT_EQ(drawn(beyond), 0);

    RECT suggested = suggested_rect(inventory, 192, 848, 168);
    SendMessageW(inventory, WM_DPICHANGED, MAKEWPARAM(192, 192),
                 reinterpret_cast<LPARAM>(&suggested));
    passes(4);
    GetClientRect(inventory, &client);
    EXPECT_EQ(client.right, 848);
    EXPECT_EQ(client.bottom, 168);
    EXPECT_EQ(platform.canvas(WindowId::Form2).width, 848);
    EXPECT_GT(drawn(beyond), 3000) << "the board at twice its size";
}

// A modal loop of the system's, as Wine's DefWindowProc runs it for a drag of the title bar or
// its system menu: the announcement (WM_ENTERSIZEMOVE or WM_ENTERMENULOOP), then its own
// dispatching of the thread's messages until the button is let go (a WM_LBUTTONUP taken from
// the queue) or WM_QUIT, then the end (WM_EXITSIZEMOVE or WM_EXITMENULOOP). Here a window of the
// test's own runs it when it gets `run_system_loop`.
constexpr UINT run_system_loop = WM_APP + 7;
struct SystemLoop {
    HWND window = nullptr;
    UINT enter = WM_ENTERSIZEMOVE;
    UINT exit = WM_EXITSIZEMOVE;
    DWORD milliseconds = 0;
    // Sent to `window` this long after the loop began, if set.
    DWORD message_after = 0;
    UINT message = WM_MOUSEMOVE;
    WPARAM wparam = 0;
    // What happened in it.
    int timers = 0; // WM_TIMER dispatched
    bool released = false;
    bool quit = false;
    DWORD took = 0;
};
SystemLoop system_loop;

LRESULT CALLBACK system_loop_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != run_system_loop)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    SystemLoop& loop = system_loop;
    SendMessageW(loop.window, loop.enter, 0, 0);
    const DWORD start = GetTickCount();
    bool sent = false;
    for (DWORD now = start; now - start < loop.milliseconds && !loop.released && !loop.quit;
         now = GetTickCount()) {
        if (loop.message_after && !sent && now - start >= loop.message_after) {
            sent = true;
            if (loop.message == WM_MOUSEMOVE)
                PostMessageW(loop.window, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
            else
                SendMessageW(loop.window, loop.message, loop.wparam, 0);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                loop.quit = true;
                break;
            }
            if (msg.message == WM_LBUTTONUP) {
                loop.released = true;
                break;
            }
            if (msg.message == WM_TIMER)
                ++loop.timers;
            DispatchMessageW(&msg);
        }
    }
    loop.took = GetTickCount() - start;
    SendMessageW(loop.window, loop.exit, 0, 0);
    return 0;
}

class SystemLoopTest : public Win32PlatformTest {
protected:
    void SetUp() override {
        Win32PlatformTest::SetUp();
        make(WindowId::Form2, WindowKind::inventory);
        WNDCLASSW wc{};
        wc.lpfnWndProc = system_loop_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SelkaSystemLoopTest";
        RegisterClassW(&wc);
        driver = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ASSERT_NE(driver, nullptr);
        drain();
        system_loop = {};
        system_loop.window = platform.hwnd(WindowId::Form2);
    }
    void TearDown() override {
        if (driver)
            DestroyWindow(driver);
    }

    // Runs `program` on the platform's fiber, with the system's loop started by its first wait.
    int run(const std::function<int()>& program) {
        PostMessageW(driver, run_system_loop, 0, 0);
        return platform.run(program);
    }

    // One pass of a program whose timer falls due every 100 ms: its wait, and when it ended.
    struct Pass {
        Millis at;
        std::optional<Input> input;
    };
    void step() {
        std::optional<Input> input = platform.wait_input(due);
        const Millis now = platform.now();
        if (now >= due)
            due += 100;
        passes.push_back({now, input});
    }

    HWND driver = nullptr;
    Millis due = 0;
    std::vector<Pass> passes;
};

TEST_F(SystemLoopTest, TheProgramsTimersGoOnInsideTheSystemsMoveAndMenuLoops) {
    struct Case {
        const char* what;
        UINT enter, exit;
    };
    for (const Case& c : {Case{"move loop", WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE},
                          Case{"menu loop", WM_ENTERMENULOOP, WM_EXITMENULOOP}}) {
        SCOPED_TRACE(c.what);
        system_loop.enter = c.enter;
        system_loop.exit = c.exit;
        system_loop.milliseconds = 450;
        system_loop.released = system_loop.quit = false;
        passes.clear();
        const Millis start = platform.now();
        due = start + 100;
        const int status = run([&] {
            while (platform.now() < start + 600)
                step();
            return 7;
        });
        EXPECT_EQ(status, 7);
        EXPECT_GE(system_loop.took, 440u); // the loop counts in GetTickCount's steps
        for (Millis k = 1; k <= 5; ++k) {
            const Millis due_at = start + 100 * k;
            EXPECT_TRUE(
                std::any_of(passes.begin(), passes.end(),
                            [&](const Pass& p) { return p.at >= due_at && p.at <= due_at + 40; }))
                << "no pass within 40 ms of " << 100 * k << " ms";
        }
        // The loop's timer is gone with it, and the program's wait waits again.
        const Millis before = platform.now();
        EXPECT_FALSE(platform.wait_input(before + 30));
        EXPECT_GE(platform.now(), before + 30);
    }
}

TEST_F(SystemLoopTest, InputAndQuitDuringTheLoopAreHandedOverAtOnce) {
    struct Case {
        const char* what;
        UINT message;
        WPARAM wparam;
        Input::Kind expected;
    };
    for (const Case& c : {Case{"mouse", WM_MOUSEMOVE, 0, Input::Kind::motion},
                          Case{"end of the session", WM_ENDSESSION, TRUE, Input::Kind::quit}}) {
        SCOPED_TRACE(c.what);
        system_loop.milliseconds = 1000;
        system_loop.message_after = 30;
        system_loop.message = c.message;
        system_loop.wparam = c.wparam;
        system_loop.quit = false;
        const Millis start = platform.now();
        std::optional<Input> got;
        Millis at = 0;
        run([&] {
            // Nothing falls due during the loop.
            got = platform.wait_input(start + 5000);
            at = platform.now();
            // The program ends inside the loop, with its windows: the loop ends too.
            platform.destroy_window(WindowId::Form2);
            return 0;
        });
        ASSERT_TRUE(got);
        EXPECT_EQ(got->kind, c.expected);
        EXPECT_LE(at - start, 30 + 60);
        EXPECT_TRUE(system_loop.quit);
        EXPECT_LT(system_loop.took, 500u);
        make(WindowId::Form2, WindowKind::inventory);
        system_loop.window = platform.hwnd(WindowId::Form2);
    }
}

TEST_F(SystemLoopTest, TheMessageWindowEndsTheMoveLoop) {
    system_loop.milliseconds = 1500;
    const Millis start = platform.now();
    due = start + 100;
    bool released_before_wait = true;
    run([&] {
        while (platform.now() < start + 250)
            step();
        platform.create_window({.id = Toplevel::message(),
                                .title = "Selka",
                                .kind = WindowKind::message,
                                .client_width = 200,
                                .client_height = 80});
        platform.show_window(Toplevel::message());
        released_before_wait = system_loop.released;
        // The message window's wait, for input alone: it ends with the key.
        PostMessageW(platform.hwnd(Toplevel::message()), WM_KEYDOWN, VK_RETURN, 0);
        while (auto input = platform.wait_input(std::nullopt))
            if (input->kind == Input::Kind::key)
                break;
        platform.destroy_window(Toplevel::message());
        return 0;
    });
    // The loop went on until the program waited, then took the release posted for it, and the
    // key came to the message window.
    EXPECT_FALSE(released_before_wait);
    EXPECT_TRUE(system_loop.released);
    EXPECT_FALSE(system_loop.quit);
}

TEST_F(SystemLoopTest, NoTimerRunsInsideTheLoopWhileTheProgramWaitsForInputAlone) {
    system_loop.milliseconds = 600;
    const Millis start = platform.now();
    due = start + 100;
    int timers_before = 0, timers_after = 0;
    run([&] {
        // Passes at instants first, then a wait for input alone, which a key ends 300 ms later.
        while (platform.now() < start + 250)
            step();
        timers_before = system_loop.timers;
        SetTimer(driver, 1, 300, [](HWND hwnd, UINT, UINT_PTR id, DWORD) {
            KillTimer(hwnd, id);
            PostMessageW(system_loop.window, WM_KEYDOWN, VK_RETURN, 0);
        });
        while (auto input = platform.wait_input(std::nullopt))
            if (input->kind == Input::Kind::key)
                break;
        timers_after = system_loop.timers;
        return 0;
    });
    // The test's own timer, and the one that hands the key over.
    EXPECT_LE(timers_after - timers_before, 2);
    EXPECT_GE(timers_before, 2);
}

TEST(GdiFonts, FaceNames) {
    const Font ms_sans{.family = "MS Sans Serif", .size_points = 9.75, .weight = 700};
    const Font arial{.family = "Arial", .size_points = 12, .weight = 700};
    EXPECT_EQ(GdiFonts::face_name(ms_sans, 96), L"MS Sans Serif");
    EXPECT_EQ(GdiFonts::face_name(ms_sans, 192), L"Microsoft Sans Serif");
    EXPECT_EQ(GdiFonts::face_name(arial, 192), L"Arial");
    EXPECT_FALSE(GdiFonts::face_name({.family = "sans-serif", .size_points = 9}, 96).empty());
}

TEST(GdiFonts, MeasuresAndDrawsOnlyInsideTheClip) {
    GdiFonts fonts;
    const Font font{.family = "Arial", .size_points = 12, .weight = 700};
    EXPECT_GE(fonts.line_height(font, 96), 16);
    const int short_width = fonts.text_width(font, 96, "Inventory");
    EXPECT_GT(short_width, 30);
    EXPECT_GT(fonts.text_width(font, 96, "Inventory Inventory"), short_width * 2);
    EXPECT_GT(fonts.text_width(font, 192, "Inventory"), short_width * 3 / 2);
    EXPECT_GT(fonts.text_width(font, 96, "\xFF\xFE"), 0); // U+FFFD, twice

    constexpr int width = 120, height = 40;
    constexpr std::uint32_t paper = 0x000080, ink = 0xFFFFFF;
    std::vector<std::uint32_t> pixels(width * height, paper);
    const Canvas canvas{pixels.data(), width, height, width};
    const PixelRect clip{10, 5, 40, 20};
    fonts.draw_line(canvas, 10, 5, clip, font, 96, ink, "Inventory");
    int inside = 0, outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (canvas.at(x, y) != paper)
                ++(clip.contains(x, y) ? inside : outside);
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
}

} // namespace
} // namespace selka::ui
