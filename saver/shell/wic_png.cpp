/*
 * Reads the first frame of a picture file through the Windows Imaging Component into 0x00RRGGBB
 * pixels. One factory per thread creates the decoder and the converter, and small owning pointers
 * release them on every way out, including the exceptions that report a failed step.
 */
#include "shell/wic_png.h"
#include "platform/win32/wide_text.h"
#include "printable.h"

#include <windows.h>
#include <wincodec.h>

#include <stdexcept>
#include <vector>

namespace sszek::shell {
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
    // For calls that hand back an interface through a pointer argument. It must be empty then: a
    // pointer already held would be overwritten without its Release.
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};


// The imaging factory of this thread, COM started once for it.
IWICImagingFactory* factory() {
    thread_local struct Factory {
        Factory() {
            const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            // S_FALSE, COM already started on this thread, counts as success too and needs its own
            // CoUninitialize; a failed start must not be balanced by one.
            started = SUCCEEDED(init);
            // On failure the pointer stays null, and readPngFile reports it. There is no second
            // attempt on the same thread.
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
    // Returns the exception and leaves the throw to the caller, so each failing step shows plainly
    // that it ends the function.
    auto fail = [&path](const char* why) {
        return std::runtime_error("sszek: cannot read the picture " + printable(path) + ": " + why +
                                  "; give a readable PNG file");
    };
    IWICImagingFactory* wic = factory();
    if (!wic) throw fail("the system's imaging component is missing");
    Com<IWICBitmapDecoder> decoder;
    if (FAILED(wic->CreateDecoderFromFilename(platform::win32::widenUtf8(path).c_str(), nullptr, GENERIC_READ,
                                              WICDecodeMetadataCacheOnDemand, decoder.out())))
        throw fail("no such picture file, or not a picture");
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    // Premultiplied means colour already scaled by alpha: half-transparent white becomes
    // 0x80808080, and without its top byte the grey 0x808080.
    if (FAILED(decoder->GetFrame(0, frame.out())) || FAILED(wic->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        throw fail("its pixels cannot be converted");
    UINT w = 0, h = 0;
    converter->GetSize(&w, &h);
    // Widening w first makes the pixel count a size_t product, not a 32-bit one.
    platform::Image image{static_cast<int>(w), static_cast<int>(h), std::vector<std::uint32_t>(std::size_t{w} * h)};
    if (FAILED(converter->CopyPixels(nullptr, w * 4, w * 4 * h, reinterpret_cast<BYTE*>(image.pixels.data()))))
        throw fail("its pixels cannot be read");
    // Premultiplied colour is the picture laid over black.
    for (auto& p : image.pixels) p &= 0xFFFFFFu;
    return image;
}

}  // namespace sszek::shell
