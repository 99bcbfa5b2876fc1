/*
 * Checks a PNG file chunk by chunk when it is opened and decodes it later through the same
 * descriptor. The constructor verifies the structure and checksums and notes where the pixel data
 * lies. decode first refuses a picture far too large for the screen, then runs the PNG reader;
 * only when that fails does pixelDataFault go through the pixel data again to find a reason worth
 * telling. Faults of the file end as a std::runtime_error that names the picture.
 */
#include "shell/picture_file.h"

#include "printable.h"

#include "runtime/png_file.h"
#include "shell/files.h"
#include "shell/png_pixel_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace sszek::shell {
namespace {

// PNG stores numbers highest byte first: 0, 0, 0, 13 is 13. The casts come before the shifts so
// that a first byte of 0x80 or more does not run into an int's sign.
std::uint32_t bigEndian(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// For system messages in the middle of a sentence: "Permission denied" becomes "permission
// denied".
std::string lowerFirst(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// Reads exactly `size` bytes at `offset`; false at the end of the file.
bool readAt(int fd, void* out, std::size_t size, off_t offset) {
    auto* p = static_cast<char*>(out);
    // A read may return less than was asked, so it goes on from where the last one stopped. A
    // signal only repeats the read; other errors throw, which keeps them apart from the false for
    // a file that ends early.
    while (size > 0) {
        const auto n = files::readAt(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category());
        if (n == 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

}  // namespace

PictureFile::PictureFile(const std::string& path) : path_(path) {
    const std::string what = named();
    // Not blocking: a FIFO must not hold the start up.
    fd_ = ::open(path.c_str(), O_RDONLY | files::kReadFlags);
    if (fd_ < 0) {
        // errno is read straight after the open; the message's beginning was built before it, so
        // nothing comes between.
        const std::string why = lowerFirst(std::generic_category().message(errno));
        throw std::runtime_error(what + "cannot read: " + why + "; give a PNG file you can read");
    }
    // Asks about the open descriptor, not the path, so the answer is for the very file that is
    // read below.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw std::runtime_error(what + "not a regular file; give a PNG file");
    }
    const auto damaged = [&what](const std::string& why) {
        return std::runtime_error(what + "a damaged PNG picture (" + why + "); give a whole PNG file");
    };
    // The destructor does not run when a constructor throws, so each way out from here on must
    // close fd_ itself. The handlers below do so, and reword a read error on the way.
    try {
        static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        unsigned char head[8];
        // A file of fewer than eight bytes counts as no PNG either, not as a damaged one.
        if (!readAt(fd_, head, 8, 0) || std::memcmp(head, signature, 8) != 0)
            throw std::runtime_error(what + "not a PNG picture; give a PNG file");
        // Every chunk: length, type, data, checksum. Read in pieces, so a
        // large file is never held whole.
        off_t at = 8;
        bool first = true;
        std::vector<unsigned char> data;
        for (;;) {
            unsigned char lengthAndType[8];
            if (!readAt(fd_, lengthAndType, 8, at)) throw damaged("it ends before its last chunk");
            const std::uint32_t length = bigEndian(lengthAndType);
            const std::string type(reinterpret_cast<const char*>(lengthAndType + 4), 4);
            if (length > 0x7FFFFFFFu) throw damaged("a chunk longer than the format allows");
            if (first && (type != "IHDR" || length != 13)) throw damaged("it does not begin with its header");
            // The checksum covers the type and the data but not the length, so it starts with the
            // four type bytes.
            uLong crc = crc32(0, lengthAndType + 4, 4);
            off_t dataAt = at + 8;
            std::uint32_t left = length;
            while (left > 0) {
                // At most 1 MiB at a time: a chunk of 2.5 MiB is read as 1, 1 and 0.5 MiB, with
                // the checksum carried from piece to piece.
                data.resize(std::min<std::uint32_t>(left, 1 << 20));
                if (!readAt(fd_, data.data(), data.size(), dataAt)) throw damaged("it ends in the middle of a chunk");
                crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
                dataAt += static_cast<off_t>(data.size());
                left -= static_cast<std::uint32_t>(data.size());
            }
            unsigned char stored[4];
            if (!readAt(fd_, stored, 4, dataAt)) throw damaged("it ends in the middle of a chunk");
            // The type is the file's bytes, whatever they are.
            if (bigEndian(stored) != static_cast<std::uint32_t>(crc))
                throw damaged("bad checksum in its " + printable(type) + " chunk");
            // data holds the last piece read, which is the whole chunk only up to 1 MiB. The
            // offset and length passed along say where all of it lies in the file.
            if (const std::string why = layout_.add(type, {at + 8, length}, data.data()); !why.empty())
                throw damaged(why);
            // The header is there only once layout_ has taken the first chunk, so the size cannot
            // be checked sooner.
            if (first) {
                const PngHeader& header = layout_.header();
                size_ = {static_cast<int>(header.width), static_cast<int>(header.height)};
                if (size_.width == 0 || size_.height == 0)
                    throw std::runtime_error(what + "a PNG picture of no pixels (" + std::to_string(size_.width) +
                                             " x " + std::to_string(size_.height) + "); give a picture of the desktop");
            }
            first = false;
            // Skips the four bytes of the checksum: the header chunk at 8 has its data at 16, so
            // the next chunk starts at 16 + 13 + 4 = 33.
            at = dataAt + 4;
            if (type == "IEND") break;
        }
    } catch (const std::system_error& e) {
        ::close(fd_);
        throw std::runtime_error(what + "cannot read: " + lowerFirst(e.code().message()) +
                                 "; give a PNG file you can read");
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

std::string PictureFile::named() const { return "sszek: the desktop picture " + printable(path_) + ": "; }

PictureFile::~PictureFile() { ::close(fd_); }

void PictureFile::refuseFarLargerThan(platform::PixelSize screen) const {
    // Each side is judged by itself, against four times the screen's or kAlwaysAllowed, whichever
    // is larger. The second keeps a small screen from ruling out ordinary pictures.
    const int maxWidth = std::max(4 * screen.width, kAlwaysAllowed);
    const int maxHeight = std::max(4 * screen.height, kAlwaysAllowed);
    if (size_.width > maxWidth || size_.height > maxHeight)
        throw std::runtime_error("sszek: the desktop picture " + printable(path_) + " is " +
                                 std::to_string(size_.width) + " x " + std::to_string(size_.height) +
                                 " pixels, far larger than the screen (" + std::to_string(screen.width) + " x " +
                                 std::to_string(screen.height) + "); give one of at most " + std::to_string(maxWidth) +
                                 " x " + std::to_string(maxHeight));
}

namespace {

// Decoding holds the file's pixels, their flattened copy and the image made
// of it at once.
bool roomToDecode(platform::PixelSize size) {
    // Three copies of four bytes a pixel: 1920 x 1080 comes to 24883200 bytes.
    const std::size_t bytes = 3 * 4 * static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
    void* room = std::malloc(bytes);
    std::free(room);
    return room != nullptr;
}

}  // namespace

// An empty result means that no fault was found. It is also given when the file has become too
// short to read again, and decode then goes by the PNG reader's own fault.
std::string PictureFile::pixelDataFault() const {
    PixelDataCheck check(layout_.header());
    std::vector<unsigned char> piece;
    for (const ChunkData& chunk : layout_.pixelData()) {
        for (std::uint32_t done = 0; done < chunk.length;) {
            piece.resize(std::min<std::uint32_t>(chunk.length - done, 1 << 20));
            if (!readAt(fd_, piece.data(), piece.size(), static_cast<off_t>(chunk.offset + done))) return {};
            done += static_cast<std::uint32_t>(piece.size());
            // Feeding stops at the first piece that is refused, as the fault is settled by then.
            if (!check.feed(piece.data(), piece.size())) return check.fault(layout_.pixelDataSplitBy());
        }
    }
    return check.fault(layout_.pixelDataSplitBy());
}

platform::Image PictureFile::decode(platform::PixelSize screen) const {
    refuseFarLargerThan(screen);
    // Put together before decoding, since building the text takes memory too.
    const std::string noMemory = named() + "not enough memory to decode its " + std::to_string(size_.width) + " x " +
                                 std::to_string(size_.height) + " pixels; free some memory or give a smaller picture";
    try {
        // Starts at 0 for each call, so decode can be called again and reads from the signature
        // on.
        off_t at = 0;
        // Hands the PNG reader its bytes in order. A read error becomes false, the same as the end
        // of the file, so no std::system_error passes through the reader.
        const auto next = [this, &at](unsigned char* out, std::size_t length) {
            try {
                if (!readAt(fd_, out, length, at)) return false;
            } catch (const std::system_error&) {
                return false;
            }
            at += static_cast<off_t>(length);
            return true;
        };
        // Carried out of the handler, so that the file is examined after the reader's exception is
        // done with.
        runtime::PngFault fault;
        try {
            return runtime::decodePng(path_, next);
        } catch (const runtime::PngDecodeFailure& failure) {
            fault = failure.fault;
        }
        // The PNG reader gives every fault of the file as "out of memory";
        // the file is looked at again for what it really is.
        std::string why;
        try {
            why = pixelDataFault();
        } catch (const std::system_error&) {
            why.clear();
        }
        // The order matters: damage that was found wins over what the reader said, and its lack of
        // memory is believed only if roomToDecode fails as well.
        if (!why.empty())
            throw std::runtime_error(named() + "a damaged PNG picture (" + why + "); give a whole PNG file");
        if (fault == runtime::PngFault::NoMemory && !roomToDecode(size_)) throw std::runtime_error(noMemory);
        if (fault == runtime::PngFault::ReadError)
            throw std::runtime_error(named() +
                                     "cannot read it again (it changed or went away while sszek read it); give a "
                                     "PNG file that stays as it is");
        throw std::runtime_error(named() +
                                 "a damaged PNG picture (its pixels cannot be decoded, and the PNG reader does not "
                                 "say why); give a whole PNG file");
    } catch (const std::bad_alloc&) {
        // Reached when an allocation fails anywhere above, in the second look at the file too.
        throw std::runtime_error(noMemory);
    }
}

// Reads by path alone; the chunk checks and the size limit of PictureFile are not applied here.
platform::Image readPng(const std::string& path) { return runtime::readPngFile(path); }

}  // namespace sszek::shell
