// Layout documents from "http://" addresses.
#pragma once

#include <string>

// Whether the address may be handed to the download program: no control
// character, blank or double quote.
bool TavletDownloadAcceptable(const char* address);
// The document at the address, through the download program; false when the
// address is refused or the download failed.
bool TavletDownload(const char* address, std::string* document);
