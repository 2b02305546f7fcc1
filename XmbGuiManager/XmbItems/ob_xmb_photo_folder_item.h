// The tree item that browses one folder for pictures: its children are the
// visible sub-folders (again photo-folder items) followed by the pictures
// (photo items), each group in natural name order. Choosing a picture writes
// the photo playlist and hands the picture show to the host's widget.
#pragma once

#include <sys/stat.h>

#include <string>

#include "XmbItems/ob_base_tree_item.h"

class COBXmbPhotoFolderItem : public COBBaseTreeItem, public IOBXmbFileItem {
public:
    COBXmbPhotoFolderItem(IOBXmbGuiManager* manager, IOBXmbTreeItemCallback* parent, const char* image,
                          const char* activeImage, const char* label, const char* folder, float x, float y,
                          float depth, int alpha, bool active, bool ownConsumer);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return COBBaseTreeItem::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return COBBaseTreeItem::Release(); }

    // Rebuilds the children when the folder changed, then opens.
    HRESULT Activate() override;
    HRESULT Process(const char* record) override;
    HRESULT DrawLabel(IDirectFBSurface* target, const DFBRectangle* rc) override;
    HRESULT SetPosition(int x, int y, int w, int h, int alpha, BOOL active) override;
    HRESULT Clock() override;

    HRESULT GetFileName(const char** name) override;
    HRESULT SetPresentationMode(EPMode) override { return S_OK; }

    const std::string& CountText() const { return m_strSubFileInfo; }
    const std::string& DrawnLabel() const { return m_strExtName; }
    int FolderCount() const { return m_nFolderCount; }
    bool IsEmpty() const { return m_bIsEmpty; }

protected:
    ~COBXmbPhotoFolderItem() override = default;

    HRESULT Populate() override;
    HRESULT ActivateSubItem() override;

    // The folder test and the picture test of one directory entry.
    bool IsFolderEntry(const char* name, bool isDirectory) const;
    bool IsPictureEntry(const char* name, bool isDirectory) const;
    // Counts sub-folders and pictures into the count texts.
    void LoadFileInfo();
    // The names in the folder that pass the test, in strcmpex order.
    std::vector<std::string> SortedEntries(bool folders) const;
    // Screen area of the icon and its label lines.
    DFBRectangle LabelArea() const;

    std::string m_strFolder;
    std::string m_strExtName;
    char m_filetype4[6] = ".jpeg";
    char m_filetype3[17] = ".png.jpg.gif.bmp";
    int m_nFolderCount = 0;
    std::string m_strSubFileInfo;
    std::string m_strSubFileCount;
    std::string m_strSubFolderCount;
    int m_nLabelLength = 0;
    int m_nLabelHeight = 0;
    struct stat m_stat;
};

// The language string with its first "%d" replaced by `count`; anything else
// in it is shown as it stands.
std::string FormatCountText(const char* text, int count);
