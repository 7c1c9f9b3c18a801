/*
 * Passes each log line to every sink in one process-wide list, in the order they were added. Sinks
 * are held by shared pointer and decide for themselves what to do with a line: store it, print it
 * to stderr or append it to a file with a time stamp. With no sink registered, lines are dropped.
 */
#include "platform/engine/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
std::vector<std::shared_ptr<ILogSink>>& Sinks() {
    // Built on first use, so logging from another file's static initializer finds a constructed
    // list.
    static std::vector<std::shared_ptr<ILogSink>> sinks;
    return sinks;
}

void Emit(LogLevel level, std::string_view text) {
    // Copy so a sink may remove itself while writing.
    auto sinks = Sinks();
    // The copied pointers also keep a removed sink alive until the loop ends. A sink added during
    // a write gets its first line from the next call.
    for (auto& s : sinks)
        s->Write(level, text);
}
}  // namespace

void CaptureLogSink::Write(LogLevel level, std::string_view text) {
    // The view is valid only during the call, so the text is copied.
    lines_.push_back({level, std::string(text)});
}

bool CaptureLogSink::Contains(std::string_view fragment) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const Line& l) { return l.text.find(fragment) != std::string::npos; });
}

bool CaptureLogSink::Contains(LogLevel level, std::string_view fragment) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
        return l.level == level && l.text.find(fragment) != std::string::npos;
    });
}

int CaptureLogSink::Count(LogLevel level) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const Line& l) { return l.level == level; }));
}

void ConsoleLogSink::Write(LogLevel level, std::string_view text) {
    if (level < minimum_) return;
    const char* prefix = level == LogLevel::Error     ? "error: "
                         : level == LogLevel::Warning ? "warning: "
                                                      : "";
    // A string_view need not end in a null, so its length is passed explicitly.
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
}

// Renaming must come before opening, since mode "w" truncates. "game.log" becomes "game.log.1",
// replacing an earlier one, so a single previous log is kept. On failure the error text is filled
// in and null returned.
std::shared_ptr<FileLogSink> FileLogSink::Open(const std::string& path, std::string& error) {
    std::rename(path.c_str(), (path + ".1").c_str());  // none yet is fine
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = "cannot write the log file " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::shared_ptr<FileLogSink>(new FileLogSink(f));
}

FileLogSink::~FileLogSink() {
    // Closing also writes out info lines still in the buffer.
    std::fclose(file_);
}

// Stamps are in UTC and take 20 characters plus the terminator, within the 32 reserved. Info lines
// may wait in the buffer; the flush after a warning or error writes them out as well.
void FileLogSink::Write(LogLevel level, std::string_view text) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    const char* tag = level == LogLevel::Error     ? "error"
                      : level == LogLevel::Warning ? "warning"
                                                   : "info";
    std::fprintf(file_, "%s %s %.*s\n", stamp, tag, static_cast<int>(text.size()), text.data());
    // A crash must not lose what led up to it; warnings and errors are rare enough to flush.
    if (level != LogLevel::Info) std::fflush(file_);
}

void Log::Info(std::string_view text) {
    Emit(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
    Emit(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Emit(LogLevel::Error, text);
}

void Log::AddSink(std::shared_ptr<ILogSink> sink) {
    Sinks().push_back(std::move(sink));
}

// Matches by pointer and removes every entry for that sink, even if it was added twice; an unknown
// sink changes nothing.
void Log::RemoveSink(const std::shared_ptr<ILogSink>& sink) {
    auto& s = Sinks();
    s.erase(std::remove(s.begin(), s.end(), sink), s.end());
}

void Log::ClearSinks() {
    Sinks().clear();
}

// Capturing adds to the registered sinks rather than replacing them, so they still receive the
// lines.
ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureLogSink>()) {
    Log::AddSink(sink_);
}

ScopedLogCapture::~ScopedLogCapture() {
    // Without this the list would keep the capture sink alive and collecting.
    Log::RemoveSink(sink_);
}
