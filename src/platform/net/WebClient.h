#pragma once
// Secure web requests without ever blocking a frame: transfers run on libcurl's multi
// interface, advanced once per frame on the main thread, and their callbacks run there.
// Only https addresses are fetched, certificates and host names are always verified, and
// every transfer has a connect and a total time limit. Settings (read at each request):
//   "web": {"ca_file": "", "connectTimeoutSeconds": 10, "timeoutSeconds": 30}
// `ca_file` names an extra CA bundle (a self-hosted service's own certificate).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Engine.h"

using WebForm = std::vector<std::pair<std::string, std::string>>;

struct WebImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
};

struct WebRequest {
    std::string url;
    bool post = false;  // POST `form` as application/x-www-form-urlencoded, else GET
    WebForm form;
    std::vector<std::string> headers;  // "Name: value"
    bool image = false;                // decode the reply as PNG/JPEG
};

struct WebReply {
    long status = 0;    // 0 when no HTTP reply came (refused, timed out, bad certificate)
    std::string body;   // the reply text, also on an error status
    std::string error;  // empty on success; curl's text or "HTTP <status>"
    std::shared_ptr<const WebImage> image;
    bool ok() const { return error.empty(); }
};

struct WebSettings {
    std::string caFile;
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    static WebSettings FromConfig();
};

class WebClient : public EngineSystem {
public:
    using Callback = std::function<void(const WebReply&)>;
    static constexpr size_t kMaxReplyBytes = 16u << 20;

    WebClient();
    ~WebClient() override;

    // The client of the running engine; null outside one or when it has none.
    static WebClient* Current();

    // Starts a transfer and returns at once; the callback runs in a later frame.
    void Send(WebRequest request, Callback callback);
    size_t inFlight() const;
    // Advances every transfer without waiting and runs the callbacks of those finished.
    void Poll();
    void AfterUpdate() override { Poll(); }

    static std::string EncodeForm(const WebForm& form);
    static std::string Escape(const std::string& text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// PNG or JPEG bytes to RGBA; null when they are neither, or wider or taller than `maxSide`
// (checked from the header before anything is unpacked, so a small file cannot claim gigabytes).
std::shared_ptr<const WebImage> DecodeImage(const std::string& bytes, int maxSide = 4096);
// False for PNG bytes with a chunk that claims more bytes than follow it; true otherwise
// (other formats too).
bool PngChunksFit(const std::string& bytes);
// False for JPEG bytes with a Huffman table of more than 256 symbols; true otherwise.
bool JpegTablesFit(const std::string& bytes);

// The operating system as the service is told it ("Linux 6.1.0-18-amd64 x86_64").
std::string DeviceOperatingSystem();
