// The graphic universe and its drawing abstraction: graphic objects, surfaces,
// fonts and image decoders. tamboro draws with DirectFB; the Windows programs
// draw through the abstract surfaces only.
#pragma once

#include <cstdint>

#ifndef _WIN32
#include <directfb.h>
#endif

#include "OBUnknown.h"

struct IOBGraphicUniverse;
struct IOBGraphicSurface;
struct IOBGraphicFont;
struct IOBGraphicImageDecoder;

OB_DEFINE_GUID(IID_IOBGraphicUniverse, 0x3F0C5A14, 0xAB10, 0x11DD, 0x9E, 0x21, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
OB_DEFINE_GUID(IID_IOBGraphicObject, 0x3F0C5A15, 0xAB10, 0x11DD, 0x9E, 0x21, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
OB_DEFINE_GUID(IID_IOBGraphicSurface, 0x7B2D91C2, 0x3E55, 0x11DE, 0x8C, 0x4A, 0x00, 0xA0, 0xD1, 0xDF, 0x15, 0x2B);
OB_DEFINE_GUID(IID_IOBGraphicFont, 0x7B2D91C3, 0x3E55, 0x11DE, 0x8C, 0x4A, 0x00, 0xA0, 0xD1, 0xDF, 0x15, 0x2B);
OB_DEFINE_GUID(IID_IOBGraphicImageDecoder, 0x7B2D91C4, 0x3E55, 0x11DE, 0x8C, 0x4A, 0x00, 0xA0, 0xD1, 0xDF, 0x15, 0x2B);
OB_DEFINE_GUID(IID_IOBCursorControl, 0xE1728620, 0x4684, 0x11DE, 0xB4, 0xC0, 0x00, 0xA0, 0xD1, 0xDF, 0x15, 0x2B);
OB_DEFINE_GUID(IID_IOBGraphicDrawState, 0x5C81E3A7, 0x2F94, 0x4B6D, 0x9A, 0x0E, 0x71, 0x3D, 0xC2, 0x58, 0xB4, 0x16);

// Rectangle of the graphic interfaces, screen pixels, top-left origin.
typedef struct _tagSOBRect {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
} SOBRect;

enum _tagEOBSurfacePixelFormat {
    EOBSurfacePixelFormat_ARGB = 0,
};
typedef _tagEOBSurfacePixelFormat EOBSurfacePixelFormat;

// SOBSurfaceDescription::flags
enum _tagEOBSurfaceDescriptionFlags {
    EOBSurfaceDescription_Width = 1,
    EOBSurfaceDescription_Height = 2,
    EOBSurfaceDescription_PixelFormat = 4,
};

typedef struct _tagSOBSurfaceDescription {
    uint32_t flags;
    int width;
    int height;
    EOBSurfacePixelFormat pixelFormat;
} SOBSurfaceDescription;

// SOBFontDescription::flags
enum _tagEOBFontDescriptionFlags {
    EOBFontDescription_Height = 1,
};

typedef struct _tagSOBFontDescription {
    uint32_t flags;
    int height;
} SOBFontDescription;

// IOBGraphicSurface::SetBlittingFlags
enum _tagEOBBlittingFlags {
    EOBBlit_BlendAlphaChannel = 1,
    EOBBlit_BlendColorAlpha = 2,
    EOBBlit_SrcPremultColor = 4,
    EOBBlit_Colorize = 8,
};

// IOBGraphicSurface::SetDrawingFlags
enum _tagEOBDrawingFlags {
    EOBDraw_Blend = 1,
    EOBDraw_Xor = 2,
};

// IOBGraphicSurface::DrawString; without horizontal bits x is the left edge,
// without vertical bits y is the baseline.
enum _tagEOBTextFlags {
    EOBText_Center = 1,
    EOBText_Right = 2,
    EOBText_Top = 4,
    EOBText_Bottom = 8,
};

// Everything the universe holds and draws.
struct IOBGraphicObject : IUnknown {
    // Called when the object is added (and again after a depth change).
    virtual HRESULT JoinUniverse(IOBGraphicUniverse* universe) = 0;
    // Called on removal, on a depth change and when the universe closes.
    virtual HRESULT LeaveUniverse() = 0;
    virtual float GetDepth() = 0;
    // Once per render cycle on the render thread, no universe lock held.
    virtual HRESULT Clock() = 0;
    // On the render thread with both universe locks held: must not add,
    // remove or invalidate. The target's clip is set to the invalid region.
#ifdef _WIN32
    virtual HRESULT Draw(IOBGraphicSurface* target, const SOBRect* rcInvalid) = 0;
    virtual HRESULT GetRect(SOBRect* out) = 0;
#else
    virtual HRESULT Draw(IDirectFBSurface* target, const DFBRectangle* rcInvalid) = 0;
    virtual HRESULT GetRect(DFBRectangle* out) = 0;
#endif
};

// Answered by a graphic object whose drawing follows from its own state and
// the pixels under it alone. The universe then keeps it composed with the
// unchanged objects below it and blends it again only once the state has
// changed; an object that does not answer is drawn in every frame.
struct IOBGraphicDrawState : IUnknown {
    // Changes whenever what Draw would draw changes (position, opacity,
    // picture). On the render thread with both universe locks held.
    virtual uint64_t GetDrawState() = 0;
};

struct IOBGraphicSurface : IUnknown {
    // Clips to (x, y)-(x + w, y + h) inclusive; null removes the clip.
    virtual HRESULT SetClip(const SOBRect* rc) = 0;
    virtual HRESULT GetClip(SOBRect* out) = 0;
    virtual HRESULT SetColor(BYTE r, BYTE g, BYTE b, BYTE a) = 0;
    // Fills the clip area with the colour, whatever the flags.
    virtual HRESULT Clear(BYTE r, BYTE g, BYTE b, BYTE a) = 0;
    virtual HRESULT GetSize(int* width, int* height) = 0;
    virtual HRESULT SetBlittingFlags(DWORD flags) = 0;
    // Null source rectangle: the whole source.
    virtual HRESULT Blit(IOBGraphicSurface* source, const SOBRect* srcRect, int x, int y) = 0;
    // Null source rectangle: the whole source; null destination: the whole surface.
    virtual HRESULT StretchBlit(IOBGraphicSurface* source, const SOBRect* srcRect, const SOBRect* dstRect) = 0;
    virtual HRESULT SetDrawingFlags(DWORD flags) = 0;
    virtual HRESULT FillRectangle(int x, int y, int w, int h) = 0;
    virtual HRESULT DrawRectangle(int x, int y, int w, int h) = 0;
    virtual HRESULT SetFont(IOBGraphicFont* font) = 0;
    // E_FAIL when the surface has no font.
    virtual HRESULT GetFont(IOBGraphicFont** out) = 0;
    // bytes -1: up to the terminating zero.
    virtual HRESULT DrawString(const char* text, int bytes, int x, int y, DWORD flags) = 0;
    virtual HRESULT GetSubSurface(const SOBRect* rc, IOBGraphicSurface** out) = 0;
    virtual HRESULT Lock(void** pixels, int* pitch) = 0;
    virtual HRESULT Unlock() = 0;
    // The IDirectFBSurface* (Windows: the memory device context), no reference added.
    virtual HRESULT GetImpl(void** out) = 0;
};

struct IOBGraphicFont : IUnknown {
    virtual HRESULT GetHeight(int* out) = 0;
    virtual HRESULT GetStringWidth(const char* text, int bytes, int* width) = 0;
    // How much of the text fits into maxWidth: its width, its length in
    // characters and where the next line starts (null at the end of the text).
    virtual HRESULT GetStringBreak(const char* text, int bytes, int maxWidth, int* lineWidth, int* lineLength,
                                   const char** nextLine) = 0;
    // The IDirectFBFont* (Windows: the GDI+ font), no reference added.
    virtual HRESULT GetImpl(void** out) = 0;
};

struct IOBGraphicImageDecoder : IUnknown {
    virtual HRESULT GetSurfaceDescription(SOBSurfaceDescription* out) = 0;
    // Decodes into the rectangle of the target (the whole target when null).
    virtual HRESULT RenderTo(IOBGraphicSurface* target, const SOBRect* rc) = 0;
    // The IDirectFBImageProvider* (Windows: the device context of the decoded bitmap), no reference added.
    virtual HRESULT GetImpl(void** out) = 0;
};

struct IOBGraphicUniverse : IUnknown {
    // "System" and "Background"; before Open. Other names: E_INVALIDARG.
    virtual HRESULT SetOption(const char* name, const char* value) = 0;
    virtual HRESULT Open(int nScreenWidth, int nScreenHeight, unsigned char cursorOpacity) = 0;
    virtual HRESULT Close() = 0;
#ifndef _WIN32
    // One DirectFB reference for the caller.
    virtual HRESULT GetDirectFB(IDirectFB** out) = 0;
#endif
    // Size of the display layer's current mode.
    virtual HRESULT GetScreenSize(int* w, int* h) = 0;
    virtual HRESULT SetCycleTime(DWORD microseconds) = 0;
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT AddObject(IOBGraphicObject* obj) = 0;
    virtual HRESULT RemoveObject(IOBGraphicObject* obj) = 0;
    // Re-sorts the object by its current GetDepth; the caller keeps a reference.
    virtual HRESULT DepthChanged(IOBGraphicObject* obj, float depth) = 0;
#ifndef _WIN32
    virtual HRESULT InvalidateRect(const DFBRectangle* rc) = 0;
#endif
    virtual HRESULT InvalidateRect(const SOBRect* rc) = 0;
    // The next n cycles clock without drawing.
    virtual HRESULT DropFrames(DWORD n) = 0;
    // Front-most object under the point that answers riid.
    virtual HRESULT FindObjectByPoint(int x, int y, REFIID riid, void** ppv) = 0;
    // The next such object behind pvStart.
    virtual HRESULT FindNextObjectByPoint(int x, int y, void* pvStart, REFIID riid, void** ppv) = 0;
    virtual HRESULT CreateSurface(const SOBSurfaceDescription* desc, IOBGraphicSurface** out) = 0;
    // A file name or an http:// address; width or height 0 takes the image's.
    virtual HRESULT CreateSurfaceFromFile(const char* szFileName, int width, int height, IOBGraphicSurface** out,
                                          BOOL bKeepAspect, float fAspectRate) = 0;
    virtual HRESULT CreateFont(const char* szFileName, const SOBFontDescription* desc, IOBGraphicFont** out) = 0;
    virtual HRESULT CreateImageDecoder(const char* szFileName, IOBGraphicImageDecoder** out) = 0;
    // The IDirectFB* (Windows: the window), no reference added.
    virtual HRESULT GetImpl(void** out) = 0;
};

struct IOBCursorControl : IUnknown {
    virtual HRESULT GetCursorPos(int* x, int* y) = 0;
    virtual HRESULT SetCursorPos(int x, int y) = 0;
    virtual HRESULT SetCursorOpacity(unsigned char opacity) = 0;
};

// Creates the universe with one reference for the caller.
HRESULT OBCreateGraphicUniverse(IOBGraphicUniverse** out);
