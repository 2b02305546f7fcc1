/*
 * Fills the menu entry of an audio file with its tags and cover on a worker while the menu goes on
 * drawing it. Open queues the item as a task; Work decodes the cover first and then reads the
 * texts, and the getters and DrawLabel give whatever is stored at that moment. Texts, numbers and
 * picture are shared between the threads, so m_pictureMutex guards them, while the slow reading
 * runs without it. Until the first run ends the texts hold OBMusicUnknown and GetValid answers
 * FALSE.
 */
#include "XmbItems/ob_xmb_music_item.h"

#include "OBGuids.h"
#include "OBResourceManager.h"
#include "id3loader.h"
#include "XmbItems/ob_music_tags.h"
#include "XmbItems/ob_xmb_label.h"
#include "XmbItems/ob_xmb_motion.h"

using namespace xmb;

COBXmbMusicItem::COBXmbMusicItem(IOBXmbGuiManager* manager, const char* path, const char* label,
                                 const char* command, float x, float y, float depth, int alpha, bool active)
    : COBXmbTaskFileItem(manager, "DefaultMusic", "DefaultMusic.Active", path, label, command, x, y, depth, alpha,
                         active),
      m_strTALB(OBMusicUnknown),
      m_strTPE1(OBMusicUnknown),
      m_strTIT2(OBMusicUnknown),
      m_strGenre(OBMusicUnknown) {
    ShortenLabel(m_pFont, m_str, "..." + LabelExtension(m_str));
    if (m_pFont) m_pFont->GetHeight(m_pFont, &m_nStringHeight);
}

COBXmbMusicItem::~COBXmbMusicItem() = default;

HRESULT STDMETHODCALLTYPE COBXmbMusicItem::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBXmbMusicItem) return OBAnswerInterface<IOBXmbMusicItem>(this, out);
    return COBXmbTaskFileItem::QueryInterface(iid, out);
}

// The argument is not used: the base and the scheduler lookup both work with the manager stored in
// the item. A failed lookup is not reported, and the item then keeps its default texts and
// picture.
HRESULT COBXmbMusicItem::Open(IOBXmbGuiManager*) {
    COBXmbBaseSubMenuItem::Open(m_pXmbGuiMgr);
    CComPtr<IOBFifoScheduler> scheduler;
    if (m_pXmbGuiMgr &&
        SUCCEEDED(m_pXmbGuiMgr->Lookup(Domain_Scheduler, IID_IOBFifoScheduler, reinterpret_cast<void**>(&scheduler))) &&
        scheduler)
        scheduler->AddTask(static_cast<IOBTask*>(this));
    return S_OK;
}

// The pointer given out refers to the member string itself, not to a copy. It is good until the
// next run of Work stores new texts or the item goes, so a caller that keeps the text copies it.
HRESULT COBXmbMusicItem::Answer(const std::string& text, const char** out) {
    if (!out) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    *out = text.c_str();
    return S_OK;
}

HRESULT COBXmbMusicItem::GetTitle(const char** title) { return Answer(m_strTIT2, title); }
HRESULT COBXmbMusicItem::GetAlbum(const char** album) { return Answer(m_strTALB, album); }
HRESULT COBXmbMusicItem::GetArtist(const char** artist) { return Answer(m_strTPE1, artist); }
HRESULT COBXmbMusicItem::GetGenre(const char** genre) { return Answer(m_strGenre, genre); }

HRESULT COBXmbMusicItem::GetTrackLength(ULONG* milliseconds) {
    if (!milliseconds) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    *milliseconds = m_ulTrackLength;
    return S_OK;
}

HRESULT COBXmbMusicItem::GetYear(ULONG* year) {
    if (!year) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    *year = m_ulYear;
    return S_OK;
}

HRESULT COBXmbMusicItem::GetCover(IDirectFBSurface** cover) {
    if (!cover) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    *cover = m_pSurface;
    // The caller gets a reference of its own and releases it; this keeps the surface alive when
    // ReplacePicture swaps the picture meanwhile. Without a picture the answer is S_OK with a null
    // surface.
    if (m_pSurface) m_pSurface->AddRef(m_pSurface);
    return S_OK;
}

BOOL COBXmbMusicItem::GetValid() {
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    return m_bValid ? TRUE : FALSE;
}

std::string COBXmbMusicItem::GetID3Genre(const std::string& token) { return OBGetID3Genre(token); }

HRESULT COBXmbMusicItem::Work() {
    CComPtr<IOBGraphicUniverse> universe;
    if (m_pXmbGuiMgr) m_pXmbGuiMgr->GetUniverse(&universe);
    std::string cover;
    IDirectFBSurface* picture;
    int fw, fh;
    COBMusicFile file(m_strFilename.c_str());
    // DecodePicture sets the picture and its size only when it returns true, so ReplacePicture
    // must stay behind it in this chain.
    if (universe && OBFindMusicCover(m_strFilename.c_str(), &cover, &file) &&
        DecodePicture(cover.c_str(), &picture, &fw, &fh))
        ReplacePicture(picture, fw, fh);

    // A language table without "CodePage" gives the key itself, which names
    // no character set: 8-bit texts are then taken as they stand.
    const char* codePage = nullptr;
    CComPtr<IOBXmbResourceManager> resources;
    if (m_pXmbGuiMgr &&
        SUCCEEDED(m_pXmbGuiMgr->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources))) &&
        resources && FAILED(resources->LoadString("CodePage", &codePage)))
        codePage = nullptr;

    // The texts are read from what the last run left, without the lock; the
    // render thread draws the old ones meanwhile.
    SOBMusicTags tags;
    {
        std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
        tags.strTitle = m_strTIT2;
        tags.strAlbum = m_strTALB;
        tags.strArtist = m_strTPE1;
        tags.strGenre = m_strGenre;
        tags.ulYear = m_ulYear;
        tags.ulTrackLength = m_ulTrackLength;
    }
    OBReadMusicTags(m_strFilename.c_str(), codePage, &tags,
                    [this](const std::string& token) { return GetID3Genre(token); }, &file);
    // All results are stored under one lock, so a reader cannot meet the title of one run beside
    // the year of another.
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    m_strTIT2 = tags.strTitle;
    m_strTALB = tags.strAlbum;
    m_strTPE1 = tags.strArtist;
    m_strGenre = tags.strGenre;
    m_ulYear = tags.ulYear;
    m_ulTrackLength = tags.ulTrackLength;
    // Tells that a run has ended, not that tags were found: the outcome of the tag reader is not
    // looked at.
    m_bValid = true;
    // The album and artist lines change.
    m_bChanging = TRUE;
    return S_OK;
}

void COBXmbMusicItem::CalculateCurrentDestination() {
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    if (m_mode != EPMode_MusicPlayer) {
        COBXmbTaskFileItem::CalculateCurrentDestination();
        return;
    }
    int w = 250, h = 250;
    if (m_bKeepAspect) {
        w = m_fw;
        h = m_fh;
        // The longer side is brought down to 250 and the other follows in proportion: 500 x 1000
        // gives 125 x 250, and 1000 x 500 gives 250 x 125. A picture with both sides at 250 or
        // less keeps its size.
        if (m_fw <= m_fh && m_fh > 250) {
            w = m_fw * 250 / m_fh;
            h = 250;
        } else if (m_fw > m_fh && m_fw > 250) {
            w = 250;
            h = m_fh * 250 / m_fw;
        }
    }
    m_curDestRect = {512, 300, w, h};
    m_fCurDestAlpha = 255;
    m_bChanging = TRUE;
}

HRESULT COBXmbMusicItem::DrawLabel(IDirectFBSurface* target, const DFBRectangle*) {
    if (!target) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    DrawFileLabel(target, (unsigned char)(AlphaByte(m_fAlpha) >> 1), m_strTALB, m_strTPE1);
    return S_OK;
}
