/*
 * Runs web requests side by side on one libcurl multi handle and hands their replies to callbacks.
 * Send sets up an easy handle, stores its Transfer in a map keyed by that handle and returns. Poll
 * moves the transfers on, during which curl calls OnData to gather the body, then takes the
 * finished ones out of the map and answers them. Curl keeps raw pointers into a Transfer, so it
 * has to outlive its easy handle. The map has no lock, so Send and Poll belong on one thread.
 */
#include "platform/net/WebClient.h"

#include <curl/curl.h>
#include <sys/utsname.h>

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "platform/engine/Log.h"
#include "platform/engine/Services.h"

namespace {
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Reads a setting in seconds and returns milliseconds: 2.5 gives 2500, while text or a negative
// number gives `fallbackMs`.
long SecondsSetting(const char* path, long fallbackMs) {
    Json v = Services::Setting(path, Json());
    if (!v.is_number()) return fallbackMs;
    double s = v.get<double>();
    // Zero would mean "no limit" to curl; a stalled service must never hold a request.
    if (!std::isfinite(s) || s <= 0) return fallbackMs;
    // Capped before the conversion, so a huge setting cannot overflow the long: 7200 gives
    // 3600000.
    return static_cast<long>(std::min(s, 3600.0) * 1000);
}

struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string postBody;
    std::string body;
    bool tooLarge = false;
    bool image = false;
    WebClient::Callback callback;
    char errorText[CURL_ERROR_SIZE] = {};
};

// Curl may call this many times per reply, with `size * count` new bytes each time. Returning
// fewer than it was given makes curl fail the transfer. A body of exactly kMaxReplyBytes still
// passes.
size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->body.size() + n > WebClient::kMaxReplyBytes) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    t->body.append(data, n);
    return n;
}
}  // namespace

WebSettings WebSettings::FromConfig() {
    WebSettings s;
    Json ca = Services::Setting("web.ca_file", "");
    if (ca.is_string()) s.caFile = ca.get<std::string>();
    s.connectTimeoutMs = SecondsSetting("web.connectTimeoutSeconds", s.connectTimeoutMs);
    s.totalTimeoutMs = SecondsSetting("web.timeoutSeconds", s.totalTimeoutMs);
    return s;
}

struct WebClient::Impl {
    CURLM* multi = nullptr;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers;

    // Requests still running are dropped without their callbacks. Each easy handle leaves the
    // multi handle before it is freed, and the multi handle goes last.
    ~Impl() {
        for (auto& [easy, t] : transfers) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            curl_slist_free_all(t->headers);
        }
        if (multi) curl_multi_cleanup(multi);
    }
};

WebClient::WebClient() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
WebClient::~WebClient() = default;

WebClient* WebClient::Current() {
    Engine* e = Engine::Current();
    return e ? e->GetSystem<WebClient>() : nullptr;
}

size_t WebClient::inFlight() const {
    return impl_->transfers.size();
}

// Percent-encodes every byte outside the unreserved set, so a space becomes %20 and a two-byte
// UTF-8 letter becomes two escapes. The unsigned char keeps `c >> 4` within 0 to 15 for bytes
// above 127.
std::string WebClient::Escape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string WebClient::EncodeForm(const WebForm& form) {
    std::string out;
    for (const auto& [name, value] : form) {
        // Each pair adds at least '=', so the separator is right even after an empty name and
        // value.
        if (!out.empty()) out += '&';
        out += Escape(name) + '=' + Escape(value);
    }
    return out;
}

void WebClient::Send(WebRequest request, Callback callback) {
    GlobalInit();
    if (!impl_->multi) impl_->multi = curl_multi_init();
    WebSettings settings = WebSettings::FromConfig();
    auto t = std::make_unique<Transfer>();
    t->easy = curl_easy_init();
    t->callback = std::move(callback);
    t->image = request.image;
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    // https only, never followed elsewhere: a redirect could lead a form to another host.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, settings.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, settings.totalTimeoutMs);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "vialcaster/" VIALCASTER_VERSION);
    if (request.post) {
        // Curl does not copy POSTFIELDS, so the text lives in the Transfer rather than in a local.
        t->postBody = EncodeForm(request.form);
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->postBody.c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(t->postBody.size()));
        request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    }
    // Without this curl waits a second for a "100 Continue" before sending a large form.
    request.headers.push_back("Expect:");
    for (const auto& h : request.headers)
        t->headers = curl_slist_append(t->headers, h.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    CURLMcode rc = curl_multi_add_handle(impl_->multi, e);
    if (rc != CURLM_OK) {
        // Still answered in a later frame, as every other failure.
        WebReply reply;
        reply.error = curl_multi_strerror(rc);
        curl_easy_cleanup(e);
        curl_slist_free_all(t->headers);
        // Moved out because `t` ends with this function, before the posted call runs.
        Callback cb = std::move(t->callback);
        if (Engine* eng = Engine::Current())
            eng->Post([cb, reply] {
                if (cb) cb(reply);
            });
        return;
    }
    // Moving the unique_ptr leaves the Transfer at its address, so the pointers given to curl
    // above stay valid.
    impl_->transfers.emplace(e, std::move(t));
}

void WebClient::Poll() {
    if (!impl_->multi || impl_->transfers.empty()) return;
    int running = 0;
    curl_multi_perform(impl_->multi, &running);
    std::vector<std::pair<std::unique_ptr<Transfer>, CURLcode>> done;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = impl_->transfers.find(msg->easy_handle);
        if (it == impl_->transfers.end()) continue;
        // The result is copied now because `msg` does not survive curl_multi_remove_handle below.
        // Leaving the map first also lets a callback's Send insert into it freely.
        done.emplace_back(std::move(it->second), msg->data.result);
        impl_->transfers.erase(it);
    }
    // Callbacks last: they may start new transfers.
    for (auto& [t, code] : done) {
        WebReply reply;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &reply.status);
        reply.body = std::move(t->body);
        // Tested before `code`, since the abort in OnData also arrives as a curl error, with a
        // less telling text.
        if (t->tooLarge) {
            reply.error = "reply larger than " + std::to_string(kMaxReplyBytes) + " bytes";
        } else if (code != CURLE_OK) {
            reply.error = t->errorText[0] ? t->errorText : curl_easy_strerror(code);
            // A status may already have come in before the failure, as when a timeout cuts the
            // body short.
            reply.status = 0;
        } else if (reply.status >= 400) {
            reply.error = "HTTP " + std::to_string(reply.status);
        } else if (t->image) {
            reply.image = DecodeImage(reply.body);
            if (!reply.image) reply.error = "the reply is not a PNG or JPEG image";
        }
        // The handle and headers are released before the callback runs, which needs only `reply`.
        curl_multi_remove_handle(impl_->multi, t->easy);
        curl_easy_cleanup(t->easy);
        curl_slist_free_all(t->headers);
        if (t->callback) t->callback(reply);
    }
}

std::string DeviceOperatingSystem() {
    utsname u{};
    if (uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}
