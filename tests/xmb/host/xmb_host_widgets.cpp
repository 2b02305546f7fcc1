/*
 * Logs the custom messages the host's widgets receive and runs the photo viewer. A show message
 * leads to Show, which looks up the path in the playlist, opens the picture, puts it into the
 * universe and registers the viewer for input. Process then turns key records into zoom and
 * rotation until escape ends the session through LeaveInputManager. The current photo is shared
 * under a mutex, and the viewer holds one reference to it.
 */
#include "xmb_host_widgets.h"

#include <cstdio>
#include <fstream>

#include "OBInputCodes.h"
#include "PhotoViewer/ob_photo.h"
#include "XmbItems/ob_photo_playlist.h"
#include "xmb_host_manager.h"

HRESULT STDMETHODCALLTYPE CXmbLogWidget::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_ITavletCallback || iid == IID_IUnknown) return OBAnswerInterface<ITavletCallback>(this, out);
    return E_NOINTERFACE;
}

HRESULT CXmbLogWidget::OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) {
    // Messages below the custom range are answered with S_FALSE and leave no log line.
    if (msg < ETavletMessage_Custom) return S_FALSE;
    char line[128];
    // A line longer than 127 characters is cut off, not overrun.
    snprintf(line, sizeof line, "%s message 0x%x %lu %lu", m_name.c_str(), (unsigned)msg, (unsigned long)param1,
             (unsigned long)param2);
    m_host->Log(line);
    return S_OK;
}

CXmbViewer::~CXmbViewer() {
    if (m_photo) m_photo->Release();
    if (m_mgr) m_mgr->Release();
}

HRESULT STDMETHODCALLTYPE CXmbViewer::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_ITavletCallback || iid == IID_IUnknown) return OBAnswerInterface<ITavletCallback>(this, out);
    if (iid == IID_IOBInputConsumer) return OBAnswerInterface<IOBInputConsumer>(this, out);
    return E_NOINTERFACE;
}

// The reference is added under the lock, so a Stop on another thread cannot release the photo
// between the read and the AddRef. The caller must release what it gets.
COBPhoto* CXmbViewer::Photo() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_photo) m_photo->AddRef();
    return m_photo;
}

HRESULT CXmbViewer::OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) {
    if (msg != ETavletMessage_Custom + 1) return S_FALSE;
    // The second parameter carries a pointer to text; null is logged as an empty string.
    const char* folder = reinterpret_cast<const char*>(param2);
    m_host->Log("viewer show " + std::to_string((int)param1) + " " + (folder ? folder : ""));
    Show((int)param1, folder);
    return S_OK;
}

void CXmbViewer::Show(int line, const char*) {
    std::ifstream playlist(g_szPhotoPlaylistFilename);
    std::string path;
    // The line number counts from zero: for 2 the loop reads three lines and keeps the third in
    // path.
    for (int i = 0; i <= line && std::getline(playlist, path); ++i) {
    }
    CComPtr<IOBGraphicUniverse> universe;
    m_host->GetUniverse(&universe);
    if (!universe || path.empty()) return;
    COBPhoto* photo = new COBPhoto(50.0f);
    // This reference passes to m_photo below and is given back in Stop.
    photo->AddRef();
    HRESULT hr = photo->Open(universe, path.c_str());
    int w = 0, h = 0;
    photo->GetFitSize(&w, &h);
    m_host->Log("viewer open " + path + (SUCCEEDED(hr) ? " ok " : " failed ") + std::to_string(w) + "x" +
                std::to_string(h));
    // The previous picture leaves only now, after the new one has been opened, and before m_photo
    // is overwritten, which would lose its reference.
    Stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_photo = photo;
    }
    universe->AddObject(photo);
    photo->Enter(EPTE_ZoomAndFade, 1);
    m_host->Fade(TRUE, FALSE);
    CComPtr<IOBInputManager> input;
    m_host->GetInputManager(&input);
    if (input) {
        AttachInputManager(input);
        input->AddConsumer(this, nullptr);
    }
}

// Takes the pointer out under the lock and works on it outside, so the photo is ended and released
// once even when Stop is called again; with no photo it does nothing.
void CXmbViewer::Stop() {
    COBPhoto* photo;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        photo = m_photo;
        m_photo = nullptr;
    }
    if (!photo) return;
    photo->Leave(EPTE_ZoomAndFade, 1);
    photo->Release();
}

HRESULT CXmbViewer::Process(const char* record) {
    if (!record) return S_OK;
    COBPhoto* shown = Photo();
    if (!shown) return S_OK;
    CComPtr<COBPhoto> photo;
    // Attach takes over the reference from Photo without adding another, so the picture stays
    // valid to the end of this call even after escape has made Stop drop the viewer's own.
    photo.Attach(shown);
    // The cast keeps codes above 127 from turning negative where char is signed.
    switch ((unsigned char)record[0]) {
    case EInputCode_Up:
        photo->ZoomIn();
        break;
    case EInputCode_Down:
        photo->ZoomOut();
        break;
    case 13:
        photo->ZoomFit();
        break;
    case EInputCode_Right:
        photo->RotateCw();
        break;
    case EInputCode_Left:
        photo->RotateCcw();
        break;
    case EInputCode_Escape:
        LeaveInputManager();
        return S_OK;
    default:
        // Other keys return here, so just the keys that change the picture reach the log line
        // below.
        return S_OK;
    }
    char line[96];
    int ox = 0, oy = 0;
    photo->GetOffset(&ox, &oy);
    snprintf(line, sizeof line, "viewer zoom %.4f turn %d offset %d %d", photo->PhotoRatio(), photo->Direction(),
             ox, oy);
    m_host->Log(line);
    return S_OK;
}

HRESULT CXmbViewer::LeaveInputManager() {
    Stop();
    // A local reference keeps the input manager alive through RemoveConsumer, even if m_mgr is
    // released during that call.
    CComPtr<IOBInputManager> input(m_mgr);
    if (input) input->RemoveConsumer(this);
    m_host->Fade(FALSE, TRUE);
    m_host->Log("viewer leave");
    return S_OK;
}

HRESULT CXmbViewer::AttachInputManager(IOBInputManager* mgr) {
    if (mgr) mgr->AddRef();
    if (m_mgr) m_mgr->Release();
    m_mgr = mgr;
    return S_OK;
}

HRESULT CXmbViewer::ReleaseInputManager() {
    IOBInputManager* mgr = m_mgr;
    // The member is cleared before the release, so nothing reached from Release can find the old
    // pointer here.
    m_mgr = nullptr;
    if (mgr) mgr->Release();
    return S_OK;
}
