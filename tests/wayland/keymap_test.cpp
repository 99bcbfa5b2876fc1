// The keys a dialog answers to, found in a keyboard's keymap: a physical
// keyboard's as the compositor compiles it, and a virtual keyboard's that
// puts any key at any code.
#include <gtest/gtest.h>

#include "platform/wayland/wayland_keymap.h"

namespace {

using sszek::platform::Key;
using sszek::platform::wayland::dialogKeys;
using sszek::platform::wayland::keyFromEvdev;

// As xkbcommon writes a compiled keymap out (shortened).
constexpr const char* kCompiled = R"km(xkb_keymap {
xkb_keycodes "evdev+aliases(qwerty)" {
	minimum = 8;
	maximum = 255;
	<ESC>                = 9;
	<AE01>               = 10;
	<RTRN>               = 36;
	<LFSH>               = 50;
	<SPCE>               = 65;
	<KPEN>               = 104;
	indicator 1 = "Caps Lock";
	alias <AC12>         = <BKSL>;
};
xkb_types "complete" {
	type "ONE_LEVEL" { modifiers= none; level_name[1]= "Any"; };
};
xkb_symbols "pc+us+inet(evdev)" {
	name[group1]="English (US)";
	key <ESC>                {	[          Escape ] };
	key <AE01>               {	[               1,          exclam ] };
	key <RTRN>               {	[          Return ] };
	key <LFSH>               {	[         Shift_L ] };
	key <SPCE>               {	[           space ] };
	key <KPEN>               {	[        KP_Enter ] };
};
};
)km";

// A virtual keyboard's: its keys numbered as they were typed.
constexpr const char* kVirtual = R"km(xkb_keymap {
xkb_keycodes "(unnamed)" {
minimum = 8;
maximum = 12;
<K1> = 9;
<K2> = 10;
<K3> = 11;
<K4> = 12;
};
xkb_types "(unnamed)" { include "complete" };
xkb_compatibility "(unnamed)" { include "complete" };
xkb_symbols "(unnamed)" {
key <K1> {[ a ]};
key <K2> { type = "ONE_LEVEL", symbols[Group1] = [ space ] };
key <K3> {[ Escape ]};
key <K4> {[ Returnish ]};
};
};
)km";

TEST(DialogKeys, AreFoundByTheirSymbolsWhereverTheKeymapPutsThem) {
    struct Case {
        const char* keymap;
        std::uint32_t code;
        Key key;
    };
    for (const Case& c :
         {Case{kCompiled, 1, Key::Escape}, Case{kCompiled, 28, Key::Enter}, Case{kCompiled, 57, Key::Space},
          Case{kCompiled, 96, Key::Enter}, Case{kVirtual, 2, Key::Space}, Case{kVirtual, 3, Key::Escape}}) {
        const auto keys = dialogKeys(c.keymap);
        const auto found = keys.find(c.code);
        ASSERT_NE(found, keys.end()) << "code " << c.code;
        EXPECT_EQ(found->second, c.key) << "code " << c.code;
    }
    // Keys of other symbols, and a symbol that only begins like one, are not among them.
    for (std::uint32_t other : {2u, 42u}) EXPECT_EQ(dialogKeys(kCompiled).count(other), 0u) << other;
    for (std::uint32_t other : {1u, 4u}) EXPECT_EQ(dialogKeys(kVirtual).count(other), 0u) << other;
}

TEST(DialogKeys, AKeymapThatIsNotOneNamesNone) {
    for (const char* text : {"", "xkb_keymap {", "garbage <K1> = 9; key <K1> {[ Return", "xkb_symbols { key <"})
        EXPECT_TRUE(dialogKeys(text).empty()) << text;
}

TEST(DialogKeys, WithoutAKeymapLinuxsCodesSay) {
    EXPECT_EQ(keyFromEvdev(28), Key::Enter);
    EXPECT_EQ(keyFromEvdev(96), Key::Enter);
    EXPECT_EQ(keyFromEvdev(1), Key::Escape);
    EXPECT_EQ(keyFromEvdev(57), Key::Space);
    EXPECT_EQ(keyFromEvdev(30), Key::Other);
}

}  // namespace
