/*
 * Runs a command line in the shell and waits for it, so the thread that calls Activate stands
 * still until the command ends.
 */
#include "XmbItems/ob_xmb_system_call_item.h"

#include <cstdlib>

#include "XmbItems/ob_xmb_motion.h"

using namespace xmb;

COBXmbSystemCallItem::COBXmbSystemCallItem(IOBXmbGuiManager* manager, const char* image, const char* activeImage,
                                           const char* label, const char* command, float x, float y, float depth,
                                           int alpha, bool active)
    : COBBaseSubMenuItem(manager, image, activeImage, label, x, y, depth, alpha, active),
      m_strCommand(command ? command : "") {}

HRESULT COBXmbSystemCallItem::Activate() {
    // An empty command is skipped. Only -1, when no child process could be made or waited for, is
    // reported; the menu fades back in either way.
    if (!m_strCommand.empty() && system(m_strCommand.c_str()) == -1) perror(m_strCommand.c_str());
    if (m_pXmbGuiMgr) m_pXmbGuiMgr->Fade(FALSE, TRUE);
    return S_OK;
}

HRESULT COBXmbSystemCallItem::DrawLabel(IDirectFBSurface* target, const DFBRectangle*) {
    if (!target || !m_pFont) return S_OK;
    unsigned char a = AlphaByte(m_fAlpha);
    target->SetFont(target, m_pFont);
    target->SetDrawingFlags(target, DSDRAW_BLEND);
    DrawLeafLabel(target, m_bActive != FALSE, a);
    return S_OK;
}

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string QuoteForShell(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}
