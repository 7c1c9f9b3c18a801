// The frame-driven web client against a local TLS service: transfers at once, finishing in
// any order; images decoded; addresses that are not https refused.

#include "platform/net/WebClient.h"

#include <gtest/gtest.h>

#include "platform/engine/Services.h"
#include "platform/render/Renderer.h"
#include "support/OnlineFixture.h"

namespace {
WebRequest Get(const std::string& url, bool image = false) {
    WebRequest r;
    r.url = url;
    r.image = image;
    return r;
}
}  // namespace

// The handlers and the tests share this fixture's members: SetUp registers the routes before
// Start, and a test then sends through web() and pumps engine until its callbacks have run.
class WebClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        Services::SetConfig({{"web", {{"ca_file", cert.certFile}, {"timeoutSeconds", 5}}}});
        engine.AddSystem(std::make_unique<WebClient>());
        // The digits in the path set the delay and come back as the body: /wait/3 sleeps 300 ms,
        // then answers "3".
        server.http().Get(R"(/wait/(\d+))", [](const httplib::Request& req,
                                               httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100 * std::stoi(req.matches[1])));
            res.set_content(req.matches[1], "text/plain");
        });
        // Capturing `this` makes the handler read png when the request arrives, so a test can fill
        // it after SetUp but must do so before sending.
        server.http().Get("/picture.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(png, "image/png");
        });
        server.http().Get("/picture.txt", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("no picture here", "text/plain");
        });
        server.Start();
    }
    void TearDown() override { Services::Reset(); }

    std::string Url(const std::string& path) { return "https://" + server.host() + path; }
    WebClient& web() { return *engine.GetSystem<WebClient>(); }

    // Order matters: cert is built from dir and server from cert, and destruction in reverse takes
    // engine down before the server it talks to.
    TempDir dir;
    TestCertificate cert{dir, "service"};
    TlsTestServer server{cert};
    Engine engine;
    std::string png;
};

TEST_F(WebClientTest, RequestsRunTogetherAndAnswerInTheOrderTheyFinish) {
    std::vector<std::string> order;
    // Sent as 3, 1, 2 with delays of 300, 100 and 200 ms, so answers one after another would come
    // back in the sending order, not as 1, 2, 3. A failed transfer records its error text, which
    // the comparison then prints.
    for (const char* n : {"3", "1", "2"})
        web().Send(Get(Url(std::string("/wait/") + n)),
                   [&](const WebReply& r) { order.push_back(r.ok() ? r.body : r.error); });
    EXPECT_EQ(web().inFlight(), 3u);
    ASSERT_TRUE(PumpUntil(
        engine, [&] { return order.size() == 3; }, 5));
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(web().inFlight(), 0u);
}

TEST_F(WebClientTest, ImagesAreDecodedAndOtherRepliesAreNoImage) {
    // Two RGBA pixels, opaque red and blue with alpha 128, so a lost alpha channel would show.
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 0, 255, 128};
    std::string err;
    ASSERT_TRUE(WritePng(dir / "p.png", rgba, 2, 1, err)) << err;
    png = ReadFileBytes(dir / "p.png");
    std::shared_ptr<const WebImage> image;
    std::string notImage;
    web().Send(Get(Url("/picture.png"), true), [&](const WebReply& r) { image = r.image; });
    web().Send(Get(Url("/picture.txt"), true), [&](const WebReply& r) { notImage = r.error; });
    // Either reply may come first, so wait for both; a picture that never arrives stops the test
    // here, before image is dereferenced.
    ASSERT_TRUE(PumpUntil(
        engine, [&] { return image && !notImage.empty(); }, 5));
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 1);
    EXPECT_EQ(image->rgba, rgba);
    EXPECT_EQ(notImage, "the reply is not a PNG or JPEG image");
}

TEST_F(WebClientTest, OnlyHttpsIsFetched) {
    std::string error;
    web().Send(Get("http://" + server.host() + "/wait/0"),
               [&](const WebReply& r) { error = r.error; });
    ASSERT_TRUE(PumpUntil(
        engine, [&] { return !error.empty(); }, 5));
    EXPECT_TRUE(server.received().empty());
}
