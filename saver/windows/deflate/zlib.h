/* The part of zlib's interface that the PNG encoder uses, for the Windows
 * build: Debian has no zlib for MinGW to link in statically, and the saver
 * must need no DLL beyond the system's own. The compressor is small: fixed
 * Huffman codes, with repeats of the pixel before and of the row above,
 * which is what the show's even areas and straight lines consist of. Its
 * output is standard deflate (RFC 1951); the checksums are the standard
 * CRC-32 and Adler-32. */
#ifndef SSZEK_DEFLATE_ZLIB_H
#define SSZEK_DEFLATE_ZLIB_H

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char Bytef;
typedef unsigned int uInt;
typedef unsigned long uLong;
typedef long z_off_t;

struct sszek_deflate_state;

typedef struct z_stream_s {
    const Bytef* next_in;
    uInt avail_in;
    Bytef* next_out;
    uInt avail_out;
    struct sszek_deflate_state* state;
} z_stream;

#define Z_OK 0
#define Z_STREAM_END 1
#define Z_STREAM_ERROR (-2)
#define Z_MEM_ERROR (-4)
#define Z_SYNC_FLUSH 2
#define Z_FINISH 4
#define Z_DEFLATED 8
#define Z_DEFAULT_STRATEGY 0

/* Raw deflate only (negative windowBits); level, memLevel and strategy are
 * taken as given and change nothing. */
int deflateInit2(z_stream* strm, int level, int method, int windowBits, int memLevel, int strategy);
int deflateReset(z_stream* strm);
uLong deflateBound(z_stream* strm, uLong sourceLen);
/* Takes all input at once; Z_SYNC_FLUSH ends on a byte boundary with the
 * stream left open, Z_FINISH ends the stream. */
int deflate(z_stream* strm, int flush);
int deflateEnd(z_stream* strm);

uLong crc32(uLong crc, const Bytef* buf, uInt len);
uLong adler32(uLong adler, const Bytef* buf, uInt len);
uLong adler32_combine(uLong adler1, uLong adler2, z_off_t len2);

#ifdef __cplusplus
}
#endif

#endif
