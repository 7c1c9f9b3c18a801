#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vialcaster %s\n", VIALCASTER_VERSION);
        return 0;
    }
    std::fprintf(stderr, "vialcaster: not playable yet\n");
    return 1;
}
