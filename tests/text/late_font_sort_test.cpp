// Pango sorts the fallbacks of every new font on a thread of its own, and the
// text engine may let its fonts go while such a sort still runs. Here every
// sort is held back until the engine has let its fonts go more than once; the
// late threads must then have touched nothing the engine goes on using, or
// the two threads share tables unlocked (heap corruption under load).
#include "runtime/text_engine.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

struct Watch {
    std::mutex mutex;
    std::condition_variable sortsReleased;
    bool holdSorts = false;
    std::atomic<bool> on{false};
    pid_t engineThread = 0;
    // Hash tables made while watching, those of them a late thread used, and
    // how many of those the engine's thread used afterwards.
    std::set<const void*> watched;
    std::set<const void*> usedLate;
    int sharedUses = 0;
};
// Made at the first call, which libraries make as they load, and kept to the
// very end, as they still call in while the program exits.
Watch& watch() {
    static Watch* w = new Watch;
    return *w;
}

template <class Fn>
Fn following(Fn, const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

void made(const void* table) {
    if (!watch().on) return;
    std::lock_guard lock(watch().mutex);
    watch().watched.insert(table);
    watch().usedLate.erase(table);
}

void used(const void* table) {
    if (!watch().on) return;
    std::lock_guard lock(watch().mutex);
    if (!watch().watched.count(table)) return;
    if (gettid() != watch().engineThread)
        watch().usedLate.insert(table);
    else if (watch().usedLate.count(table))
        ++watch().sharedUses;
}

void destroyed(const void* table) {
    if (!watch().on) return;
    std::lock_guard lock(watch().mutex);
    watch().watched.erase(table);
    watch().usedLate.erase(table);
}

int threadCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// Waits until only this thread is left; false if others stay.
bool othersEnded() {
    for (int i = 0; i < 1000; ++i) {
        if (threadCount() == 1) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

// The library calls Pango makes, taken over by this program for the test.
extern "C" {

FcFontSet* FcFontSetSort(FcConfig* config, FcFontSet** sets, int nsets, FcPattern* p, FcBool trim, FcCharSet** csp,
                         FcResult* result) {
    static const auto sort = following(&FcFontSetSort, "FcFontSetSort");
    FcFontSet* sorted = sort(config, sets, nsets, p, trim, csp, result);
    std::unique_lock lock(watch().mutex);
    watch().sortsReleased.wait_for(lock, std::chrono::seconds(20), [] { return !watch().holdSorts; });
    return sorted;
}

GHashTable* g_hash_table_new(GHashFunc hash, GEqualFunc equal) {
    static const auto next = following(&g_hash_table_new, "g_hash_table_new");
    GHashTable* t = next(hash, equal);
    made(t);
    return t;
}

GHashTable* g_hash_table_new_full(GHashFunc hash, GEqualFunc equal, GDestroyNotify k, GDestroyNotify v) {
    static const auto next = following(&g_hash_table_new_full, "g_hash_table_new_full");
    GHashTable* t = next(hash, equal, k, v);
    made(t);
    return t;
}

gpointer g_hash_table_lookup(GHashTable* t, gconstpointer key) {
    static const auto next = following(&g_hash_table_lookup, "g_hash_table_lookup");
    used(t);
    return next(t, key);
}

gboolean g_hash_table_insert(GHashTable* t, gpointer key, gpointer value) {
    static const auto next = following(&g_hash_table_insert, "g_hash_table_insert");
    used(t);
    return next(t, key, value);
}

gboolean g_hash_table_replace(GHashTable* t, gpointer key, gpointer value) {
    static const auto next = following(&g_hash_table_replace, "g_hash_table_replace");
    used(t);
    return next(t, key, value);
}

gboolean g_hash_table_remove(GHashTable* t, gconstpointer key) {
    static const auto next = following(&g_hash_table_remove, "g_hash_table_remove");
    used(t);
    return next(t, key);
}

void g_hash_table_destroy(GHashTable* t) {
    static const auto next = following(&g_hash_table_destroy, "g_hash_table_destroy");
    used(t);
    destroyed(t);
    next(t);
}

}  // extern "C"

namespace {

using sszek::runtime::FontSpec;
using sszek::runtime::TextEngine;

TEST(LateFontSort, TouchesNothingTheEngineGoesOnUsing) {
    watch().engineThread = gettid();
    TextEngine text(96);
    const std::string words = "急がば回れ";
    const FontSpec first{"ＭＳ 明朝", 30, true};
    const int width = text.measure(first, words).width;
    ASSERT_TRUE(othersEnded()) << "Pango's threads did not end";

    {
        std::lock_guard lock(watch().mutex);
        watch().holdSorts = true;
    }
    watch().on = true;
    // Far more sizes than the engine keeps fonts for, each new.
    for (int i = 0; i < 100; ++i) text.measure({"ＭＳ 明朝", 10 + i * 0.5, false}, words);
    {
        std::lock_guard lock(watch().mutex);
        watch().holdSorts = false;
    }
    watch().sortsReleased.notify_all();
    ASSERT_TRUE(othersEnded()) << "the held sorts did not end";

    // The engine goes on: new sizes, and the first one again.
    for (int i = 0; i < 5; ++i) text.measure({"ＭＳ 明朝", 70 + i * 0.5, false}, words);
    EXPECT_EQ(text.measure(first, words).width, width);
    watch().on = false;
    std::lock_guard lock(watch().mutex);
    EXPECT_EQ(watch().sharedUses, 0)
        << "tables that a late sort's thread used were used by the engine's thread afterwards";
}

}  // namespace
