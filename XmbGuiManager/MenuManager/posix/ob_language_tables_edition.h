// The language tables as tamboro's build reads them.
#pragma once

// The main table is read as one plain document.
constexpr bool kOBLanguageTablesInclude = false;
