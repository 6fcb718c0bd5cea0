// Play scripts: what the parser accepts and the errors it names.

#include "logic/runner.h"

#include <gtest/gtest.h>

namespace selka {
namespace {

// Hands whole play scripts to parse_script as text and compares either the steps or the single
// error that comes back. The accepted script covers the three kinds of step. The refused lines sit
// in a table and run behind two good lines, so the error's line number and the loss of earlier
// steps are tested with the message. The last test calls quote by itself, without the parser.
TEST(Script, ParsesEventsClosesWaitsAndSkipsCommentsAndBlankLines) {
    // Also mixes leading blanks, a tab, a CRLF ending, two steps at the same instant 20 and a last
    // line without a newline.
    ParsedScript s = parse_script("# a comment\n"
                                  "\n"
                                  "  10\tForm1 Image4   MouseMove\r\n"
                                  "20 close Form2\n"
                                  "20 wait\n"
                                  "30 Form2 Form Click");
    ASSERT_FALSE(s.error);
    // Fatal, because the checks below index up to steps[3].
    ASSERT_EQ(s.steps.size(), 4u);
    EXPECT_EQ(s.steps[0].kind, ScriptStep::Kind::event);
    EXPECT_EQ(s.steps[0].at, 10);
    EXPECT_EQ(s.steps[0].object, ObjectId::Image4);
    EXPECT_EQ(s.steps[0].event, EventKind::MouseMove);
    EXPECT_EQ(s.steps[1].kind, ScriptStep::Kind::close);
    EXPECT_EQ(s.steps[1].window, WindowId::Form2);
    EXPECT_EQ(s.steps[2].kind, ScriptStep::Kind::wait);
    EXPECT_EQ(s.steps[3].window, WindowId::Form2);
    EXPECT_EQ(s.steps[3].object, ObjectId::Form);
}

struct BadScript {
    std::string_view text;
    // Counts from 1 within `text` alone, without the lines the test puts in front.
    int line;
    std::string_view message;
};

TEST(Script, RejectsAWholeScriptOnItsFirstBadLine) {
    const BadScript cases[] = {
        {"x Form1 Image4 Click", 1, "'x' is not an instant in milliseconds"},
        {"-5 wait", 1, "'-5' is not an instant in milliseconds"},
        {"10ms wait", 1, "'10ms' is not an instant in milliseconds"},
        {"99999999999999999999 wait", 1,
         "'99999999999999999999' is not an instant in milliseconds"},
        {"86400001 wait", 1, "instant 86400001 is past one day (86400000 ms)"},
        {"200 wait\n100 wait", 2, "instant 100 comes before 200"},
        {"1 Form3 Image4 Click", 1, "unknown window 'Form3'"},
        {"1 close Form9", 1, "unknown window 'Form9'"},
        {"1 Form2 Image4 Click", 1, "'Image4' is not an object of Form2 that takes mouse input"},
        {"1 Form1 Timer1 Click", 1, "'Timer1' is not an object of Form1 that takes mouse input"},
        {"1 Form1 Image4 Timer", 1, "unknown event 'Timer' (MouseMove, Click or DblClick)"},
        {"1 Form1 Image4 click", 1, "unknown event 'click' (MouseMove, Click or DblClick)"},
        {"1 Form1 Image4", 1,
         "expected '<instant> <window> <object> <event>', '<instant> close <window>' or "
         "'<instant> wait'"},
    };
    for (const BadScript& c : cases) {
        // The leading wait is a valid step, so the empty `steps` below shows that an error also
        // discards what was parsed before it.
        std::string text = std::string("0 wait\n# fine so far\n") + std::string(c.text);
        ParsedScript s = parse_script(text);
        ASSERT_TRUE(s.error) << c.text;
        EXPECT_EQ(s.error->line, c.line + 2) << c.text;
        EXPECT_EQ(s.error->message, c.message);
        EXPECT_TRUE(s.steps.empty());
    }
}

TEST(Script, QuotesTextsWithEscapes) {
    EXPECT_EQ(quote(""), "\"\"");
    EXPECT_EQ(quote(" It's"), "\" It's\"");
    EXPECT_EQ(quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
}

} // namespace
} // namespace selka
