// The ".tcsx" script files: XML documents whose root "TavletCallback" names,
// in its hook attributes, the "Function" children that run for a widget's
// messages; each function's children are its statements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OBGlobalService.h"
#include "OBXmlElement.h"

// The root element's name.
extern const char kTcsxRootName[];

// Hook attributes of the root.
extern const char kTcsxOnInit[];
extern const char kTcsxOnCommand[];
extern const char kTcsxOnFunction[];
extern const char kTcsxOnDestroy[];

// A script name ends in ".tcsx", byte for byte, with at least one byte
// before it.
bool IsTcsxScriptName(const char* name);

// Reads a script file: E_FAIL, without opening anything, for a name that is
// no script name; E_FAIL for a file that cannot be read or whose root is
// not "TavletCallback". The name is used as the path exactly as given.
HRESULT ReadTcsxScript(IXmlParser* parser, const char* path, IXmlElement** root);

// The first "Function" child of the root, in document order, whose "id" is
// the text exactly; null when there is none.
CComPtr<IXmlElement> FindScriptFunction(IXmlElement* root, const char* id);
// The function that the root's hook attribute names; null when the hook or
// its function is missing.
CComPtr<IXmlElement> FindHookFunction(IXmlElement* root, const char* hook);

// The parameter names of a function's "args", split at every comma with
// nothing trimmed (an empty name between two commas is a name too).
std::vector<std::string> ScriptParameterNames(IXmlElement* function);

// Decimal text as strtol reads it in base 10: blanks, a sign, digits up to
// the first other byte; no digits give 0 and numbers past the signed 32-bit
// range are held at its ends. A null text is 0.
int32_t ScriptDecimal(const char* text);
// The text of a number, "%d".
std::string ScriptDecimalText(int32_t value);
