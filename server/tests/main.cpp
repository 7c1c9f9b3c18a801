// gtest's main, plus the set-up and clean-up steps ctest runs around all tests:
// --pg-start DIR / --pg-stop DIR start and stop the shared PostgreSQL cluster.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Support.h"

int main(int argc, char** argv) {
    if (argc == 3 &&
        (std::strcmp(argv[1], "--pg-start") == 0 || std::strcmp(argv[1], "--pg-stop") == 0)) {
        std::string dir = argv[2];
        try {
            if (std::filesystem::exists(dir)) vcs::test::PgCluster::stop(dir);
            if (std::strcmp(argv[1], "--pg-start") == 0) {
                std::filesystem::create_directories(dir);
                vcs::test::PgCluster::start(dir);
                std::printf("PostgreSQL test cluster on %s\n", dir.c_str());
            }
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
