// vialcaster-server as a program: its own start-up, and two processes sharing
// one PostgreSQL database behind what would be a load balancer.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "Crypto.h"
#include "Support.h"

namespace vcs::test {
namespace {

// Runs the server binary as a separate process and checks it from outside, over HTTPS and through
// its exit status. The tests cover first start and restart on one data directory, certificate
// checking, two servers sharing a database, and the admin commands. Servers are started on port 0,
// so tests do not compete for a fixed port, and each client is given the certificate file it
// should trust.
const std::string kApi = "/vialcaster/mobile_api/";
const std::string kSocial = "/vialcaster/social/";

TEST(ServerProcess, StartsOnAnEmptyDataDirWithASelfSignedCertificateItPrints) {
    // The subdirectory does not exist yet, so the server has to create it.
    std::string dir = makeTempDir() + "/fresh";
    {
        // The inner block ends this server before the second one starts on the same directory.
        ServerProcess server({"--data-dir", dir, "--port", "0", "--host", "127.0.0.1"});
        EXPECT_NE(server.output.find("certificate " + dir + "/server-cert.pem"), std::string::npos)
            << server.output;
        Client c(server.port, dir + "/server-cert.pem");
        Reply basic = c.get(kApi + "GetBasicData.php");
        EXPECT_EQ(basic.status, 200);
        EXPECT_EQ(basic.json()["worlds"][0], "Grand_Garden");
    }
    // A second start keeps the certificate and key, so clients keep trusting it.
    std::ifstream before(dir + "/server-cert.pem");
    std::string cert((std::istreambuf_iterator<char>(before)), {});
    ServerProcess again({"--data-dir", dir, "--port", "0", "--host", "127.0.0.1"});
    std::ifstream after(dir + "/server-cert.pem");
    EXPECT_EQ(cert, std::string((std::istreambuf_iterator<char>(after)), {}));
    // The client trusts the file from the first start, so the reply shows that the restarted
    // server still holds the matching private key.
    EXPECT_EQ(Client(again.port, dir + "/server-cert.pem").get(kApi + "GetBasicData.php").status,
              200);
    removeTree(dir);
}

TEST(ServerProcess, AnotherCertificateIsRefusedByAVerifyingClient) {
    std::string dir = makeTempDir(), other = makeTempDir();
    writeSelfSignedCertificate(other + "/cert.pem", other + "/key.pem", "");
    ServerProcess server({"--data-dir", dir, "--port", "0", "--host", "127.0.0.1"});
    // Status 0 means that no HTTP reply came back: the client trusts a different certificate, so
    // the TLS handshake fails before any request is sent.
    EXPECT_EQ(Client(server.port, other + "/cert.pem").get(kApi + "GetBasicData.php").status, 0);
    removeTree(dir);
    removeTree(other);
}

// Logs in through the provider of `page` and polls the token from `poll`.
std::string socialLoginAcross(Client& page, Client& poll, const std::string& name) {
    auto code = page.post(kSocial + "device/code", {{"client_id", "vialcaster"}}).json();
    Reply done = page.post(kSocial + "device", {{"user_code", code["user_code"]},
                                                {"name", name},
                                                {"password", "password1"},
                                                {"action", "create"}});
    EXPECT_EQ(done.status, 200) << done.body;
    Reply token = poll.post(kSocial + "device/token",
                            {{"client_id", "vialcaster"}, {"device_code", code["device_code"]}});
    EXPECT_EQ(token.status, 200) << token.body;
    return token.json()["access_token"];
}

TEST(ServerProcess, TwoProcessesOnOnePostgresServeOneAccountAsOne) {
    std::string db = PgCluster::shared().freshDatabase();
    std::string dirA = makeTempDir(), dirB = makeTempDir();
    std::string key = dirA + "/shared.key";
    // Both servers read this key, so a token signed by one is valid at the other.
    std::ofstream(key) << toHex(randomBytes(32)) << "\n";
    writeSelfSignedCertificate(dirA + "/cert.pem", dirA + "/key.pem", "");
    // The two command lines differ only in the data directory. Database, signing key and
    // certificate are shared, as they would be behind one address.
    auto args = [&](const std::string& dir) {
        return std::vector<std::string>{"--data-dir",
                                        dir,
                                        "--db",
                                        db,
                                        "--session-key-file",
                                        key,
                                        "--cert",
                                        dirA + "/cert.pem",
                                        "--key",
                                        dirA + "/key.pem",
                                        "--port",
                                        "0",
                                        "--host",
                                        "127.0.0.1"};
    };
    ServerProcess a(args(dirA)), b(args(dirB));
    Client ca(a.port, dirA + "/cert.pem"), cb(b.port, dirA + "/cert.pem");

    std::string access = socialLoginAcross(ca, cb, "Ada");
    // A issued nothing here: B gave out the token and B also answers for it, and the login below
    // stays on B. The first upload then takes the session to A.
    std::string socialId = cb.get(kSocial + "me", access).json()["id"];
    auto login =
        cb.post(kApi + "loginorcreateuserviafacebook.php",
                {{"facebook_user_id", socialId}, {"access_token", access}, {"device_id", "phone"}})
            .json();
    std::string session = login["session_token"];
    ASSERT_FALSE(session.empty()) << login.dump();

    // Big records, each filled with its own letter, so a mix would show.
    auto record = [](char letter, int n) {
        return R"({"writer":")" + std::string(1, letter) + std::to_string(n) + R"(","pad":")" +
               std::string(200 * 1024, letter) + "\"}";
    };
    auto uploadVia = [&](Client& c, const std::string& save) {
        return c
            .post(kApi + "updateusersavedata.php",
                  {{"facebook_user_id", socialId}, {"save_data", save}, {"device_id", "phone"}},
                  session)
            .status;
    };
    ASSERT_EQ(uploadVia(ca, record('a', 0)), 200) << "a session made by B is honoured by A";

    const int rounds = 20;
    // Each thread opens its own client, so the two upload streams run at the same time without
    // sharing a connection.
    std::thread ta([&] {
        Client c(a.port, dirA + "/cert.pem");
        for (int i = 1; i <= rounds; ++i)
            EXPECT_EQ(uploadVia(c, record('a', i)), 200);
    });
    std::thread tb([&] {
        Client c(b.port, dirA + "/cert.pem");
        for (int i = 1; i <= rounds; ++i)
            EXPECT_EQ(uploadVia(c, record('b', i)), 200);
    });
    ta.join();
    tb.join();
    // The save is read back through the login reply, which carries save_data.
    auto stored = [&](Client& c) {
        return c
            .post(
                kApi + "loginorcreateuserviafacebook.php",
                {{"facebook_user_id", socialId}, {"access_token", access}, {"device_id", "phone"}})
            .json()["save_data"]
            .get<std::string>();
    };
    // How the two threads interleave is open, but each sends its rounds in order. Whichever upload
    // lands last must therefore be round 20 of one of them; an earlier round or mixed letters
    // would mean a lost or torn write.
    std::string last = stored(ca);
    EXPECT_TRUE(last == record('a', rounds) || last == record('b', rounds))
        << "the stored record is one whole last upload, starting " << last.substr(0, 40);
    // Both servers must give the same answer, so neither may serve an old copy of its own.
    EXPECT_EQ(stored(cb), last);

    // Strictly one after the other, the last one written is the one kept.
    ASSERT_EQ(uploadVia(ca, record('a', 100)), 200);
    // 100 and 101 lie above the 20 rounds, so a record left over from the threads cannot pass for
    // either of these.
    ASSERT_EQ(uploadVia(cb, record('b', 101)), 200);
    EXPECT_EQ(stored(ca), record('b', 101));
    removeTree(dirA);
    removeTree(dirB);
}

TEST(ServerProcess, AdminCommandsMakeAccountsAndFriends) {
    std::string dir = makeTempDir();
    std::string bin = VIALCASTER_SERVER_BINARY;
    // The shell pipes the password to stdin, where add-user reads its first line. The printed
    // account id is thrown away, as only the exit status counts here.
    for (const char* name : {"Ada", "Bob"})
        ASSERT_EQ(std::system(("echo password1 | " + bin + " --data-dir " + dir +
                               " admin add-user " + name + " > /dev/null")
                                  .c_str()),
                  0);
    ASSERT_EQ(std::system((bin + " --data-dir " + dir + " admin befriend Ada Bob").c_str()), 0);
    // An unknown second name has to give a failing exit status, so that scripts can notice it.
    EXPECT_NE(std::system(
                  (bin + " --data-dir " + dir + " admin befriend Ada Nobody 2>/dev/null").c_str()),
              0);
    // Without --db the commands wrote to this SQLite file, so the test can open it directly.
    auto store = openStore(dir + "/service.sqlite");
    // Looks from Bob's side although the command named Ada first, which shows that the friendship
    // was stored both ways. The size of 1 shows that the failed command added nothing to his list.
    auto friends = store->friendsOf(store->providerUserByName("Bob")->id);
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0].name, "Ada");
    removeTree(dir);
}

}  // namespace
}  // namespace vcs::test
