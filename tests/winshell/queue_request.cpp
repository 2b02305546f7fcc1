// Sends requests to a running program's command queue, as the system's other
// processes do, without waiting for the program beyond its queue (two
// minutes at most):
//   queue_request set COUNT      sets "Early0".."Early<COUNT-1>" to "value0"..
//   queue_request get COUNT      asks for them, prints "asked", then waits for
//                                the answers (two minutes each at most) and
//                                prints how many came back with their value
//   queue_request box TITLE TEXT asks for a message box; no answer is awaited
#include <cstdio>
#include <cstdlib>
#include <string>

#include "queue_client.h"

namespace {

constexpr int kWaitMs = 120000;

std::string Name(int i) { return "Early" + std::to_string(i); }
std::string Value(int i) { return "value" + std::to_string(i); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: queue_request set|get COUNT | box TITLE TEXT\n");
        return 2;
    }
    CQueueClient client;
    if (client.WaitForServer(kWaitMs) < 0) {
        std::fprintf(stderr, "no command queue\n");
        return 1;
    }
    const std::string verb = argv[1];
    if (verb == "box") {
        return argc > 3 && client.AskMessageBox(argv[2], argv[3], 0) ? 0 : 1;
    }
    const int count = std::atoi(argv[2]);
    if (verb == "set") {
        for (int i = 0; i < count; ++i) {
            if (!client.SetSetting(Name(i).c_str(), Value(i).c_str())) {
                std::fprintf(stderr, "set %d not sent\n", i);
                return 1;
            }
        }
        return 0;
    }
    if (verb != "get") return 2;
    for (int i = 0; i < count; ++i) {
        if (!client.AskSetting(Name(i).c_str())) {
            std::fprintf(stderr, "get %d not sent\n", i);
            return 1;
        }
    }
    std::printf("asked\n");
    std::fflush(stdout);
    // The server answers one request after the other.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        std::string answer;
        if (!client.WaitReply(kWaitMs, &answer)) {
            std::fprintf(stderr, "no answer for %s\n", Name(i).c_str());
            return 1;
        }
        if (answer == Value(i)) ++kept;
    }
    std::printf("%d\n", kept);
    return 0;
}
