/*
 * Holds the demo's whole story as small handlers that act only through Demo, plus the table that
 * leads an event to its handler. Double-clicking Image4 on Form1 hides it and reveals Image1 on
 * Form2; clicking that one starts Timer2, whose ticks move two images left and start Timer3, which
 * shows the closing message and ends the program. Separately, mouse moves set Label3, and clicks
 * put a remark in Label1 that Timer1 clears.
 */
#include "logic/handlers.h"

#include <algorithm>
#include <array>

namespace selka {

namespace {
constexpr std::string_view surfboard_in_scene = " Surfboard";
constexpr std::string_view surfboard_in_inventory = "Surfboard";
constexpr std::string_view board_remark = " It's a surf board";
constexpr std::string_view water_remark = " I can't get past!";
constexpr std::string_view cleared = " ";
constexpr std::string_view congratulations = " Congratulations! You finished the demo!";
constexpr float ride_step = 450; // twips to the left on each tick
} // namespace

using enum WindowId;

namespace form1 {
using enum ObjectId;

void Form_MouseMove(Demo& d, std::int16_t, std::int16_t, float, float) {
    d.set_Caption(Form1, Label3, cleared);
}

void Image2_Click(Demo& d) {
    d.set_Caption(Form1, Label1, water_remark);
    d.set_Enabled(Form1, Timer1, true);
}

void Image2_MouseMove(Demo& d, std::int16_t, std::int16_t, float, float) {
    d.set_Caption(Form1, Label3, cleared);
}

void Image4_Click(Demo& d) {
    d.set_Caption(Form1, Label1, board_remark);
    d.set_Enabled(Form1, Timer1, true);
}

// Form2 may not exist yet; the second write then creates it hidden, and the change is there when
// Label2 later shows it.
void Image4_DblClick(Demo& d) {
    d.set_Visible(Form1, Image4, false);
    d.set_Visible(Form2, Image1, true);
}

void Image4_MouseMove(Demo& d, std::int16_t, std::int16_t, float, float) {
    d.set_Caption(Form1, Label3, surfboard_in_scene);
}

void Label2_Click(Demo& d) {
    d.Show(Form2);
}

// Switches itself off, so a remark is cleared once per click instead of on every interval.
void Timer1_Timer(Demo& d) {
    d.set_Caption(Form1, Label1, cleared);
    d.set_Enabled(Form1, Timer1, false);
}

void Timer2_Timer(Demo& d) {
    d.set_Visible(Form1, Image5, true);
    // Both images move by the same step and keep their distance: the first tick takes Image1 from
    // 8880 to 8430 and Image5 from 8760 to 8310.
    d.Move(Form1, Image1, d.Left(Form1, Image1) - ride_step);
    d.Move(Form1, Image5, d.Left(Form1, Image5) - ride_step);
    // Repeated on every tick, so the ending relies on enabling a running timer not restarting its
    // wait: Timer2's interval is 100 and Timer3's 5000.
    d.set_Enabled(Form1, Timer3, true);
}

// EndProgram comes last because it destroys the windows; ShowMessage returns only after the user
// has dismissed the box.
void Timer3_Timer(Demo& d) {
    d.ShowMessage(congratulations);
    d.EndProgram();
}

} // namespace form1

namespace form2 {
using enum ObjectId;

void Image1_Click(Demo& d) {
    d.set_Enabled(Form1, Timer2, true);
}

void Image1_MouseMove(Demo& d, std::int16_t, std::int16_t, float, float) {
    d.set_Caption(Form1, Label3, surfboard_in_inventory);
}

} // namespace form2

namespace {

// Taking the handler as a template argument gives each one its own function of the table's common
// signature, so the rows can be plain function pointers.
template <void (*handler)(Demo&)>
void plain(Demo& d, const MouseArgs&) {
    handler(d);
}

template <void (*handler)(Demo&, std::int16_t, std::int16_t, float, float)>
void mouse(Demo& d, const MouseArgs& a) {
    handler(d, a.Button, a.Shift, a.X, a.Y);
}

using enum ObjectId;
using enum EventKind;

// Each triple occurs once, so row order does not affect the lookup. Image1 appears under both
// windows, which is why the window is part of the key.
constexpr std::array<HandlerEntry, 12> table{{
    {Form1, Form, MouseMove, "Form_MouseMove", mouse<form1::Form_MouseMove>},
    {Form1, Image2, Click, "Image2_Click", plain<form1::Image2_Click>},
    {Form1, Image2, MouseMove, "Image2_MouseMove", mouse<form1::Image2_MouseMove>},
    {Form1, Image4, Click, "Image4_Click", plain<form1::Image4_Click>},
    {Form1, Image4, DblClick, "Image4_DblClick", plain<form1::Image4_DblClick>},
    {Form1, Image4, MouseMove, "Image4_MouseMove", mouse<form1::Image4_MouseMove>},
    {Form1, Label2, Click, "Label2_Click", plain<form1::Label2_Click>},
    {Form1, Timer1, Timer, "Timer1_Timer", plain<form1::Timer1_Timer>},
    {Form1, Timer2, Timer, "Timer2_Timer", plain<form1::Timer2_Timer>},
    {Form1, Timer3, Timer, "Timer3_Timer", plain<form1::Timer3_Timer>},
    {Form2, Image1, Click, "Image1_Click", plain<form2::Image1_Click>},
    {Form2, Image1, MouseMove, "Image1_MouseMove", mouse<form2::Image1_MouseMove>},
}};

} // namespace

std::span<const HandlerEntry> handler_table() {
    return table;
}

// The result points into the constant table and stays valid for the life of the program.
const HandlerEntry* find_handler(WindowId window, ObjectId object, EventKind event) {
    auto it = std::find_if(table.begin(), table.end(), [&](const HandlerEntry& e) {
        return e.window == window && e.object == object && e.event == event;
    });
    return it == table.end() ? nullptr : &*it;
}

} // namespace selka
