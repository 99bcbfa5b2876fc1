/*
 * Checks the per-display lock that keeps a second saver off the same display: how its file is
 * named, which directory it goes in, and when it is taken, refused and given up. An acquisition
 * has three outcomes that the tests tell apart: an empty result when another holder has the lock,
 * a lock with held() true, and a lock with held() false when the file could not be used but the
 * saver may still run. Most tests pass a fresh temporary directory to tryAcquireIn; the last one
 * goes through the environment variables, which it changes and puts back.
 */
#include "platform/instance_lock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;
using sszek::platform::InstanceLock;
using sszek::test::TempDir;

namespace {

TEST(InstanceLock, FileNameKeepsOnlySafeCharacters) {
    struct Case {
        const char* display;
        const char* file;
    } cases[] = {
        {":0", "sszek-_0.lock"},
        {"localhost:10", "sszek-localhost_10.lock"},
        {"wayland-0", "sszek-wayland-0.lock"},
        {"../../etc/x", "sszek-.._.._etc_x.lock"},
        {"a b\n/c", "sszek-a_b__c.lock"},
        {"", "sszek-.lock"},
    };
    // Letters, digits, dots and hyphens stay, and each other character here becomes one
    // underscore. In "a b\n/c" the space gives one and the newline and slash give two, hence
    // "a_b__c"; with no slash left, the name cannot leave the lock directory.
    for (const auto& c : cases) EXPECT_EQ(InstanceLock::lockFileName(c.display), c.file) << c.display;
}

TEST(InstanceLock, SecondAcquisitionSeesTheFirstUntilItIsReleased) {
    TempDir dir;
    auto first = InstanceLock::tryAcquireIn(dir.path().string(), ":7");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->held());
    // flock belongs to the open file description, so a second open in the
    // same process is refused just as another process would be.
    EXPECT_FALSE(InstanceLock::tryAcquireIn(dir.path().string(), ":7"));
    // Another display is another lock.
    auto other = InstanceLock::tryAcquireIn(dir.path().string(), ":8");
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->held());

    struct stat info;
    ASSERT_EQ(::stat((dir.path().string() + "/sszek-_7.lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Destroying the holder must free the lock within a living process, so the same display can be
    // taken again at once.
    first.reset();
    auto again = InstanceLock::tryAcquireIn(dir.path().string(), ":7");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->held());
}

TEST(InstanceLock, MovedLockStaysHeld) {
    TempDir dir;
    auto lock = InstanceLock::tryAcquireIn(dir.path().string(), ":1");
    ASSERT_TRUE(lock);
    InstanceLock moved = std::move(*lock);
    // Destroys the moved-from object. Its destructor must not release the lock that now belongs to
    // `moved`, which the refused second attempt below confirms.
    lock.reset();
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(InstanceLock::tryAcquireIn(dir.path().string(), ":1"));
}

TEST(InstanceLock, HolderThatDiesReleasesIt) {
    TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto lock = InstanceLock::tryAcquireIn(dir.path().string(), ":3");
        // The child reports through the pipe rather than with an assertion, since the test's
        // outcome is recorded in the parent.
        char ok = lock && lock->held() ? 'y' : 'n';
        [[maybe_unused]] auto n = ::write(ready[1], &ok, 1);
        ::pause();  // killed while holding it: no destructor runs
        ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 0;
    // Blocks until the child has tried for the lock. The parent's own write end is closed by now,
    // so a child that died early gives end of file, a failed assertion, and not an endless wait.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, 'y');
    EXPECT_FALSE(InstanceLock::tryAcquireIn(dir.path().string(), ":3"));

    ::kill(child, SIGKILL);
    int status;
    ::waitpid(child, &status, 0);
    // The child has been reaped by now, so the kernel has closed its descriptors and dropped the
    // flock with them.
    auto lock = InstanceLock::tryAcquireIn(dir.path().string(), ":3");
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->held());
}

TEST(InstanceLock, SymlinkAtTheLockPathIsNotFollowed) {
    TempDir dir;
    std::string target = dir.path().string() + "/victim";
    { std::ofstream(target) << "keep"; }
    fs::create_symlink(target, dir.path().string() + "/sszek-_5.lock");
    // A dangling link is a case of its own: an open that creates files would follow it and make
    // "absent".
    fs::create_symlink(dir.path().string() + "/absent", dir.path().string() + "/sszek-_6.lock");

    // The saver runs on, unguarded, rather than writing through the link.
    auto lock = InstanceLock::tryAcquireIn(dir.path().string(), ":5");
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->held());
    auto dangling = InstanceLock::tryAcquireIn(dir.path().string(), ":6");
    ASSERT_TRUE(dangling);
    EXPECT_FALSE(dangling->held());
    EXPECT_FALSE(fs::exists(dir.path().string() + "/absent"));
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
}

TEST(InstanceLock, DirectoryIsOneThatNobodyElseCanWriteInto) {
    const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
    const char* savedHome = std::getenv("HOME");
    // Copies, because setenv may invalidate what getenv returned. The saved pointers are used
    // afterwards only to tell unset from set.
    const std::string keepRuntime = savedRuntime ? savedRuntime : "", keepHome = savedHome ? savedHome : "";
    TempDir runtime, home, open;
    ::chmod(runtime.path().string().c_str(), 0700);
    ::chmod(home.path().string().c_str(), 0755);
    ::chmod(open.path().string().c_str(), 0777);
    const std::string link = home.path().string() + "/link";
    fs::create_directory_symlink(runtime.path().string(), link);

    struct Case {
        const char* what;
        std::optional<std::string> runtimeDir, homeDir;
        std::string expected;
    } cases[] = {
        {"the runtime directory", runtime.path().string(), home.path().string(), runtime.path().string()},
        {"home without a runtime directory", std::nullopt, home.path().string(), home.path().string()},
        {"a relative runtime directory", std::string("relative/dir"), home.path().string(), home.path().string()},
        {"a runtime directory others can write into", open.path().string(), home.path().string(), home.path().string()},
        {"a symlink as the runtime directory", link, home.path().string(), home.path().string()},
        {"a shared /tmp as home", std::nullopt, std::string("/tmp"), ""},
        {"neither", std::nullopt, std::nullopt, ""},
    };
    // Each row sets or unsets both variables, so nothing carries over from the row before.
    for (const auto& c : cases) {
        if (c.runtimeDir)
            ::setenv("XDG_RUNTIME_DIR", c.runtimeDir->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        if (c.homeDir)
            ::setenv("HOME", c.homeDir->c_str(), 1);
        else
            ::unsetenv("HOME");
        EXPECT_EQ(InstanceLock::lockDirectory(), c.expected) << c.what;
    }

    ::setenv("XDG_RUNTIME_DIR", runtime.path().string().c_str(), 1);
    auto lock = InstanceLock::tryAcquire(":lock-test");
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->held());
    EXPECT_TRUE(fs::exists(runtime.path().string() + "/sszek-_lock-test.lock"));
    lock.reset();

    // A variable that was unset at the start is removed again, not left as an empty string.
    if (savedRuntime)
        ::setenv("XDG_RUNTIME_DIR", keepRuntime.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    if (savedHome)
        ::setenv("HOME", keepHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

}  // namespace
