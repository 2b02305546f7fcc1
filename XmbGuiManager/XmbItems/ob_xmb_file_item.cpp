/*
 * Shows a file as a menu entry with its date and size under the label. The constructor reads the
 * file's status once and keeps both texts, so drawing needs no file access and later changes to
 * the file do not appear. Drawing and the refreshed area both start from LabelOffset, which keeps
 * them aligned while the item changes size.
 */
#include "XmbItems/ob_xmb_file_item.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "OBResourceManager.h"
#include "XmbItems/ob_xmb_motion.h"

using namespace xmb;

// A unit is kept up to 1200, not 1024: 1200 gives "1200.00Byte" and 1201 gives "1.17KB". 1300000
// bytes are 1269.53 KB, still above 1200, so the result is "1.24MB". TB is the last unit, whatever
// the number.
std::string FormatFileSize(long long bytes) {
    static const char* const kUnits[] = {"Byte", "KB", "MB", "GB", "TB"};
    int unit = 0;
    float v = (float)bytes;
    if (bytes > 1200) {
        unit = 1;
        v = (float)bytes / 1024.0f;
        while (unit < 4 && v > 1200) {
            ++unit;
            v = v / 1024.0f;
        }
    }
    char text[64];
    snprintf(text, sizeof text, "%3.2f%s", v, kUnits[unit]);
    return text;
}

std::string FormatFileDate(time_t when) {
    struct tm broken;
    if (!gmtime_r(&when, &broken)) return std::string();
    char text[64];
    size_t n = strftime(text, sizeof text, "%Y/%m/%d %X", &broken);
    // strftime returns 0 when the text does not fit, and the cut below needs at least three
    // characters. In the C locale the text has 19 characters, and dropping ":ss" leaves 16.
    if (n < 3) return std::string();
    text[n - 3] = 0;  // the seconds of %X go
    return text;
}

COBXmbFileItem::COBXmbFileItem(IOBXmbGuiManager* manager, const char* image, const char* activeImage,
                               const char* path, const char* label, const char* command, float x, float y,
                               float depth, int alpha, bool active)
    : COBXmbSystemCallItem(manager, image, activeImage, label, command, x, y, depth, alpha, active),
      m_strFilename(path ? path : "") {
    // The information font is optional; without it DrawFileLabel stops after the label.
    CComPtr<IOBXmbResourceManager> resources;
    if (manager &&
        SUCCEEDED(manager->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources))) &&
        resources && FAILED(resources->LoadFont("Info", &m_pInfoFont)))
        m_pInfoFont = nullptr;
    // A file whose status cannot be read shows neither line.
    struct stat st;
    if (!m_strFilename.empty() && stat(m_strFilename.c_str(), &st) == 0) {
        m_strFileSize = FormatFileSize((long long)st.st_size);
        m_strFileDate = FormatFileDate(st.st_mtime);
    }
}

COBXmbFileItem::~COBXmbFileItem() {
    if (m_pInfoFont) m_pInfoFont->Release(m_pInfoFont);
}

HRESULT STDMETHODCALLTYPE COBXmbFileItem::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBXmbFileItem) return OBAnswerInterface<IOBXmbFileItem>(this, out);
    return COBXmbSystemCallItem::QueryInterface(iid, out);
}

// The pointer refers to the item's own string, so it must not be freed or used after the item is
// gone.
HRESULT COBXmbFileItem::GetFileName(const char** name) {
    if (!name) return E_INVALIDARG;
    *name = m_strFilename.c_str();
    return S_OK;
}

HRESULT COBXmbFileItem::SetPresentationMode(EPMode mode) {
    m_mode = mode;
    CalculateCurrentDestination();
    return S_OK;
}

// Half the width plus 10, but at least 90: width 141 gives 90 and 282 gives 151. At 160 both
// branches meet at 90, so the label does not jump.
int COBXmbFileItem::LabelOffset() const { return m_fWidth / 2 > 80 ? (int)(m_fWidth / 2 + 10) : 90; }

void COBXmbFileItem::DrawFileLabel(IDirectFBSurface* target, unsigned char infoAlpha, const std::string& firstLine,
                                   const std::string& secondLine) const {
    if (!m_pFont) return;
    const DFBSurfaceTextFlags top = (DFBSurfaceTextFlags)(DSTF_TOP | DSTF_LEFT);
    float x0 = m_fx + LabelOffset();
    target->SetFont(target, m_pFont);
    target->SetDrawingFlags(target, DSDRAW_BLEND);
    // An inactive item gets its label alone, at about half its opacity (255 becomes 128), with no
    // shadow or information lines.
    if (!m_bActive) {
        target->SetColor(target, 255, 255, 255, (unsigned char)(int)(m_fAlpha * 128 / 255));
        target->DrawString(target, m_str.c_str(), -1, MapX((int)x0), MapY(m_fy - 15), top);
        return;
    }
    unsigned char a = AlphaByte(m_fAlpha);
    target->SetColor(target, 0, 0, 0, a);
    target->DrawString(target, m_str.c_str(), -1, MapX((int)(x0 + 2)), MapY(m_fy - 15 + 2), top);
    target->SetColor(target, 255, 255, 255, a);
    target->DrawString(target, m_str.c_str(), -1, MapX((int)x0), MapY(m_fy - 15), top);
    if (!m_pInfoFont) return;
    target->SetFont(target, m_pInfoFont);
    // The information lines use the given alpha as it is, not scaled by the item's own opacity.
    target->SetColor(target, 255, 255, 255, infoAlpha);
    target->DrawString(target, firstLine.c_str(), -1, MapX((int)x0), MapY(m_fy - 15 + 30), top);
    target->DrawString(target, secondLine.c_str(), -1, MapX((int)x0), MapY(m_fy - 15 + 55), top);
}

// 302 units leave room for a label of 300 and its shadow of 2; 80 units reach 25 past the top of
// the second information line.
DFBRectangle COBXmbFileItem::LabelColumn() const {
    return {MapX((int)(m_fx + LabelOffset())), MapY(m_fy - 15), MapX(302), MapY(80)};
}

HRESULT COBXmbFileItem::Clock() {
    // Read before the base call, which may end the motion; the last step would otherwise go
    // without a refresh. The old area is refreshed to clear it, the new one to show the text.
    bool moving = m_bChanging != FALSE;
    DFBRectangle before = LabelColumn();
    HRESULT hr = COBXmbSystemCallItem::Clock();
    if (moving) {
        DFBRectangle rects[2] = {before, LabelColumn()};
        Invalidate(rects, 2);
    }
    return hr;
}

HRESULT COBXmbFileItem::DrawLabel(IDirectFBSurface* target, const DFBRectangle*) {
    if (!target) return E_INVALIDARG;
    DrawFileLabel(target, 128, m_strFileDate, m_strFileSize);
    return S_OK;
}
