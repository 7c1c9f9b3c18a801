// The device page in a real browser: headless Chromium, driven over its
// DevTools pipe, types the code and signs up as a person would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "Support.h"

namespace vcs::test {
namespace {

// Starts headless Chromium as a child process and talks to it in JSON messages over two pipes,
// then uses it to walk through the device login. Commands go out through call(), which reads
// messages with next() until the matching reply arrives; the page helpers are all built on it. The
// test gets a code over plain HTTP, enters it in the browser and finally collects the token over
// HTTP again. It is skipped where Chromium is not installed.
const char* kChromium = "/usr/bin/chromium";

// Collects 6 bits per character and emits a byte whenever 8 are ready; bits is the number of
// collected bits minus 8. For "SGk=": S leaves bits at -2, G brings it to 4 and yields "H", k
// brings it to 2 and yields "i". Padding, line breaks and other foreign characters are skipped.
std::string fromBase64(const std::string& in) {
    std::string out;
    int value = 0, bits = -8;
    for (char c : in) {
        int d = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+'             ? 62
                : c == '/'             ? 63
                                       : -1;
        if (d < 0) continue;
        value = (value << 6) | d;
        bits += 6;
        if (bits >= 0) {
            out += static_cast<char>((value >> bits) & 0xff);
            bits -= 8;
        }
    }
    return out;
}

// Owns the child process, both pipe ends and the temporary profile. One thread at a time may use
// it, as replies and events share one buffer.
class Browser {
public:
    Browser() {
        profile_ = makeTempDir();
        int toBrowser[2], fromBrowser[2];
        if (pipe(toBrowser) != 0 || pipe(fromBrowser) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            // With --remote-debugging-pipe Chromium reads commands from descriptor 3 and writes
            // replies and events to descriptor 4.
            dup2(toBrowser[0], 3);
            dup2(fromBrowser[1], 4);
            int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::vector<std::string> args = {kChromium,
                                             "--headless",
                                             "--disable-gpu",
                                             "--no-first-run",
                                             "--disable-background-networking",
                                             "--disable-component-update",
                                             "--disable-sync",
                                             "--user-data-dir=" + profile_,
                                             "--ignore-certificate-errors",
                                             "--remote-debugging-pipe",
                                             "about:blank"};
            // Chromium refuses to start as root with its sandbox on, which matters in containers.
            if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
            std::vector<char*> argv;
            // argv points into the strings of args, so args must not change after this loop. execv
            // also needs the closing null pointer.
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(kChromium, argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and buffered output
            // that the child copied from the test process.
            _exit(127);
        }
        // The parent drops the child's ends. If it kept the write end of fromBrowser, read() could
        // never report end of file after the browser is gone.
        close(toBrowser[0]);
        close(fromBrowser[1]);
        out_ = toBrowser[1];
        in_ = fromBrowser[0];
        // These two calls go to the browser itself, because session_ is not known until the second
        // one returns. Later calls carry it to reach the page.
        target_ = call("Target.createTarget", {{"url", "about:blank"}}, false)["targetId"];
        session_ = call("Target.attachToTarget", {{"targetId", target_}, {"flatten", true}},
                        false)["sessionId"];
        call("Page.enable", nlohmann::json::object());
        call("Emulation.setDeviceMetricsOverride",
             {{"width", 390}, {"height", 844}, {"deviceScaleFactor", 1}, {"mobile", true}});
    }
    ~Browser() {
        // kill with -1 would signal every process this user may signal, hence the test. The
        // browser is reaped before its profile is removed, so it no longer writes there.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
        close(in_);
        removeTree(profile_);
    }

    // Sends one command and waits for the reply with the same id. Messages read on the way are
    // dropped, events included, so waitForEvent sees only events that follow the last reply. An
    // error reply is thrown with the method's name.
    nlohmann::json call(const std::string& method, const nlohmann::json& params,
                        bool inPage = true) {
        nlohmann::json msg = {{"id", ++lastId_}, {"method", method}, {"params", params}};
        if (inPage) msg["sessionId"] = session_;
        std::string text = msg.dump();
        // A zero byte ends each message in both directions; next() splits on it.
        text += '\0';
        if (write(out_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("the browser closed its pipe");
        for (;;) {
            nlohmann::json reply = next();
            // Events carry no id and count as 0 here. Ids start at 1, so an event is never taken
            // for a reply.
            if (reply.value("id", 0) == lastId_) {
                if (reply.contains("error"))
                    throw std::runtime_error(method + ": " + reply["error"].dump());
                return reply["result"];
            }
        }
    }
    // The 30-second limit in next() applies to each message, so a steady flow of other events can
    // make the whole wait longer.
    void waitForEvent(const std::string& method) {
        for (;;)
            if (next().value("method", "") == method) return;
    }
    void open(const std::string& url) {
        call("Page.navigate", {{"url", url}});
        waitForEvent("Page.loadEventFired");
    }
    // returnByValue makes the browser send the result as JSON instead of a handle to an object in
    // the page.
    nlohmann::json eval(const std::string& expression) {
        return call("Runtime.evaluate",
                    {{"expression", expression}, {"returnByValue", true}})["result"]["value"];
    }
    void type(const std::string& elementId, const std::string& text) {
        // Input.insertText writes to whatever has the focus, so the field is focused first.
        eval("document.getElementById('" + elementId + "').focus()");
        call("Input.insertText", {{"text", text}});
    }
    void click(const std::string& elementId) {
        // Finds the middle of the element in viewport coordinates: x 20 and width 100 give 70.
        // Nothing scrolls, so the element must lie within the 390 by 844 view.
        auto r = eval("(() => { const r = document.getElementById('" + elementId +
                      "').getBoundingClientRect(); return {x: r.x + r.width / 2, y: r.y + "
                      "r.height / 2}; })()");
        for (const char* kind : {"mousePressed", "mouseReleased"})
            call("Input.dispatchMouseEvent", {{"type", kind},
                                              {"x", r["x"]},
                                              {"y", r["y"]},
                                              {"button", "left"},
                                              {"clickCount", 1}});
    }
    void screenshot(const std::string& path) {
        auto shot = call("Page.captureScreenshot", {{"format", "png"}});
        std::ofstream(path, std::ios::binary) << fromBase64(shot["data"]);
    }

private:
    // Returns the next whole message. A read may bring half a message or several, so what follows
    // the zero byte stays in buffer_ for the next call.
    nlohmann::json next() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            size_t end = buffer_.find('\0');
            if (end != std::string::npos) {
                std::string text = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return nlohmann::json::parse(text);
            }
            // Recomputed on each pass, so a message arriving in small pieces does not extend the
            // deadline. The left <= 0 test comes before poll, which would wait forever on a
            // negative timeout.
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
            pollfd p{in_, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, left) <= 0)
                throw std::runtime_error("the browser did not answer in time");
            char chunk[65536];
            ssize_t n = read(in_, chunk, sizeof chunk);
            if (n <= 0) throw std::runtime_error("the browser closed its pipe");
            buffer_.append(chunk, n);
        }
    }

    int pid_ = -1, out_ = -1, in_ = -1, lastId_ = 0;
    std::string profile_, target_, session_, buffer_;
};

TEST(DevicePageInABrowser, ACodeTypedOnThePageFinishesTheDeviceLogin) {
    if (!std::filesystem::exists(kChromium))
        GTEST_SKIP() << "chromium is not installed (make deps-browser installs it)";
    TestService svc("sqlite");
    Client http = svc.client();
    auto code = http.post("/vialcaster/social/device/code", {{"client_id", "vialcaster"}}).json();
    std::string shots =
        std::getenv("VIALCASTER_SHOT_DIR") ? std::getenv("VIALCASTER_SHOT_DIR") : svc.dir;

    Browser browser;
    browser.open(code["verification_uri"]);
    EXPECT_EQ(browser.eval("document.title"), "Vialcaster sign-in");
    browser.screenshot(shots + "/device-page.png");
    browser.type("user_code", code["user_code"]);
    browser.type("name", "Ada Lovegood");
    browser.type("password", "correct horse");
    browser.click("create");
    // The click submits the form; the notice can be read once the answering page has loaded.
    browser.waitForEvent("Page.loadEventFired");
    browser.screenshot(shots + "/device-page-done.png");
    std::string notice = browser.eval("document.getElementById('notice').textContent");
    EXPECT_NE(notice.find("created and signed in"), std::string::npos) << notice;

    svc.nowMs += 3000;
    // The browser was given only the user code. The device code stays with this client, which
    // exchanges it for the token.
    Reply token = http.post("/vialcaster/social/device/token",
                            {{"client_id", "vialcaster"}, {"device_code", code["device_code"]}});
    ASSERT_EQ(token.status, 200) << token.body;
    // Asking who the token belongs to ties it to the account created in the browser.
    auto me = http.get("/vialcaster/social/me", token.json()["access_token"]).json();
    EXPECT_EQ(me["name"], "Ada Lovegood");
}

}  // namespace
}  // namespace vcs::test
