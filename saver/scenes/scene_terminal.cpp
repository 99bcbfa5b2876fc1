// Scene 1: a fake login on a UNIX host, one exchange every five seconds,
// with the block cursor blinking where the next input would go.
#include "scenes/scene_engine.h"

namespace sszek::scenes {
namespace {

// Steps 2 to 5: what is typed behind the prompt, the answer, the next prompt.
struct Exchange {
    const char* typed;
    const char* reply;
    const char* prompt;
};
// Indexed by TerminalStep - 2, so a further row also needs its own case label in SceneTerminal.
constexpr Exchange kExchanges[] = {
    {"^D", "Use \"logout\" to logout.", "root@kiru1[52.2]% "},
    {"lo", "lo: Command not found.", "root@kiru1[53.2]% "},
    {"man lo", "No manual entry for lo.", "root@kiru1[54.2]% "},
    {"mail", "No mail for root", "root@kiru1[55.2]% "},
};

constexpr const char* kAsterisks = "******************************************************************";

void printLine(SaverForm& f, const char* utf8) { f.Picture1.print(S(utf8), true); }

// Printed without a line end; the block then blinks behind it.
void promptFollows(SaverForm& f, const char* utf8) {
    // The print position stays right behind the text, where the first tick of Timer1 saves it and
    // draws the block.
    f.Picture1.print(S(utf8), false);
    f.Timer1.setEnabled(true);
}

// Counted back two days from the present moment, so the stamp fits whatever day the scene runs.
std::string lastLoginLine(SaverForm& f) {
    return "Last login: " + runtime::formatLoginStamp(f.rt.now().plusDays(-2)) + " from 257.666.5.57";
}

}  // namespace

// Each timer call answers the open prompt and, until the logout, leaves a new one. TerminalStep 1
// plays the login and the notice, 2 to 5 the table, and 6 the logout.
void SceneTerminal(SaverForm& f, bool FirstCall) {
    const SceneCall call(f);
    runtime::PictureBox& p = f.Picture1;
    if (FirstCall) {
        call.open(1, f.TerminalStep);
        p.cls();
        p.setBackColor(shell::kDarkBlue);
        p.setFontSize(12);
        p.setForeColor(shell::kWhite);
        p.setFontBold(false);
        p.printLine();
        p.printLine();
        printLine(f, "SumOS UNIX (KIRU Host-1)");
        p.printLine();
        promptFollows(f, "login: ");
        f.Timer2.setInterval(5000);
        f.TerminalStep = 1;
    } else {
        // Has to come before any printing: it paints over a visible block and puts the print
        // position back behind the prompt, so the typed text lands there and not at the block's
        // lower-right corner.
        StopTextCursor(f);
        switch (f.TerminalStep) {
        case 1:
            printLine(f, "root");
            printLine(f, "Password: ");
            printLine(f, lastLoginLine(f).c_str());
            printLine(f, "SumOS Release 4.1.3_U1 (KIRUSUB) #1: Thu Nov 17 13:16:05 JST 1994");
            printLine(f, kAsterisks);
            printLine(f, "      毎月第一水曜日の午前中は定期保守のため利用できません。");
            p.printLine();
            printLine(f, "                                      　　　　情報システム課");
            printLine(f, kAsterisks);
            promptFollows(f, "root@kiru1[51.2]% ");
            f.TerminalStep = 2;
            break;
        case 2:
        case 3:
        case 4:
        case 5: {
            // Step 2 takes row 0, "^D", and step 5 takes row 3, "mail"; the step then becomes 6
            // and reaches the default case.
            const Exchange& e = kExchanges[f.TerminalStep - 2];
            printLine(f, e.typed);
            printLine(f, e.reply);
            promptFollows(f, e.prompt);
            f.TerminalStep = static_cast<std::int16_t>(f.TerminalStep + 1);
            break;
        }
        default:
            // No prompt follows, so Timer1 stays off when the scene closes.
            printLine(f, "logout");
            call.close(f.TerminalStep);
            break;
        }
    }
}

}  // namespace sszek::scenes
