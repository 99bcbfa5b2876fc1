// The SDL module takes the end signals, the instance lock and the X helpers
// from the program that opens it. This test program offers none of them, so
// the module must be refused as it is opened, with the one line, instead of
// ending the process at the first call that needs one.
#include "platform/sdl_module.h"

#include <gtest/gtest.h>

namespace {

TEST(SdlModuleNeeds, AProgramThatDoesNotLendItsStateGetsTheLineAtLoad) {
    try {
        sszek::platform::SdlModule::load();
        FAIL() << "the module loaded into a program that does not export what it needs";
    } catch (const sszek::platform::PlatformError& e) {
        const std::string line = e.what();
        EXPECT_EQ(line.rfind("sszek: cannot load its SDL module sszek-sdl.so (", 0), 0u) << line;
        EXPECT_NE(line.find("undefined symbol"), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

}  // namespace
