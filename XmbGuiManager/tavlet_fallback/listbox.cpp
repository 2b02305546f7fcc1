// Placeholder until tavlet_listbox.cpp is in place: list operations are
// not available.
#include "tavlet.h"

// Each call here that returns a result fails with E_NOTIMPL and leaves its out parameters
// unwritten, so a caller must test the result before it reads an index, a string or a count.
HRESULT CTavlet::AddString(const char*, int*) { return E_NOTIMPL; }
HRESULT CTavlet::InsertString(int, const char*, int*) { return E_NOTIMPL; }
HRESULT CTavlet::SetString(int, const char*) { return E_NOTIMPL; }
HRESULT CTavlet::GetString(int, const char**) { return E_NOTIMPL; }
HRESULT CTavlet::SetItemData(int, DWORD) { return E_NOTIMPL; }
HRESULT CTavlet::GetItemData(int, DWORD*) { return E_NOTIMPL; }
HRESULT CTavlet::DeleteString(int) { return E_NOTIMPL; }
HRESULT CTavlet::ResetContent() { return E_NOTIMPL; }
HRESULT CTavlet::SetCurSel(int) { return E_NOTIMPL; }
HRESULT CTavlet::GetCurSel(int*) { return E_NOTIMPL; }
HRESULT CTavlet::SetHotItem(int) { return E_NOTIMPL; }
HRESULT CTavlet::GetHotItem(int*) { return E_NOTIMPL; }
HRESULT CTavlet::SetTopIndex(int) { return E_NOTIMPL; }
HRESULT CTavlet::GetTopIndex(int*) { return E_NOTIMPL; }
HRESULT CTavlet::GetCount(int*) { return E_NOTIMPL; }
HRESULT CTavlet::GetVisibleCount(int*) { return E_NOTIMPL; }
HRESULT CTavlet::SetItemHeight(int) { return E_NOTIMPL; }
HRESULT CTavlet::SetDropListStateImages(IDirectFBSurface*, IDirectFBSurface*, IDirectFBSurface*) {
    return E_NOTIMPL;
}
// These four void functions do nothing and cannot say so: a caller gets no sign of failure from
// them and learns of it from the calls that return a result, such as DropListOpen below.
void CTavlet::ListBoxCreate(ITavletTheme*) {}
void CTavlet::DropListCreate() {}
void CTavlet::ListBoxFontChanged() {}
void CTavlet::ListBoxBordersChanged() {}
HRESULT CTavlet::DropListOpen() { return E_NOTIMPL; }
