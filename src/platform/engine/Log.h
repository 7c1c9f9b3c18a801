#pragma once
// Plain, warning and error log lines. Texts are the game's own; sinks decide where they go.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Info, Warning, Error };

class ILogSink {
public:
    virtual ~ILogSink() = default;
    virtual void Write(LogLevel level, std::string_view text) = 0;
};

// Records every line; tests assert on what was logged.
class CaptureLogSink : public ILogSink {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    void Write(LogLevel level, std::string_view text) override;
    const std::vector<Line>& lines() const { return lines_; }
    bool Contains(std::string_view fragment) const;
    bool Contains(LogLevel level, std::string_view fragment) const;
    int Count(LogLevel level) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
};

// Lines go to stderr; warnings and errors are prefixed so they stand out.
class ConsoleLogSink : public ILogSink {
public:
    explicit ConsoleLogSink(LogLevel minimum = LogLevel::Info) : minimum_(minimum) {}
    void Write(LogLevel level, std::string_view text) override;

private:
    LogLevel minimum_;
};

// Every line, with its level and the wall-clock time, appended to a file (the game's log in its
// data directory). The previous session's file is kept beside it with ".1" added, so one bad
// run can still be read after the next start.
class FileLogSink : public ILogSink {
public:
    // Null with a line in `error` when the file cannot be opened.
    static std::shared_ptr<FileLogSink> Open(const std::string& path, std::string& error);
    ~FileLogSink() override;
    void Write(LogLevel level, std::string_view text) override;

private:
    explicit FileLogSink(std::FILE* file) : file_(file) {}
    std::FILE* file_;
};

class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);

    static void AddSink(std::shared_ptr<ILogSink> sink);
    static void RemoveSink(const std::shared_ptr<ILogSink>& sink);
    static void ClearSinks();
};

// Installs a capture sink for the lifetime of the object (tests).
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    CaptureLogSink& sink() { return *sink_; }
    CaptureLogSink* operator->() { return sink_.get(); }

private:
    std::shared_ptr<CaptureLogSink> sink_;
};
