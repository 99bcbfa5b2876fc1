/* zek.h - the aphorism library zekdll2.so (zekdll2.dll on Windows).
 *
 * Each call of ZEK writes one random Japanese aphorism, "XとはAYである。"
 * (X is an A Y), as zero-terminated Shift-JIS (code page 932) bytes. All
 * callers in a process share one random sequence, seeded from the clock when
 * the library is loaded.
 *
 * Load the library by its absolute path, so that the loader searches
 * nothing (an empty entry of LD_LIBRARY_PATH would mean the current
 * directory); zek and sszek take it from ../lib/sszek beside themselves:
 *   void *lib = dlopen("/usr/lib/sszek/" ZEK_LIBRARY_FILE, RTLD_NOW);
 *   zek_proc zek = (zek_proc)dlsym(lib, "ZEK");
 * On Windows, load it by its full path in the program's own folder, never
 * by a bare name that would also search the current directory:
 *   HMODULE lib = LoadLibraryExW(path, NULL, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
 *                                LOAD_LIBRARY_SEARCH_SYSTEM32);
 */
#ifndef ZEK_H
#define ZEK_H

#include <stdint.h>

#if defined(_WIN32)
/* The DLL's exports are listed by name in its module definition file. */
#define ZEK_API
#elif defined(__GNUC__)
#define ZEK_API __attribute__((visibility("default")))
#else
#define ZEK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define ZEK_LIBRARY_FILE "zekdll2.dll"
#else
#define ZEK_LIBRARY_FILE "zekdll2.so"
#endif

/* The longest sentence is 48 bytes; with its zero byte it needs 49. */
#define ZEK_BUFFER_BYTES 49

/* Unload notice; the library has nothing to release. Returns 1. Runs by
 * itself when the library is unloaded; calling it again does no harm, and
 * ZEK keeps working afterwards. */
ZEK_API int16_t WEP(int16_t system_exit);

/* Load-time initialisation: seeds the generator from the clock. Runs by
 * itself when the library is loaded; the arguments are not used. Only the
 * first call seeds, so calling it again leaves the sequence (and any seed set
 * with ZEKSEED) alone. Returns 1.
 *
 * The seed is the low 16 bits of the current time in seconds since
 * 1970-01-01 00:00 UTC, computed from the local date and time: converted with
 * TZ when TZ is set, otherwise read as Japan Standard Time (UTC+9). */
ZEK_API int16_t LIBMAIN(uint16_t instance, uint16_t data_segment, uint16_t heap_size, char *command_line);

/* Writes one sentence and its zero byte into buffer, which must hold at
 * least ZEK_BUFFER_BYTES bytes; nothing is checked. Returns the number of
 * bytes before the zero byte (22 to 48). Safe to call from several threads at
 * once: each call takes three consecutive draws of the one sequence. */
ZEK_API int16_t ZEK(char *buffer);

/* Sets the generator as LIBMAIN would from a clock whose low 16 bits are
 * seed, so that a sequence of sentences can be reproduced: after ZEKSEED(0)
 * the first call writes "感謝とは、偉大なる睡眠である。" (in Shift-JIS). */
ZEK_API void ZEKSEED(uint16_t seed);

typedef int16_t (*zek_proc)(char *buffer);
typedef void (*zekseed_proc)(uint16_t seed);

#ifdef __cplusplus
}
#endif

#endif /* ZEK_H */
