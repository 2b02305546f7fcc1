#include "wic_png.h"

#include <wincodec.h>

#include <cstdint>

#include "OBUnknown.h"
#include "gdi_plus.h"

namespace {

// The PNG decoder's class object and an imaging factory, made once from the
// imaging components' own DLL. Under wine, GDI+ looks a decoder up in the
// registry and reads the file's metadata for every picture, which costs a
// small picture several times its decoding; so would CoCreateInstance.
// Both objects are free-threaded and kept for the life of the process.
struct SWicClasses {
    IClassFactory* pngDecoder = nullptr;
    IWICImagingFactory* factory = nullptr;
};

SWicClasses LoadWicClasses() {
    SWicClasses classes;
    HMODULE module = LoadLibraryW(L"windowscodecs.dll");
    if (!module) return classes;
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (!get) return classes;
    CComPtr<IClassFactory> imaging;
    if (FAILED(get(CLSID_WICImagingFactory, IID_IClassFactory, reinterpret_cast<void**>(&imaging))) ||
        FAILED(imaging->CreateInstance(nullptr, IID_IWICImagingFactory, reinterpret_cast<void**>(&classes.factory))))
        return SWicClasses();
    if (FAILED(get(CLSID_WICPngDecoder, IID_IClassFactory, reinterpret_cast<void**>(&classes.pngDecoder)))) {
        classes.factory->Release();
        return SWicClasses();
    }
    return classes;
}

}  // namespace

HBITMAP OBDecodePngFile(const wchar_t* path) {
    static const SWicClasses wic = LoadWicClasses();
    if (!wic.pngDecoder || !path) return nullptr;
    CComPtr<IWICStream> stream;
    CComPtr<IWICBitmapDecoder> decoder;
    CComPtr<IWICBitmapFrameDecode> frame;
    CComPtr<IWICFormatConverter> converter;
    UINT width = 0, height = 0;
    if (FAILED(wic.factory->CreateStream(&stream)) || FAILED(stream->InitializeFromFilename(path, GENERIC_READ)) ||
        FAILED(wic.pngDecoder->CreateInstance(nullptr, IID_IWICBitmapDecoder, reinterpret_cast<void**>(&decoder))) ||
        FAILED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand)) || FAILED(decoder->GetFrame(0, &frame)) ||
        FAILED(wic.factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->GetSize(&width, &height)))
        return nullptr;
    // The rows' bytes are counted in 32 bits.
    const uint64_t bytes = (uint64_t)width * height * 4;
    if (width == 0 || height == 0 || width > INT32_MAX / 4 || height > INT32_MAX || bytes > UINT32_MAX) return nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = OBCreateArgbBitmap((int)width, (int)height, &bits);
    if (!bitmap) return nullptr;
    if (FAILED(converter->CopyPixels(nullptr, width * 4, (UINT)bytes, static_cast<BYTE*>(bits)))) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}
