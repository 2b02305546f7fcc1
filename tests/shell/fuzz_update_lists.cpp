// Update lists of any content, read by the installer's XML reader and walked
// as its update-list task walks them: the commands run in document order,
// each entry's value is reported after its command, and the first value that
// finishes or fails is the last thing that happens.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Recovery/ob_update_progress.h"
#include "ob_xml_parser_impl.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "update list broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text((const char*)data, size);
    CComPtr<IXmlParser> parser(new CXmlParserImpl);
    CComPtr<IXmlElement> root;
    if (FAILED(parser->StringRead(text.c_str(), &root)) || !root) return 0;

    // What happens, in order: "run C" and "report K P".
    std::vector<std::string> events;
    const HRESULT walked = OBWalkUpdateList(
        root, [&](const char* command) { events.push_back(std::string("run ") + command); },
        [&](const SOBProgressLine& read) {
            events.push_back("report " + std::to_string(read.kind) + " " + std::to_string(read.percent));
        });
    Check(walked == S_OK, "every entry of a parsed list can be fetched");

    // The same from the entries themselves.
    std::vector<std::string> expected;
    for (UINT i = 0; i < root->GetChildCount(); ++i) {
        CComPtr<IXmlElement> entry;
        Check(SUCCEEDED(root->GetChildElement(i, &entry)) && entry, "entry");
        const char* command = nullptr;
        const char* progress = nullptr;
        if (SUCCEEDED(entry->GetAttribute("cmd", &command)) && command) expected.push_back(std::string("run ") + command);
        if (FAILED(entry->GetAttribute("progress", &progress)) || !progress) continue;
        const SOBProgressLine read = OBReadProgressLine(progress, SOBProgressLine::Installer);
        Check(read.kind != SOBProgressLine::Nothing, "a value always says something");
        expected.push_back("report " + std::to_string(read.kind) + " " + std::to_string(read.percent));
        const bool ends = !std::strncmp(progress, "done", 4) || !std::strncmp(progress, "100", 3) ||
                          !std::strncmp(progress, "failed", 6);
        Check(ends == (read.kind != SOBProgressLine::Percentage), "finishes or fails as the value begins");
        if (ends) break;
    }
    Check(events == expected, "the walk runs and reports as the entries say, up to the first end");
    return 0;
}
