// Posts input records to a running program's command queue, as the system's
// other processes do: each argument is one record in hexadecimal bytes
// ("0d000000" is a Return press). Waits up to two minutes for the queue.
//   queue_post RECORD...
#include <cstdio>
#include <cstdlib>
#include <string>

#include "queue_client.h"

int main(int argc, char** argv) {
    CQueueClient client;
    if (client.WaitForServer(120000) < 0) {
        std::fprintf(stderr, "no command queue\n");
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string hex = argv[i];
        std::string record;
        for (size_t at = 0; at + 1 < hex.size(); at += 2)
            record += (char)std::strtol(hex.substr(at, 2).c_str(), nullptr, 16);
        if (hex.size() % 2 || !client.PostInput(record.data(), record.size())) {
            std::fprintf(stderr, "record %s not sent\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
