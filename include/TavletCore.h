// The widget factory and the plain entry points of the widget framework:
// start and stop, widgets from parameters or from XML descriptions (tree
// items whose named values are the element's attributes), position and size
// attributes with percentages and an origin, and the modal message box.
// Coordinates are design units of the 1024 x 600 screen.
#pragma once

#include "OBTreeItem.h"
#include "OBUnknown.h"
#include "OBXmlElement.h"
#include "OBXmbGuiManager.h"
#include "Tavlet.h"

OB_DEFINE_GUID(IID_ITavletCore, 0x6F7077B2, 0x5446, 0x4D56, 0xA6, 0x1F, 0x18, 0xD4, 0x8C, 0xA6, 0x19, 0xF1);

// Message-box style: the low four bits choose the buttons, bits 8 to 11 the
// button that has the focus first.
enum _tagETavletMessageBoxStyle : DWORD {
    ETMBStyle_BasicStyleMask = 0xF,
    ETMBStyle_Ok = 0,
    ETMBStyle_OkCancel = 1,
    ETMBStyle_AbortRetryIgnore = 2,
    ETMBStyle_YesNoCancel = 3,
    ETMBStyle_YesNo = 4,
    ETMBStyle_RetryCancel = 5,
#ifdef OB_TAVLET_LATER_EDITION
    // Up to three buttons labelled by the text's bracketed head, "[A|B|C]".
    ETMBStyle_Custom = 15,
#endif
    ETMBStyle_DefaultButtonMask = 0xF00,
    ETMBStyle_DefaultButton1 = 0x000,
    ETMBStyle_DefaultButton2 = 0x100,
    ETMBStyle_DefaultButton3 = 0x200,
    ETMBStyle_DefaultButton4 = 0x300,
};
typedef _tagETavletMessageBoxStyle ETavletMessageBoxStyle;

// The chosen button; also the control identifier of that button.
enum _tagETavletMessageBoxResult {
    ETMBResult_Ok = 0,
    ETMBResult_Yes = 1,
    ETMBResult_No = 2,
    ETMBResult_Cancel = 3,
    ETMBResult_Abort = 4,
    ETMBResult_Retry = 5,
    ETMBResult_Ignore = 6,
#ifdef OB_TAVLET_LATER_EDITION
    // The buttons of the custom set, left to right.
    ETMBResult_Custom1 = 7,
    ETMBResult_Custom2 = 8,
    ETMBResult_Custom3 = 9,
#endif
};
typedef _tagETavletMessageBoxResult ETavletMessageBoxResult;

// The factory interface and the plain entry points of the edition.
#ifdef OB_TAVLET_LATER_EDITION
#include "TavletCoreLater.h"
#else
#include "TavletCoreFirst.h"
#endif

// Starts the framework (nested calls only count): the factory under
// Domain_TavletCore, the desktop under Domain_Desktop and Domain_ToolTips
// and, in the later edition, the script console under Domain_ScriptConsole.
// The theme must already be registered under Domain_Theme.
HRESULT OBTavletInitialize(IOBXmbGuiManager* mgr);
// The matching last call closes the input-method console, if any, stops the
// script console and unregisters what OBTavletInitialize registered.
HRESULT OBTavletUninitialize();

// The factory's operations for callers outside a class. Each fails with
// E_FAIL while the framework is stopped.
HRESULT OBCreateTavlet(IOBXmbGuiManager* mgr, ETavletClass tavletClass, DWORD tavletStyle, const char* pszName,
                       int x, int y, int w, int h, float depth, ITavlet* parent, DWORD dwId, ITavletCallback* cb,
                       ITavlet** ppTavlet);
