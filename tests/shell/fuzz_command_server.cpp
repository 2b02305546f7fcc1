// Messages of any content on the command queue, handled by the real server
// with the real settings service and input provider (DirectFB's dummy
// system), in a private IPC namespace. Every reply is one zero-terminated
// text, a setting the queue wrote reads back, and the server keeps
// answering. The input's first byte picks the message type (1 to 5), its
// second whether replies go to the fuzzer's queue; the rest is the data.
#include <sys/ipc.h>
#include <sys/msg.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ob_xml_text.h"
#include "private_ipc.h"
#include "queue_client.h"
#include "server_environment.h"
#include "tamboro_server.h"
#include "temp_dir_support.h"

int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

constexpr int kWaitMs = 10000;
const char kProbeName[] = "FuzzProbe";
const char kProbeValue[] = "answering";

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "command server broken: %s\n", what);
        std::abort();
    }
}

struct SServer {
    test_support::TempDir home;
    CServerWorld world;
    CTamboroServer server;
    CQueueClient client;
    int probeQueue = msgget(IPC_PRIVATE, IPC_CREAT | 0600);

    SServer() {
        setenv("HOME", home.Path().c_str(), 1);
        const char* failed = world.Open();
        Check(failed == nullptr, failed);
        world.settings->SetString(kProbeName, kProbeValue);
        Check(probeQueue >= 0, "probe queue");
        Check(server.Open(&world.env) == S_OK && server.QueueReady(kWaitMs), "server queue");
        Check(client.WaitForServer(kWaitMs) >= 0, "server found");
    }

    // Asks for the probe setting on a queue of its own and waits for the
    // answer: the server has then handled everything sent before.
    void Probe() {
        STamboroMsgData data = client.Request(kProbeName, nullptr);
        data.config.returnId = probeQueue;
        Check(client.Send(ETamboroMsg_GetSetting, &data, sizeof data), "probe sent");
        // A fuzzed request may name this queue for its reply too.
        STamboroMsg reply;
        do {
            ssize_t got;
            // The fuzzer's own timer interrupts the wait now and then.
            while ((got = msgrcv(probeQueue, &reply, sizeof reply.data, 0, 0)) < 0 && errno == EINTR) {
            }
            Check(got >= 0, "probe answered");
            CheckReply(reply);
        } while (std::strcmp(reply.data.mtext, kProbeValue) != 0);
    }

    static void CheckReply(const STamboroMsg& reply) {
        Check(reply.mtype == 1, "reply type");
        Check(std::memchr(reply.data.mtext, 0, sizeof reply.data.mtext) != nullptr, "reply text ends");
    }

    // Every reply waiting on the client's queue is one text within its field.
    void DrainReplies() {
        STamboroMsg reply;
        while (msgrcv(client.ReplyQueue(), &reply, sizeof reply.data, 0, IPC_NOWAIT) >= 0) CheckReply(reply);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!HasPrivateIpc() || size < 2) return 0;
    static SServer* fixture = new SServer;
    const long type = 1 + data[0] % 5;
    const bool answerHere = data[1] & 1;
    // Longer than the data field too, as a careless sender may send.
    unsigned char message[sizeof(STamboroMsgData) + 64] = {};
    const size_t length = std::min(size - 2, sizeof message);
    std::memcpy(message, data + 2, length);
    STamboroMsgData* fields = reinterpret_cast<STamboroMsgData*>(message);
    if (answerHere) fields->config.returnId = fixture->client.ReplyQueue();
    // The probe's own setting keeps its value.
    if (std::strncmp(fields->config.name, kProbeName, sizeof kProbeName) == 0) fields->config.name[0] = 'f';
    // The queue is small: wait until the message fits.
    for (int tries = 0; !fixture->client.Send(type, message, length); ++tries) {
        Check(tries < kWaitMs, "queue stays full");
        usleep(1000);
    }
    fixture->Probe();

    if (type == ETamboroMsg_SetSetting && length > 0) {
        std::string name(fields->config.name, strnlen(fields->config.name, sizeof fields->config.name - 1));
        std::string value(fields->config.value, strnlen(fields->config.value, sizeof fields->config.value - 1));
        const char* stored = fixture->world.settings->GetString(name.c_str(), nullptr);
        if (OBXmlIsName(name.c_str()) && OBXmlIsText(value.c_str()) && stored)
            Check(value == stored, "written setting reads back");
    }
    fixture->DrainReplies();
    return 0;
}
