// The clock and the wait, and the program's loop on a fiber of its own, stepped inside the
// system's modal loops by the hidden owner's timer; the design is told beside run.

#include "platforms/win32/shared.h"
#include "platforms/win32/win32_platform.h"

#include <algorithm>

namespace selka::ui {

namespace {

constexpr std::int64_t ns_per_ms = 1'000'000;

} // namespace

std::int64_t Win32Platform::now_ns() const {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const std::int64_t ticks = counter.QuadPart - m_epoch.QuadPart;
    const std::int64_t frequency = m_frequency.QuadPart > 0 ? m_frequency.QuadPart : 1;
    // In two parts, so that the product cannot overflow in any uptime.
    return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

Millis Win32Platform::now() {
    return now_ns() / ns_per_ms;
}

DWORD Win32Platform::timeout_ms(std::int64_t now_ns, Millis until) {
    const std::int64_t left_ns = until * ns_per_ms - now_ns;
    if (left_ns <= 0)
        return 0;
    const std::int64_t ms = (left_ns + ns_per_ms - 1) / ns_per_ms;
    return static_cast<DWORD>(std::min<std::int64_t>(ms, INFINITE - 1));
}

void Win32Platform::pump() {
    MSG msg;
    while (m_queue.empty() && !m_quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            m_quit = true;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool Win32Platform::program_ready() {
    return m_failed || m_quit || !m_queue.empty() ||
           (m_wake_at && timeout_ms(now_ns(), *m_wake_at) == 0);
}

std::optional<Input> Win32Platform::take_input() {
    if (m_failed || m_quit)
        return Input{.kind = Input::Kind::quit};
    if (m_queue.empty())
        return std::nullopt;
    const Input input = m_queue.front();
    m_queue.pop_front();
    return input;
}

std::optional<Input> Win32Platform::wait_input(std::optional<Millis> until) {
    m_wake_at = until;
    if (m_on_program_fiber) {
        // The thread's own fiber waits and dispatches, in our loop or in one of the system's.
        while (!program_ready())
            SwitchToFiber(m_system_fiber);
        return take_input();
    }
    for (;;) {
        if (m_queue.empty())
            pump();
        if (program_ready())
            return take_input();
        DWORD timeout = INFINITE;
        if (until)
            timeout = timeout_ms(now_ns(), *until);
        // MWMO_INPUTAVAILABLE: also wake for messages that an earlier look at the queue saw but
        // left there.
        if (MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
            WAIT_FAILED) {
            fail("Form1", "cannot wait for input: " + win32::system_error(GetLastError()));
            return take_input();
        }
    }
}

// The program on a fiber of its own.
//
// The system runs modal loops of its own inside DefWindowProc: dragging a window by its title
// bar or frame, or moving or sizing it from its system menu (WM_ENTERSIZEMOVE to
// WM_EXITSIZEMOVE); the system menu, opened by its icon, a right click on the title bar or
// Alt+Space (WM_ENTERMENULOOP to WM_EXITMENULOOP); and others that announce nothing. They
// dispatch our messages, but do not return to our loop until the mouse button is let go or the
// menu closes. The program's loop runs on a fiber of its own, and its wait_input switches to the
// thread's own fiber, which waits and dispatches: in our loop, or inside any of the system's.
// There a window timer of the hidden owner stands in for our wait. It runs only while a system
// loop does and the program waits for an instant (or has input queued): it fires at that
// instant and resumes the program, which takes its passes until it waits again, and the timer
// is set for the next instant. The timer's instants are the system's (10 ms at least), which is
// fine for a ride that moves every 100 ms.
//
// So no loop of the program's runs inside one of the system's: the message window's loop is the
// program waiting on its fiber, while the system's loop goes on dispatching. The message window
// ends the system's loops as it opens (see end_system_loops), so that its OK button and its keys
// are not taken by them. When the program has ended inside one of them, its windows are gone,
// and the system's loops are ended the same way before our loop returns.
int Win32Platform::run(const std::function<int()>& program) {
    // A thread that is a fiber already (of a caller's) is left as it is, and so is the program.
    m_system_fiber = ConvertThreadToFiber(nullptr);
    if (m_system_fiber)
        m_program_fiber = CreateFiber(0, program_fiber_main, this);
    if (!m_program_fiber) {
        // The program's own wait then waits; the system's loops hold its timers back.
        if (m_system_fiber)
            ConvertFiberToThread();
        m_system_fiber = nullptr;
        return program();
    }
    m_program = &program;
    m_program_done = false;
    // The program runs until its first wait.
    resume_program();
    run_program();
    DeleteFiber(m_program_fiber);
    m_program_fiber = nullptr;
    m_program = nullptr;
    // The loops of windows that went with the program's end announce no end.
    m_notified_loop = m_size_move = nullptr;
    ConvertFiberToThread();
    m_system_fiber = nullptr;
    // What an ended system loop may have handed on.
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    return m_program_status;
}

void WINAPI Win32Platform::program_fiber_main(void* self) {
    auto* platform = static_cast<Win32Platform*>(self);
    platform->m_program_status = (*platform->m_program)();
    platform->m_program_done = true;
    // A fiber's routine must not return; this one is never resumed.
    SwitchToFiber(platform->m_system_fiber);
}

void Win32Platform::resume_program() {
    m_on_program_fiber = true;
    SwitchToFiber(m_program_fiber);
    m_on_program_fiber = false;
}

void Win32Platform::run_program() {
    while (!m_program_done) {
        if (program_ready()) {
            resume_program();
            continue;
        }
        const DWORD timeout = m_wake_at ? timeout_ms(now_ns(), *m_wake_at) : INFINITE;
        if (timeout > 0 && MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT,
                                                       MWMO_INPUTAVAILABLE) == WAIT_FAILED)
            fail("Form1", "cannot wait for input: " + win32::system_error(GetLastError()));
        pump();
    }
}

void Win32Platform::arm_system_loop_timer() {
    if (!m_owner || !m_program_fiber || m_program_done)
        return;
    std::optional<DWORD> ms;
    if (in_system_loop()) {
        if (m_failed || m_quit || !m_queue.empty())
            ms = USER_TIMER_MINIMUM;
        else if (m_wake_at)
            ms = std::max<DWORD>(timeout_ms(now_ns(), *m_wake_at), USER_TIMER_MINIMUM);
    }
    if (ms) {
        // Set again only for an earlier instant: each setting starts the count anew, and input
        // coming in faster than the timer's period would hold it back for ever.
        const std::int64_t due = now_ns() + std::int64_t{*ms} * ns_per_ms;
        if (m_loop_timer_due && *m_loop_timer_due <= due + ns_per_ms)
            return;
        SetTimer(m_owner, win32::system_loop_timer, *ms, nullptr);
        m_loop_timer_due = due;
    } else if (m_loop_timer_due) {
        // Waiting for input alone, or out of the system's loops: nothing runs.
        KillTimer(m_owner, win32::system_loop_timer);
        m_loop_timer_due.reset();
    }
}

void Win32Platform::on_system_loop_timer() {
    if (m_loop_timer_due) {
        KillTimer(m_owner, win32::system_loop_timer);
        m_loop_timer_due.reset();
    }
    if (!m_program_fiber || m_on_program_fiber || m_program_done)
        return;
    // The program takes its passes until it waits for something still to come.
    while (!m_program_done && program_ready())
        resume_program();
    if (m_program_done)
        end_system_loops();
    else
        arm_system_loop_timer();
}

void Win32Platform::end_system_loops() {
    if (!in_system_loop())
        return;
    // A menu ends by EndMenu. The move and size loop ends when its window loses the mouse
    // (WM_CANCELMODE, which disabling the window sends) on Windows; Wine's own ends only on a
    // button's release or Return or Escape taken from the queue, so a release is posted, which
    // leaves the window where it was dragged. And every modal loop ends on WM_QUIT, which is
    // posted once the program has ended, its windows gone.
    EndMenu();
    if (m_size_move) {
        if (GetCapture() == m_size_move)
            ReleaseCapture();
        PostMessageW(m_size_move, WM_LBUTTONUP, 0, 0);
    }
    if (m_program_done)
        PostQuitMessage(0);
}

} // namespace selka::ui
