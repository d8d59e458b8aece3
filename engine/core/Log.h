#pragma once
// The engine log: info and error lines to stderr and to a log file; tests can capture the lines.
#include <spdlog/fmt/fmt.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

class Log {
public:
    enum class Level { Info, Error };
    struct Line {
        Level level;
        std::string text;
    };

    template <class... Args>
    static void Info(fmt::format_string<Args...> format, Args&&... args) {
        Write(Level::Info, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Error(fmt::format_string<Args...> format, Args&&... args) {
        Write(Level::Error, fmt::format(format, std::forward<Args>(args)...));
    }
    static void Write(Level level, std::string_view text);

    // The log file's size limit: past it the file becomes "<name>.1.<ext>" (replacing the older one) and
    // starts afresh, so a data folder holds at most two of them.
    static constexpr size_t kFileBytes = size_t{4} << 20;

    // Adds the log file as a second sink, rotated at `maxBytes`.
    static void OpenFile(const std::filesystem::path& file, size_t maxBytes = kFileBytes);
    static void CloseFile();
    // Silences stderr (headless tests stay readable); the file and captures still receive lines.
    static void SetQuiet(bool quiet);
    // No stderr at all, errors included: fuzzing runs millions of inputs through code that logs.
    static void SetSilent(bool silent);

    // Collects every line written while it lives.
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        const std::vector<Line>& Lines() const { return _lines; }
        bool Contains(std::string_view text) const;
        bool ContainsError(std::string_view text) const;

    private:
        friend class Log;
        std::vector<Line> _lines;
    };
};

}  // namespace pm
