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

    // Adds the log file in the given folder as a second sink.
    static void OpenFile(const std::filesystem::path& file);
    static void CloseFile();
    // Silences stderr (headless tests stay readable); the file and captures still receive lines.
    static void SetQuiet(bool quiet);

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
