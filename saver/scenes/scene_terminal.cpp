// Scene 1: a fake login on a UNIX host, one exchange every five seconds,
// with the block cursor blinking where the next input would go.
#include "scenes/scene_engine.h"

namespace sszek::scenes {
namespace {

constexpr const char* kAsterisks = "******************************************************************";

void printLine(SaverForm& f, const char* utf8) { f.Picture1.print(S(utf8), true); }

// Printed without a line end; the block then blinks behind it.
void promptFollows(SaverForm& f, const char* utf8) {
    f.Picture1.print(S(utf8), false);
    f.Timer1.setEnabled(true);
}

std::string lastLoginLine(SaverForm& f) {
    return "Last login: " + runtime::formatLoginStamp(f.rt.now().plusDays(-2)) + " from 257.666.5.57";
}

}  // namespace

void SceneTerminal(SaverForm& f, bool FirstCall) {
    f.Timer2.setEnabled(false);
    runtime::PictureBox& p = f.Picture1;
    if (FirstCall) {
        f.CurrentScene = 1;
        f.TerminalStep = 0;
        StopTextCursor(f);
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
            printLine(f, "^D");
            printLine(f, "Use \"logout\" to logout.");
            promptFollows(f, "root@kiru1[52.2]% ");
            f.TerminalStep = 3;
            break;
        case 3:
            printLine(f, "lo");
            printLine(f, "lo: Command not found.");
            promptFollows(f, "root@kiru1[53.2]% ");
            f.TerminalStep = 4;
            break;
        case 4:
            printLine(f, "man lo");
            printLine(f, "No manual entry for lo.");
            promptFollows(f, "root@kiru1[54.2]% ");
            f.TerminalStep = 5;
            break;
        case 5:
            printLine(f, "mail");
            printLine(f, "No mail for root");
            promptFollows(f, "root@kiru1[55.2]% ");
            f.TerminalStep = 6;
            break;
        default:
            printLine(f, "logout");
            f.Timer2.setInterval(10);
            f.TerminalStep = 0;
            f.CurrentScene = 0;
            break;
        }
    }
    f.Timer2.setEnabled(true);
}

}  // namespace sszek::scenes
