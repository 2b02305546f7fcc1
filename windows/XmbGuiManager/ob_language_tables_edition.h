// The language tables as a Windows build reads them.
#pragma once

// The installer's main table brings parts in with Include elements; the
// earlier build reads it as one plain document.
#ifdef WELKARA
constexpr bool kOBLanguageTablesInclude = false;
#else
constexpr bool kOBLanguageTablesInclude = true;
#endif
