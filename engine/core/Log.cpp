/*
 * Passes each line to stderr, to an optional rotating file and to every live capture. All of them
 * hang off one shared state object that has no lock, and the spdlog sinks are the single-threaded
 * kind, so calls must not overlap across threads.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace pm {
namespace {

struct LogState {
    std::shared_ptr<spdlog::logger> stderrLogger;
    std::shared_ptr<spdlog::logger> fileLogger;
    std::vector<Log::Capture*> captures;
    bool quiet = false;
    bool silent = false;

    LogState() {
        stderrLogger = std::make_shared<spdlog::logger>("pathmerge", std::make_shared<spdlog::sinks::stderr_sink_st>());
        stderrLogger->set_pattern("[%l] %v");
    }
};

// Built on first use, so logging also works during static initialization elsewhere.
LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

void Log::Write(Level level, std::string_view text) {
    auto& s = State();
    auto spdLevel = level == Level::Error ? spdlog::level::err : spdlog::level::info;
    // Quiet still lets errors through, silent lets nothing through. The text is passed as an
    // argument to "{}", so braces inside it are not parsed as a format.
    if (!s.silent && (!s.quiet || level == Level::Error)) s.stderrLogger->log(spdLevel, "{}", text);
    if (s.fileLogger) s.fileLogger->log(spdLevel, "{}", text);
    for (auto* c : s.captures) c->_lines.push_back({level, std::string(text)});
}

void Log::OpenFile(const std::filesystem::path& file, size_t maxBytes) {
    auto& s = State();
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_st>(file.string(), maxBytes, 1);
    s.fileLogger = std::make_shared<spdlog::logger>("pathmerge-file", sink);
    s.fileLogger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    // Info is the lowest level Write uses, so each line is flushed as it is written.
    s.fileLogger->flush_on(spdlog::level::info);
}

void Log::CloseFile() { State().fileLogger.reset(); }

void Log::SetQuiet(bool quiet) { State().quiet = quiet; }

void Log::SetSilent(bool silent) { State().silent = silent; }

// The state keeps a raw pointer to this object, which the destructor has to take out again.
Log::Capture::Capture() { State().captures.push_back(this); }

Log::Capture::~Capture() {
    auto& c = State().captures;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

bool Log::Capture::Contains(std::string_view text) const {
    return std::any_of(_lines.begin(), _lines.end(), [&](const Line& l) { return l.text.find(text) != std::string::npos; });
}

bool Log::Capture::ContainsError(std::string_view text) const {
    return std::any_of(_lines.begin(), _lines.end(),
                       [&](const Line& l) { return l.level == Level::Error && l.text.find(text) != std::string::npos; });
}

}  // namespace pm
