// A stand-in for the aphorism library whose sentence is 48 half-width kana:
// one Shift-JIS byte each, three bytes each in UTF-8, the most any
// Shift-JIS text grows by.
#include <zek.h>

#include <cstring>

extern "C" ZEK_API int16_t ZEK(char* buffer) {
    // ｱ to ﾐ (0xB1 to 0xD0), then ﾝ (0xDD) up to 48 bytes.
    for (int i = 0; i < 48; ++i) buffer[i] = static_cast<char>(i < 32 ? 0xB1 + i : 0xDD);
    buffer[48] = '\0';
    return 48;
}
