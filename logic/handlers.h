#pragma once

// The twelve handlers of the demo and the table that finds them by (window, object, event).

#include "logic/demo.h"

#include <span>

namespace selka {

namespace form1 {
void Form_MouseMove(Demo&, std::int16_t Button, std::int16_t Shift, float X, float Y);
void Image2_Click(Demo&);
void Image2_MouseMove(Demo&, std::int16_t Button, std::int16_t Shift, float X, float Y);
void Image4_Click(Demo&);
void Image4_DblClick(Demo&);
void Image4_MouseMove(Demo&, std::int16_t Button, std::int16_t Shift, float X, float Y);
void Label2_Click(Demo&);
void Timer1_Timer(Demo&);
void Timer2_Timer(Demo&);
void Timer3_Timer(Demo&);
} // namespace form1

namespace form2 {
void Image1_Click(Demo&);
void Image1_MouseMove(Demo&, std::int16_t Button, std::int16_t Shift, float X, float Y);
} // namespace form2

struct HandlerEntry {
    WindowId window;
    ObjectId object;
    EventKind event;
    std::string_view name;
    void (*call)(Demo&, const MouseArgs&);
};

// Every (window, object, event) pair that has a handler, and nothing else.
std::span<const HandlerEntry> handler_table();

// The handler of the pair, or null when the pair has none.
const HandlerEntry* find_handler(WindowId window, ObjectId object, EventKind event);

} // namespace selka
