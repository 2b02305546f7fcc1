// A leaf item that opens into a column of child items of its own: when
// activated it reports one level deeper to its parent, takes the input and
// lays its children out in the middle of the screen; the keys then move
// through them, Enter activates the current one and Escape or Back closes
// the level again. Children can be tree items themselves.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "OBInput.h"
#include "XmbItems/ob_xmb_base_sub_menu_item.h"

class COBXmbBaseTreeItem : public COBXmbBaseSubMenuItem,
                           public IOBXmbTreeItemCallback,
                           public IOBInputConsumer,
                           public IOBXmbTreeItem {
public:
    // `parent` is the category or tree item that holds this one; a null
    // parent makes the level changes go nowhere.
    COBXmbBaseTreeItem(IOBXmbGuiManager* manager, IOBXmbTreeItemCallback* parent, const char* image,
                       const char* activeImage, const char* label, float x, float y, float depth, int alpha,
                       bool active, bool ownConsumer);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return COBXmbBaseSubMenuItem::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return COBXmbBaseSubMenuItem::Release(); }

    HRESULT Clock() override;
    HRESULT Draw(IDirectFBSurface* target, const DFBRectangle* rc) override;
    HRESULT SetDestination(int x, int y, int w, int h, int alpha, BOOL active) override;
    HRESULT Activate() override;
    HRESULT Close() override;
    HRESULT Fade(BOOL fadeOut) override;

    HRESULT AttachInputManager(IOBInputManager* mgr) override;
    HRESULT ReleaseInputManager() override;
    HRESULT Process(const char* record) override;
    HRESULT OnFocus() override;
    HRESULT OnLostFocus() override;
    HRESULT LeaveInputManager() override;

    HRESULT PushDown() override;
    HRESULT PopUp() override;
    HRESULT Browse(const char* path) override;

    void InsertItem(unsigned index, IOBXmbItem* item);
    unsigned GetItemCount();
    void RemoveItem(unsigned index);
    void RemoveItem(IOBXmbItem* item);

    int CurrentSubItem() const { return m_nSubItem; }
    int Level() const { return m_nCurLevel; }
    BOOL IsOpen() const { return m_bActivated; }
    void ForEachSubItem(const std::function<void(IOBXmbItem*)>& visit);

    IOBInputConsumer* ConsumerPart() { return static_cast<IOBInputConsumer*>(this); }

protected:
    ~COBXmbBaseTreeItem() override;

    virtual HRESULT Populate() { return S_OK; }
    virtual HRESULT SetSubItemDestination();
    virtual HRESULT SetSubItemPosition();
    int SubItemTop(int i) const;
    virtual HRESULT InitSubItemPosition(unsigned index);

    HRESULT PassInputToChild(const char* record);
    HRESULT PassLeaveInputManagerToChild();
    // Makes the child after (+1) or before (-1) the current one current.
    void StepSubItem(int step);
    // Hands the focus to the widget at the bottom of the screen.
    void HandFocusDown();
    // The tree item's own input handling at level 0.
    HRESULT ProcessAtLevel0(const char* record);

    IOBXmbTreeItemCallback* m_treeCallback = nullptr;
    IOBInputManager* m_inputMgr = nullptr;
    IDirectFBFont* m_pInfoFont = nullptr;
    std::vector<IOBXmbItem*> m_vxSubItems;
    int m_nSubItem = -1;
    int m_nCurLevel = 0;
    BOOL m_bActivated = FALSE;
    bool m_bIsEmpty = false;
    bool m_bFocused = false;
    bool m_bFade = false;
    bool m_bOwnConsumer = false;
    std::string m_strNoMediaFile;
    std::mutex m_mutex;
};
