// Interfaces of the cross-media-bar entries: the entries of a category's
// column or of a tree item's children, the callback through which a tree item
// tells its parent that the menu went one level deeper or back, the tree
// item's path browsing, the file item's path and the music item's tags.
#pragma once

#include <directfb.h>

#include "OBGraphic.h"
#include "OBUnknown.h"

struct IOBXmbGuiManager;

OB_DEFINE_GUID(IID_IOBXmbItem, 0x7AC04A30, 0xE6B6, 0x11DD, 0x41, 0x00, 0x60, 0x6E, 0x00, 0x00, 0x00, 0xCA);
OB_DEFINE_GUID(IID_IOBXmbTreeItemCallback, 0xF8E64642, 0xD736, 0x11DD, 0x95, 0x67, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
OB_DEFINE_GUID(IID_IOBXmbTreeItem, 0x9755F334, 0xACEF, 0x11DE, 0xAD, 0xA9, 0x00, 0x23, 0x54, 0x33, 0xEB, 0x4D);
OB_DEFINE_GUID(IID_IOBXmbFileItem, 0x7C0E0F62, 0x4A78, 0x4DE3, 0xBF, 0xDB, 0x8E, 0xE6, 0x08, 0x63, 0xB4, 0x0B);
OB_DEFINE_GUID(IID_IOBXmbMusicItem, 0xD5F49052, 0x43A7, 0x11DE, 0x9B, 0xFA, 0x00, 0x23, 0x54, 0x33, 0xEB, 0x4D);

// Positions are centres on the 1024 x 600 design screen.
struct IOBXmbItem : IOBGraphicObject {
    virtual HRESULT Open(IOBXmbGuiManager* manager) = 0;
    // Eased move towards the centre, the box the picture fits into and alpha.
    virtual HRESULT SetDestination(int x, int y, int w, int h, int alpha, BOOL active) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT DrawLabel(IDirectFBSurface* target, const DFBRectangle* rc) = 0;
    // Immediate move.
    virtual HRESULT SetPosition(int x, int y, int w, int h, int alpha, BOOL active) = 0;
    virtual HRESULT Fade(BOOL fadeOut) = 0;
    // Screen coordinates; left and top edges inside, right and bottom outside.
    virtual HRESULT HitTest(int x, int y, BOOL* hit) = 0;
    virtual DWORD GetState() = 0;
    virtual HRESULT SetState(int mask, int value) = 0;
    virtual HRESULT GetName(const char** name) = 0;
};

struct IOBXmbTreeItemCallback : IUnknown {
    virtual HRESULT PushDown() = 0;
    virtual HRESULT PopUp() = 0;
};

struct IOBXmbTreeItem : IUnknown {
    // Opens the children named by the "/"-separated path, level by level.
    virtual HRESULT Browse(const char* path) = 0;
};

struct IOBXmbFileItem : IUnknown {
    typedef enum _tagEPMode {
        EPMode_Normal = 0,
        EPMode_MusicPlayer = 1,
    } EPMode;

    // The path given at creation, valid while the item lives.
    virtual HRESULT GetFileName(const char** name) = 0;
    virtual HRESULT SetPresentationMode(EPMode mode) = 0;
};

// What the tag task of a music item found; "Unknown" texts and 0 numbers
// until it has run. The texts are UTF-8 and stay valid until the item or its
// task changes them.
struct IOBXmbMusicItem : IUnknown {
    virtual HRESULT GetTitle(const char** title) = 0;
    virtual HRESULT GetAlbum(const char** album) = 0;
    virtual HRESULT GetArtist(const char** artist) = 0;
    virtual HRESULT GetTrackLength(ULONG* milliseconds) = 0;
    virtual HRESULT GetYear(ULONG* year) = 0;
    virtual HRESULT GetGenre(const char** genre) = 0;
    // The cover once the task loaded one, else the default picture, with one
    // reference for the caller (null without a picture).
    virtual HRESULT GetCover(IDirectFBSurface** cover) = 0;
    // TRUE once the tag task has run to its end.
    virtual BOOL GetValid() = 0;
};
