#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/engine/Log.h"
#include "platform/fx/Effects.h"

extern char** environ;

namespace {

class DesktopUrlOpener : public IUrlOpener {
public:
    explicit DesktopUrlOpener(std::string program) : program_(std::move(program)) {}
    ~DesktopUrlOpener() override { Poll(); }

    bool Open(const std::string& url) override {
        // The address travels as one argument: no shell ever reads it.
        std::string arg = url;
        char* argv[] = {program_.data(), arg.data(), nullptr};
        pid_t pid = 0;
        int rc = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv, environ);
        if (rc != 0) {
            Log::Warning("OpenUrl: cannot start " + program_ + ": " + std::strerror(rc));
            return false;
        }
        children_.push_back(pid);
        return true;
    }

    // The browser launcher exits quickly; collect it without ever blocking the frame.
    void Poll() override {
        std::erase_if(children_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
    }

private:
    std::string program_;
    std::vector<pid_t> children_;
};

}  // namespace

std::unique_ptr<IUrlOpener> MakeDesktopUrlOpener(std::string program) {
    return std::make_unique<DesktopUrlOpener>(std::move(program));
}
