// CCreateTavletCallback: the owner a layout widget is created with. When the
// widget's Create sends ETavletMessage_Create it applies the element's kind
// attributes and those of every kind, and builds the child widgets; the
// factory then replaces it with the widget's script callback (or none).
#pragma once

#include "OBXmlElement.h"
#include "TavletCore.h"

class CCreateTavletCallback final : public ITavletCallback {
public:
    // Keeps one reference to gui and element; kind is the element's text.
    // w and h: the widget's design size, the size of its images.
    CCreateTavletCallback(IOBXmbGuiManager* gui, IXmlElement* element, const char* kind, int w, int h);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // 0 after Create, 1 (not handled) for every other message.
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override;

private:
    ~CCreateTavletCallback();

    LONG m_nRef = 0;
    IOBXmbGuiManager* m_guiManager;
    IXmlElement* m_element;
    const char* m_kind;
    int m_width;
    int m_height;
};

// The kind's own attributes of a layout element on its widget (list entries
// and menu items among them); w and h are the design size of its images.
void ApplyLayoutKindAttributes(IOBXmbGuiManager* gui, IXmlElement* element, const char* kind, int w, int h,
                               ITavlet* widget);
// "color" to "uuid": the attributes every kind shares, in that order.
void ApplyLayoutCommonAttributes(IOBXmbGuiManager* gui, IXmlElement* element, ITavlet* widget);
// Every child element as a child widget, in document order; a child that
// cannot be built is left out.
void BuildLayoutChildren(IOBXmbGuiManager* gui, IXmlElement* element, ITavlet* widget);
