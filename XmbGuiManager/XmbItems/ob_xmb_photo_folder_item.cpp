/*
 * Lists a folder as menu children and turns the choice of a picture into a playlist and a message
 * to the host. Populate inserts the sub-folders first and the pictures after them, so an index
 * below m_nFolderCount is a folder and the rest are pictures; ActivateSubItem relies on that
 * split. The constructor counts the entries for the info line, and Activate repeats the count and
 * drops the children when the folder's modification time has changed. Counting and listing share
 * the same two entry tests, so the number shown and the children follow the same rules.
 */
#include "XmbItems/ob_xmb_photo_folder_item.h"

#include <dirent.h>

#include <algorithm>

#include <cstring>

#include "OBInputCodes.h"
#include "OBResourceManager.h"
#include "Tavlet.h"
#include "XmbItems/ob_photo_playlist.h"
#include "XmbItems/ob_xmb_item_list.h"
#include "XmbItems/ob_xmb_label.h"
#include "XmbItems/ob_xmb_motion.h"
#include "XmbItems/ob_xmb_photo_item.h"
#include "util.h"

using namespace xmb;

// The text is searched, not used as a printf format, so a stray percent sign in a language table
// does no harm. "%d folders" with 3 gives "3 folders"; a null text gives an empty string.
std::string FormatCountText(const char* text, int count) {
    std::string out = text ? text : "";
    size_t at = out.find("%d");
    if (at != std::string::npos) out.replace(at, 2, std::to_string(count));
    return out;
}

namespace {

// Whether the listing reports the entry of `folder` as a directory.
bool EntryIsDirectory(const std::string& folder, const dirent* entry) {
    // Some file systems leave the type unknown, and only then is the entry looked up. lstat does
    // not follow links, which agrees with d_type: a link to a directory counts as no directory in
    // both cases.
    if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_DIR;
    struct stat st;
    return lstat((folder + "/" + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

COBXmbPhotoFolderItem::COBXmbPhotoFolderItem(IOBXmbGuiManager* manager, IOBXmbTreeItemCallback* parent,
                                             const char* image, const char* activeImage, const char* label,
                                             const char* folder, float x, float y, float depth, int alpha,
                                             bool active, bool ownConsumer)
    : COBBaseTreeItem(manager, parent, image, activeImage, label, x, y, depth, alpha, active, ownConsumer),
      m_strFolder(folder ? folder : "") {
    memset(&m_stat, 0, sizeof m_stat);
    // A failed stat leaves all fields 0, so Activate compares against a modification time of 0.
    if (stat(m_strFolder.c_str(), &m_stat) != 0) memset(&m_stat, 0, sizeof m_stat);
    // Only this copy is shortened for drawing; m_str keeps the full label.
    m_strExtName = m_str;
    ShortenLabel(m_pFont, m_strExtName, "...");
    LoadFileInfo();
    // The wider of the two lines sets the width that is invalidated when the item moves.
    m_nLabelLength = std::max(TextWidth(m_pFont, m_strExtName), TextWidth(m_pFont, m_strSubFileInfo));
    if (m_pFont) m_pFont->GetHeight(m_pFont, &m_nLabelHeight);
}

HRESULT STDMETHODCALLTYPE COBXmbPhotoFolderItem::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBXmbFileItem) return OBAnswerInterface<IOBXmbFileItem>(this, out);
    return COBBaseTreeItem::QueryInterface(iid, out);
}

HRESULT COBXmbPhotoFolderItem::GetFileName(const char** name) {
    if (!name) return E_INVALIDARG;
    *name = m_strFolder.c_str();
    return S_OK;
}

// ---- Folder contents -------------------------------------------------------

bool COBXmbPhotoFolderItem::IsFolderEntry(const char* name, bool isDirectory) const {
    // The test for a leading dot drops "." and ".." as well as hidden folders; without it a folder
    // would list itself and its parent as children.
    if (!isDirectory || name[0] == '.') return false;
    DWORD attributes = GetFileAttributes((m_strFolder + "/" + name).c_str());
    return (attributes & (OB_FILE_ATTRIBUTE_HIDDEN | OB_FILE_ATTRIBUTE_SYSTEM)) == 0;
}

// Compares the lower-cased text from the last dot on, at most five characters with the dot.
// "Photo.JPG" gives ".jpg", four characters, which is looked for in m_filetype3; ".jpeg" has five
// and goes to m_filetype4. A name without a dot is no picture.
bool COBXmbPhotoFolderItem::IsPictureEntry(const char* name, bool isDirectory) const {
    if (isDirectory) return false;
    const char* dot = strrchr(name, '.');
    if (!dot) return false;
    char ext[6] = {0};
    size_t n = 0;
    for (; n < 5 && dot[n]; ++n) ext[n] = (dot[n] >= 'A' && dot[n] <= 'Z') ? (char)(dot[n] - 'A' + 'a') : dot[n];
    // The text starts with its only dot, and the dots in m_filetype3 stand four characters apart,
    // so a match of four characters is a whole extension. A new entry in that list must keep this
    // spacing.
    if (n == 4) return strstr(m_filetype3, ext) != nullptr;
    if (n == 5) return strstr(m_filetype4, ext) != nullptr;
    return false;
}

std::vector<std::string> COBXmbPhotoFolderItem::SortedEntries(bool folders) const {
    std::vector<std::string> names;
    DIR* dir = opendir(m_strFolder.c_str());
    // A folder that cannot be opened looks like an empty one to the caller.
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        bool isDirectory = EntryIsDirectory(m_strFolder, entry);
        if (folders ? !IsFolderEntry(entry->d_name, isDirectory) : !IsPictureEntry(entry->d_name, isDirectory))
            continue;
        // Insertion sort: the name goes in front of the first one for which strcmpex gives exactly
        // -1, and behind names that compare equal. Any other negative result would not count as
        // smaller.
        auto at = names.begin();
        while (at != names.end() && strcmpex(entry->d_name, at->c_str()) != -1) ++at;
        names.insert(at, entry->d_name);
    }
    closedir(dir);
    return names;
}

void COBXmbPhotoFolderItem::LoadFileInfo() {
    DIR* dir = opendir(m_strFolder.c_str());
    // The count texts then stay as they were, which on the first call means empty.
    if (!dir) return;
    int folders = 0, pictures = 0;
    while (dirent* entry = readdir(dir)) {
        bool isDirectory = EntryIsDirectory(m_strFolder, entry);
        if (IsFolderEntry(entry->d_name, isDirectory)) ++folders;
        if (IsPictureEntry(entry->d_name, isDirectory)) ++pictures;
    }
    closedir(dir);
    CComPtr<IOBXmbResourceManager> resources;
    if (m_pXmbGuiMgr) m_pXmbGuiMgr->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources));
    auto text = [&](const char* key, int count) {
        // The key itself is the fallback, shown when there is no resource manager or the value
        // comes back null.
        const char* value = key;
        if (resources) resources->LoadString(key, &value);
        return FormatCountText(value ? value : key, count);
    };
    // Zero, one and many have a text each, since languages differ in their plurals. Two folders
    // and one picture use "FoldersFmt" with 2 and "PictureFmt" with 1, joined by a space.
    m_strSubFolderCount = text(folders == 0 ? "NoFolder" : folders == 1 ? "FolderFmt" : "FoldersFmt", folders) + " ";
    m_strSubFileCount = text(pictures == 0 ? "NoPicture" : pictures == 1 ? "PictureFmt" : "PicturesFmt", pictures);
    m_strSubFileInfo = m_strSubFolderCount + m_strSubFileCount;
}

HRESULT COBXmbPhotoFolderItem::Populate() {
    // Counted anew on each call, because ActivateSubItem uses it as the index of the first
    // picture.
    m_nFolderCount = 0;
    for (const std::string& name : SortedEntries(true)) {
        std::string path = m_strFolder + "/" + name;
        CComPtr<COBXmbPhotoFolderItem> child(new COBXmbPhotoFolderItem(
            m_pXmbGuiMgr, this, "FolderPhoto", "FolderPhoto.Active", name.c_str(), path.c_str(), 0, 0, 2.0f, 255,
            false, false));
        ++m_nFolderCount;
        InsertItem(-1, child);
    }
    for (const std::string& name : SortedEntries(false)) {
        std::string path = m_strFolder + "/" + name;
        CComPtr<COBXmbPhotoItem> child(
            new COBXmbPhotoItem(m_pXmbGuiMgr, path.c_str(), name.c_str(), "", 0, 0, 2.0f, 255, false));
        // This does not queue a decode; the photo item does that itself once SetDestination gives
        // it a non-zero alpha.
        child->Open(m_pXmbGuiMgr);
        InsertItem(-1, child);
    }
    // A selection that was never set, below 0, moves to the first child; one that is set already
    // stays.
    if (!m_vxSubItems.empty() && m_nSubItem < 0) m_nSubItem = 0;
    if (m_vxSubItems.empty()) m_bIsEmpty = true;
    return S_OK;
}

HRESULT COBXmbPhotoFolderItem::Activate() {
    // Without children there is nothing outdated to drop, so the time is compared only when the
    // list is filled. Adding, removing or renaming an entry changes the time of a directory;
    // changing the contents of a file in it does not.
    if (!m_vxSubItems.empty()) {
        struct stat now;
        memset(&now, 0, sizeof now);
        if (stat(m_strFolder.c_str(), &now) != 0) memset(&now, 0, sizeof now);
        if (now.st_mtime != m_stat.st_mtime) {
            m_stat = now;
            CloseListItems(m_vxSubItems, m_mutex);
            LoadFileInfo();
            // The old index could lie behind the end of the new list.
            m_nSubItem = 0;
        }
    }
    return COBBaseTreeItem::Activate();
}

// ---- Input -----------------------------------------------------------------

HRESULT COBXmbPhotoFolderItem::Process(const char* record) {
    if (!record) return S_OK;
    // At any level but 0 a child has the input, so the record goes down to it unread.
    if (m_nCurLevel != 0) return PassInputToChild(record);
    unsigned char code = (unsigned char)record[0];
    if (code == 13) return ActivateSubItem();
    // Right only enters children that are tree items. On a picture it does nothing, but it still
    // counts as handled and does not reach the base; code 13 opens both kinds.
    if (code == EInputCode_Right) {
        if (m_nSubItem >= 0 && m_nSubItem < (int)m_vxSubItems.size()) {
            CComPtr<IOBXmbTreeItem> tree;
            if (SUCCEEDED(m_vxSubItems[m_nSubItem]->QueryInterface(IID_IOBXmbTreeItem,
                                                                    reinterpret_cast<void**>(&tree))) &&
                tree)
                ActivateSubItem();
        }
        return S_OK;
    }
    return COBBaseTreeItem::Process(record);
}

HRESULT COBXmbPhotoFolderItem::ActivateSubItem() {
    int i = m_nSubItem;
    if (i >= 0 && i < m_nFolderCount) return m_vxSubItems[i]->Activate();
    // From here on the choice is a picture: this leaves when there is no selection or no child
    // behind the folders.
    if ((int)m_vxSubItems.size() <= m_nFolderCount || i < 0) return S_OK;

    std::vector<std::string> paths;
    // Each picture adds exactly one element, even without a path, so that element n stays the
    // child m_nFolderCount + n. Skipping one would shift the lines of all pictures after it.
    for (size_t k = (size_t)m_nFolderCount; k < m_vxSubItems.size(); ++k) {
        CComPtr<IOBXmbFileItem> file;
        const char* name = nullptr;
        if (SUCCEEDED(m_vxSubItems[k]->QueryInterface(IID_IOBXmbFileItem, reinterpret_cast<void**>(&file))) &&
            file && SUCCEEDED(file->GetFileName(&name)) && name)
            paths.push_back(name);
        else
            paths.push_back(std::string("\n"));  // no path: kept out of the file
    }
    std::vector<int> lines;
    // With no playlist written every picture gets line -1; the input is still given up below, but
    // no show is started.
    if (!WritePhotoPlaylist(paths, &lines)) lines.assign(paths.size(), -1);
    // With 3 folders, child 5 is the third picture and takes lines[2].
    int line = lines[(size_t)(i - m_nFolderCount)];

    // Filled by the host through the address sent in the message. It stays null when there is no
    // callback or no answer; otherwise it is released at the end, also when no line is sent.
    ITavlet* widget = nullptr;
    CComPtr<ITavletCallback> callback;
    if (m_pXmbGuiMgr &&
        SUCCEEDED(m_pXmbGuiMgr->QueryInterface(IID_ITavletCallback, reinterpret_cast<void**>(&callback))) &&
        callback)
        callback->OnTavletMessage((ETavletMessage)(ETavletMessage_Custom + 4), (DWORD_PTR)&widget, 0);

    // Give up the input: the focused consumer leaves until another one holds
    // the focus, at most as often as the stack is deep.
    CComPtr<IOBInputManager> input;
    if (m_pXmbGuiMgr) m_pXmbGuiMgr->GetInputManager(&input);
    if (input) {
        CComPtr<IOBInputConsumer> focused;
        input->GetFocusedConsumer(&focused);
        ULONG depth = 0;
        input->GetConsumerCount(&depth);
        IOBInputConsumer* first = focused;
        for (ULONG tries = 0; focused && focused.p == first && tries < depth; ++tries) {
            if (FAILED(focused->LeaveInputManager())) break;
            // Emptied before its address is passed again, so that the reference held so far is
            // given back first.
            focused = nullptr;
            input->GetFocusedConsumer(&focused);
        }
    }
    if (widget) {
        // A picture left out of the playlist has no line to show.
        if (line >= 0)
            widget->SendMessage((ETavletMessage)(ETavletMessage_Custom + 1), (DWORD_PTR)line,
                                (DWORD_PTR)m_strFolder.c_str());
        widget->Release();
    }
    return S_OK;
}

// ---- Drawing ---------------------------------------------------------------

HRESULT COBXmbPhotoFolderItem::DrawLabel(IDirectFBSurface* target, const DFBRectangle*) {
    if (!target || !m_pFont) return S_OK;
    unsigned char a = AlphaByte(m_fAlpha);
    const char* text = m_strExtName.c_str();
    target->SetFont(target, m_pFont);
    target->SetDrawingFlags(target, DSDRAW_BLEND);
    if (m_bActive && !m_bActivated) {
        target->SetColor(target, 0, 0, 0, a);
        target->DrawString(target, text, -1, MapX((int)(m_fx + 50 + 2)), MapY(m_fy - 15 + 2), DSTF_TOP);
        target->SetColor(target, 255, 255, 255, a);
        target->DrawString(target, text, -1, MapX((int)(m_fx + 50)), MapY(m_fy - 15), DSTF_TOP);
        if (m_pInfoFont) {
            target->SetFont(target, m_pInfoFont);
            target->SetColor(target, 255, 255, 255, 128);
            target->DrawString(target, m_strSubFileInfo.c_str(), -1, MapX((int)(m_fx + 50)), MapY(m_fy + 15),
                               DSTF_TOP);
        }
    } else if (m_bActive) {
        target->SetColor(target, 0, 0, 0, a);
        target->DrawString(target, text, -1, MapX((int)(m_fx + 2)), MapY(m_fy + 50 + 2), DSTF_CENTER);
        target->SetColor(target, 255, 255, 255, a);
        target->DrawString(target, text, -1, MapX((int)m_fx), MapY(m_fy + 50), DSTF_CENTER);
    } else {
        target->SetColor(target, 255, 255, 255, a);
        target->DrawString(target, text, -1, MapX((int)(m_fx + m_fHeight / 2 + 20)), MapY(m_fy - 15), DSTF_TOP);
    }
    return S_OK;
}

DFBRectangle COBXmbPhotoFolderItem::LabelArea() const {
    int x = (int)m_fx, y = (int)m_fy, w = (int)m_fWidth, h = (int)m_fHeight;
    return {MapX(x - w / 2), MapY(y - h / 2), MapX(m_nLabelLength + m_fWidth / 2 + m_fx + 22),
            MapY(m_nLabelHeight + 32 + m_fy - 15)};
}

HRESULT COBXmbPhotoFolderItem::SetPosition(int x, int y, int w, int h, int alpha, BOOL active) {
    // Taken before the base changes the coordinates; both areas are invalidated so that the place
    // left behind is redrawn too.
    DFBRectangle before = LabelArea();
    COBBaseTreeItem::SetPosition(x, y, w, h, alpha, active);
    DFBRectangle after = LabelArea();
    CComPtr<IOBGraphicUniverse> universe;
    if (m_pXmbGuiMgr) m_pXmbGuiMgr->GetUniverse(&universe);
    if (universe) {
        universe->InvalidateRect(&before);
        universe->InvalidateRect(&after);
    }
    return S_OK;
}

HRESULT COBXmbPhotoFolderItem::Clock() {
    CComPtr<IOBGraphicUniverse> universe;
    if (m_pXmbGuiMgr) m_pXmbGuiMgr->GetUniverse(&universe);
    // Run before and after the base step, which can change position and alpha: the first call
    // covers the old label place, the second the new one. Each call tests m_bChanging and the
    // alpha as they are at that moment.
    auto invalidate = [&] {
        if (!universe || !m_bChanging || m_fAlpha == 0) return;
        DFBRectangle rc = {MapX(m_fWidth / 2 + m_fx + 22), MapY(m_fy - 15),
                           MapX(m_nLabelLength + m_nLabelLength / 2), MapY(m_nLabelHeight + 32)};
        universe->InvalidateRect(&rc);
    };
    invalidate();
    HRESULT hr = COBBaseTreeItem::Clock();
    invalidate();
    return hr;
}
