/*
 * Decodes a PNG through WIC into 32-bit pixels whose top byte is cleared. readPngFile takes the
 * thread's imaging factory, opens a decoder on the path, converts frame 0 to premultiplied BGRA
 * and copies the pixels out. Failed decoding steps turn into a runtime_error that names the
 * picture. decodePng ignores the bytes it is given and reads the file again by its path.
 */
#include "printable.h"
#include "runtime/png_file.h"
#include "runtime/windows/utf16.h"

#include <windows.h>
// after windows.h, whose types it uses
#include <wincodec.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <vector>

namespace sszek::runtime {
namespace {

// Owns one COM interface pointer.
template <typename T>
class Com {
public:
    Com() = default;
    ~Com() {
        if (p_) p_->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    // For calls that hand back an interface through a pointer argument. It does not release a
    // pointer already held, so use it only while this object is empty.
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// The imaging factory of this thread, COM started once for it.
IWICImagingFactory* factory() {
    // Built on a thread's first call and kept for that thread, so a factory that could not be
    // created stays null for later calls there too.
    thread_local struct Factory {
        Factory() {
            const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            // S_FALSE, meaning COM was already started on this thread, counts as success and needs
            // its own CoUninitialize; a start that failed must not be balanced by one.
            started = SUCCEEDED(init);
            CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                             reinterpret_cast<void**>(instance.out()));
        }
        ~Factory() {
            if (started) CoUninitialize();
        }
        bool started = false;
        Com<IWICImagingFactory> instance;
    } f;
    return f.instance.get();
}

}  // namespace

platform::Image readPngFile(const std::string& path) {
    const std::string what = "sszek: cannot read the picture " + printable(path) + ": ";
    const std::string noMemory = what + "not enough memory to decode it; free some memory or give a smaller picture";
    // Builds the exception but leaves the throw to the caller. Running out of memory gets its own
    // message, since advice to supply another PNG would mislead there.
    const auto fail = [&](HRESULT result, const char* why) {
        if (result == E_OUTOFMEMORY) return std::runtime_error(noMemory);
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
        return std::runtime_error(what + why + " (error " + code + "); give a readable PNG file");
    };
    // Borrowed from the thread's Factory, so it is not put in a Com here, which would release it.
    IWICImagingFactory* wic = factory();
    if (!wic) throw std::runtime_error(what + "the system's imaging component is missing; give a readable PNG file");
    Com<IWICBitmapDecoder> decoder;
    HRESULT result = wic->CreateDecoderFromFilename(utf16Of(path).c_str(), nullptr, GENERIC_READ,
                                                    WICDecodeMetadataCacheOnDemand, decoder.out());
    // A missing file is told apart first, so that its message does not blame the decoder.
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
        throw std::runtime_error(what + "no such file; give a readable PNG file");
    if (FAILED(result)) throw fail(result, "the system's imaging component cannot decode it");
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    // The chain stops at the first step that fails, which leaves that step's code in result for
    // the message.
    if (FAILED(result = decoder->GetFrame(0, frame.out())) ||
        FAILED(result = wic->CreateFormatConverter(converter.out())) ||
        FAILED(result = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                              nullptr, 0, WICBitmapPaletteTypeCustom)))
        throw fail(result, "its pixels cannot be decoded");
    UINT w = 0, h = 0;
    converter->GetSize(&w, &h);
    // Only bad_alloc, as from the pixel vector, is reworded below; the runtime_error thrown inside
    // passes through unchanged.
    try {
        platform::Image image{static_cast<int>(w), static_cast<int>(h), std::vector<std::uint32_t>(std::size_t{w} * h)};
        if (FAILED(result =
                       converter->CopyPixels(nullptr, w * 4, w * 4 * h, reinterpret_cast<BYTE*>(image.pixels.data()))))
            throw fail(result, "its pixels cannot be decoded");
        // Premultiplied colour is the picture laid over black.
        for (auto& p : image.pixels) p &= 0xFFFFFFu;
        return image;
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(noMemory);
    }
}

// WIC opens the file by its name; what it finds wrong it says itself.
platform::Image decodePng(const std::string& path, const PngBytes&) { return readPngFile(path); }

}  // namespace sszek::runtime
