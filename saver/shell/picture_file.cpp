#include "shell/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#ifdef _WIN32
#include <io.h>

#include "shell/wic_png.h"
#else
#include <unistd.h>

#include "runtime/image_surface.h"
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace sszek::shell {
namespace {

std::uint32_t bigEndian(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

std::string lowerFirst(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

#ifdef _WIN32
// The C runtime has no pread; the file is read by one thread only.
long long pread(int fd, void* out, std::size_t size, long long offset) {
    if (::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    return ::_read(fd, out, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
constexpr int kOpenFlags = O_RDONLY | O_BINARY | O_NOINHERIT;
#else
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
#endif

// Reads exactly `size` bytes at `offset`; false at the end of the file.
bool readAt(int fd, void* out, std::size_t size, off_t offset) {
    auto* p = static_cast<char*>(out);
    while (size > 0) {
        const auto n = pread(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category());
        if (n == 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

#ifndef _WIN32
cairo_surface_t* decodeFrom(int fd) {
    struct Reader {
        int fd;
        off_t at = 0;
    } reader{fd};
    return cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* out, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            try {
                if (!readAt(r->fd, out, length, r->at)) return CAIRO_STATUS_READ_ERROR;
            } catch (const std::system_error&) {
                return CAIRO_STATUS_READ_ERROR;
            }
            r->at += static_cast<off_t>(length);
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
}
#endif

}  // namespace

PictureFile::PictureFile(const std::string& path) : path_(path) {
    const std::string what = "sszek: the desktop picture " + path + ": ";
    // Not blocking: a FIFO must not hold the start up.
    fd_ = ::open(path.c_str(), kOpenFlags);
    if (fd_ < 0) {
        const std::string why = lowerFirst(std::generic_category().message(errno));
        throw std::runtime_error(what + "cannot read: " + why + "; give a PNG file you can read");
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw std::runtime_error(what + "not a regular file; give a PNG file");
    }
    try {
        static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        unsigned char head[8];
        if (!readAt(fd_, head, 8, 0) || std::memcmp(head, signature, 8) != 0)
            throw std::runtime_error(what + "not a PNG picture; give a PNG file");
        // Every chunk: length, type, data, checksum. Read in pieces, so a
        // large file is never held whole.
        off_t at = 8;
        bool first = true;
        std::vector<unsigned char> data;
        for (;;) {
            unsigned char lengthAndType[8];
            if (!readAt(fd_, lengthAndType, 8, at))
                throw std::runtime_error(what + "a damaged PNG picture (it ends before its last chunk); give a whole PNG file");
            const std::uint32_t length = bigEndian(lengthAndType);
            const std::string type(reinterpret_cast<const char*>(lengthAndType + 4), 4);
            if (length > 0x7FFFFFFFu)
                throw std::runtime_error(what + "a damaged PNG picture (a chunk longer than the format allows); give a whole PNG file");
            if (first && (type != "IHDR" || length != 13))
                throw std::runtime_error(what + "a damaged PNG picture (it does not begin with its header); give a whole PNG file");
            uLong crc = crc32(0, lengthAndType + 4, 4);
            off_t dataAt = at + 8;
            std::uint32_t left = length;
            while (left > 0) {
                data.resize(std::min<std::uint32_t>(left, 1 << 20));
                if (!readAt(fd_, data.data(), data.size(), dataAt))
                    throw std::runtime_error(what + "a damaged PNG picture (it ends in the middle of a chunk); give a whole PNG file");
                if (first) {
                    size_ = {static_cast<int>(bigEndian(data.data()) & 0x7FFFFFFF),
                             static_cast<int>(bigEndian(data.data() + 4) & 0x7FFFFFFF)};
                }
                crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
                dataAt += static_cast<off_t>(data.size());
                left -= static_cast<std::uint32_t>(data.size());
            }
            unsigned char stored[4];
            if (!readAt(fd_, stored, 4, dataAt))
                throw std::runtime_error(what + "a damaged PNG picture (it ends in the middle of a chunk); give a whole PNG file");
            if (bigEndian(stored) != static_cast<std::uint32_t>(crc))
                throw std::runtime_error(what + "a damaged PNG picture (bad checksum in its " + type +
                                         " chunk); give a whole PNG file");
            if (first && (size_.width == 0 || size_.height == 0))
                throw std::runtime_error(what + "a PNG picture of no pixels (" + std::to_string(size_.width) + " x " +
                                         std::to_string(size_.height) + "); give a picture of the desktop");
            first = false;
            at = dataAt + 4;
            if (type == "IEND") break;
        }
    } catch (const std::system_error& e) {
        ::close(fd_);
        throw std::runtime_error(what + "cannot read: " + lowerFirst(e.code().message()) + "; give a PNG file you can read");
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

PictureFile::~PictureFile() { ::close(fd_); }

void PictureFile::refuseFarLargerThan(platform::PixelSize screen) const {
    const int maxWidth = std::max(4 * screen.width, kAlwaysAllowed);
    const int maxHeight = std::max(4 * screen.height, kAlwaysAllowed);
    if (size_.width > maxWidth || size_.height > maxHeight)
        throw std::runtime_error("sszek: the desktop picture " + path_ + " is " + std::to_string(size_.width) + " x " +
                                 std::to_string(size_.height) + " pixels, far larger than the screen (" +
                                 std::to_string(screen.width) + " x " + std::to_string(screen.height) +
                                 "); give one of at most " + std::to_string(maxWidth) + " x " +
                                 std::to_string(maxHeight));
}

#ifdef _WIN32
platform::Image PictureFile::decode(platform::PixelSize screen) const {
    refuseFarLargerThan(screen);
    return readPngFile(path_);
}

platform::Image readPng(const std::string& path) { return readPngFile(path); }
#else
namespace {

platform::Image flattened(cairo_surface_t* png) {
    // Flatten whatever format the file had onto black, as a screen shows it.
    const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    runtime::CairoSurface rgb(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    {
        runtime::CairoContext cr(cairo_create(rgb.get()));
        cairo_set_source_rgb(cr.get(), 0, 0, 0);
        cairo_paint(cr.get());
        cairo_set_source_surface(cr.get(), png, 0, 0);
        cairo_paint(cr.get());
    }
    return runtime::imageOf(rgb.get());
}

}  // namespace

platform::Image PictureFile::decode(platform::PixelSize screen) const {
    refuseFarLargerThan(screen);
    runtime::CairoSurface png(decodeFrom(fd_));
    const cairo_status_t status = cairo_surface_status(png.get());
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("sszek: the desktop picture " + path_ +
                                 ": a damaged PNG picture (its pixels cannot be decoded: " +
                                 cairo_status_to_string(status) + "); give a whole PNG file");
    return flattened(png.get());
}

platform::Image readPng(const std::string& path) {
    runtime::CairoSurface png(cairo_image_surface_create_from_png(path.c_str()));
    const cairo_status_t status = cairo_surface_status(png.get());
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("sszek: cannot read the picture " + path + ": " + cairo_status_to_string(status) +
                                 "; give a readable PNG file");
    return flattened(png.get());
}

#endif  // _WIN32

}  // namespace sszek::shell
