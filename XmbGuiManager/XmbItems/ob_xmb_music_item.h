// The leaf item of one audio file (MP3, WMA or WAV): a file item that starts
// with the default music picture and "Unknown" texts and, once opened, reads
// its tags and cover in a task on the scheduler's worker. While active it
// shows the album and artist below its label; in the music-player mode its
// picture moves into the cover box in the middle of the screen.
#pragma once

#include <string>

#include "XmbItems/ob_xmb_task_file_item.h"

class COBXmbMusicItem : public COBXmbTaskFileItem, public IOBXmbMusicItem {
public:
    COBXmbMusicItem(IOBXmbGuiManager* manager, const char* path, const char* label, const char* command, float x,
                    float y, float depth, int alpha, bool active);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return COBXmbTaskFileItem::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return COBXmbTaskFileItem::Release(); }

    // Queues the tag task, once per call, when a scheduler is registered;
    // S_OK in every case.
    HRESULT Open(IOBXmbGuiManager* manager) override;
    HRESULT DrawLabel(IDirectFBSurface* target, const DFBRectangle* rc) override;

    HRESULT GetTitle(const char** title) override;
    HRESULT GetAlbum(const char** album) override;
    HRESULT GetArtist(const char** artist) override;
    HRESULT GetTrackLength(ULONG* milliseconds) override;
    HRESULT GetYear(ULONG* year) override;
    HRESULT GetGenre(const char** genre) override;
    HRESULT GetCover(IDirectFBSurface** cover) override;
    BOOL GetValid() override;

    // The tag task: the cover (embedded picture, else a "folder." picture
    // beside the file), then the texts, year and length. Always S_OK.
    HRESULT Work() override;
    // Display text of one ID3 genre token.
    virtual std::string GetID3Genre(const std::string& token);

protected:
    ~COBXmbMusicItem() override;
    // In the music-player mode: the cover box centred at (512, 300).
    void CalculateCurrentDestination() override;

    // A text for a getter under the picture lock.
    HRESULT Answer(const std::string& text, const char** out);

    std::string m_strTALB;
    std::string m_strTPE1;
    std::string m_strTIT2;
    std::string m_strGenre;
    ULONG m_ulTrackLength = 0;
    ULONG m_ulYear = 0;
    bool m_bValid = false;
};
