// A leaf item that runs a shell command line when activated and fades the
// menu back in once it has ended; also the base of the file items.
//
// The command runs through the system shell as given: a host that builds it
// from a file name quotes that name first (QuoteForShell).
#pragma once

#include <string>

#include "XmbItems/ob_base_sub_menu_item.h"

class COBXmbSystemCallItem : public COBBaseSubMenuItem {
public:
    COBXmbSystemCallItem(IOBXmbGuiManager* manager, const char* image, const char* activeImage, const char* label,
                         const char* command, float x, float y, float depth, int alpha, bool active);

    // Waits for the command; its exit status is not looked at.
    HRESULT Activate() override;
    HRESULT DrawLabel(IDirectFBSurface* target, const DFBRectangle* rc) override;

protected:
    ~COBXmbSystemCallItem() override = default;

    std::string m_strCommand;
};

// `text` in single quotes for the system shell, embedded quotes escaped.
std::string QuoteForShell(const std::string& text);
