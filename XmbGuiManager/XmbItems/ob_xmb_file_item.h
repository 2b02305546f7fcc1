// The leaf item of one file: a system-command item that also knows the
// file's path and shows its modification date and size next to its label.
#pragma once

#include <sys/types.h>

#include <string>

#include "XmbItems/ob_xmb_system_call_item.h"

class COBXmbFileItem : public COBXmbSystemCallItem, public IOBXmbFileItem {
public:
    COBXmbFileItem(IOBXmbGuiManager* manager, const char* image, const char* activeImage, const char* path,
                   const char* label, const char* command, float x, float y, float depth, int alpha, bool active);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return COBXmbSystemCallItem::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return COBXmbSystemCallItem::Release(); }

    HRESULT DrawLabel(IDirectFBSurface* target, const DFBRectangle* rc) override;
    // Also refreshes the label column with its date and size lines, which
    // reach further than the label the leaf refreshes.
    HRESULT Clock() override;

    HRESULT GetFileName(const char** name) override;
    HRESULT SetPresentationMode(EPMode mode) override;

    const std::string& SizeText() const { return m_strFileSize; }
    const std::string& DateText() const { return m_strFileDate; }
    EPMode PresentationMode() const { return m_mode; }

protected:
    ~COBXmbFileItem() override;

    // x of the label column for the current width.
    int LabelOffset() const;
    // Screen area of the label column: the label and both information lines.
    DFBRectangle LabelColumn() const;
    // The label, and while active two information lines below it at
    // `infoAlpha` in the information font (the date and size lines of a file).
    void DrawFileLabel(IDirectFBSurface* target, unsigned char infoAlpha, const std::string& firstLine,
                       const std::string& secondLine) const;

    IDirectFBFont* m_pInfoFont = nullptr;
    std::string m_strFileSize;
    std::string m_strFileDate;
    std::string m_strFilename;
    EPMode m_mode = EPMode_Normal;
};

// "1.17KB" and the like: the size in the largest unit (Byte, KB, MB, GB, TB)
// that keeps the number above 1200, two decimals.
std::string FormatFileSize(long long bytes);
// "YYYY/MM/DD hh:mm" of the time in UTC.
std::string FormatFileDate(time_t when);
