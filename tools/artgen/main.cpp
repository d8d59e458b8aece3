// artgen: the build-time art tool. Renders SVG drawings (with colour placeholders) to PNG, packs sprite atlases
// and draws contact sheets of the results.
#include "tools/artgen/AtlasBuilder.h"
#include "tools/artgen/ContactSheet.h"
#include "tools/artgen/SvgRasterizer.h"
#include "tools/artgen/SvgTemplate.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Splits at the first '=', so the right side may contain more of them: "a=b=c.png" gives "a" and
// "b=c.png". Both sides must be non-empty; what names the expected form in the error message.
std::pair<std::string, std::string> SplitPair(const std::string& text, const char* what) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size())
        throw std::runtime_error(std::string("expected ") + what + ", got '" + text + "'");
    return {text.substr(0, eq), text.substr(eq + 1)};
}

std::pair<int, int> ParseSize(const std::string& text) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // The trailing %c is there to catch leftovers: "256x128" converts three items and passes,
    // while "256x128px" converts four and is refused. A lone "256" converts only one.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w <= 0 || h <= 0)
        throw std::runtime_error("--size wants WxH, got '" + text + "'");
    return {w, h};
}

// Reads in binary mode so that the bytes arrive without line-ending translation. An empty file
// yields an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Declares the three subcommands, parses the command line, then runs the chosen one. The options
// are bound by reference to the local variables, which hold their defaults until parsing fills
// them in, so nothing may read them before CLI11_PARSE.
int main(int argc, char** argv) {
    CLI::App app{"Pathmerge art tool: SVG to PNG, sprite atlases, contact sheets"};
    // Exactly one subcommand must be given, so one of the branches below is taken after a
    // successful parse.
    app.require_subcommand(1);

    std::string templatePath, outPath, size;
    std::vector<std::string> vars;
    CLI::App* render = app.add_subcommand("render", "expand an SVG drawing's placeholders and rasterise it to PNG");
    render->add_option("template", templatePath, "SVG source, may hold {{name}} placeholders")->required();
    render->add_option("out", outPath, "PNG to write")->required();
    render->add_option("--size", size, "output size in pixels, WxH")->required();
    render->add_option("--var", vars, "placeholder value, name=value (repeatable)");

    std::string pngOut, jsonOut, imageName;
    int padding = 2, maxSize = 4096;
    std::vector<std::string> sprites;
    CLI::App* pack = app.add_subcommand("pack", "pack PNG sprites into an atlas PNG and its JSON index");
    pack->add_option("--png", pngOut, "atlas PNG to write")->required();
    pack->add_option("--json", jsonOut, "atlas JSON to write")->required();
    pack->add_option("--image-name", imageName, "image file name recorded in the JSON (default: the PNG's)");
    pack->add_option("--padding", padding, "transparent pixels around each sprite")->check(CLI::Range(0, 64));
    pack->add_option("--max-size", maxSize, "largest atlas side in pixels")->check(CLI::Range(1, 16384));
    pack->add_option("sprites", sprites, "name=path.png, in atlas order")->required();

    std::string sheetOut;
    int columns = 8, cell = 200;
    std::vector<std::string> entries;
    CLI::App* sheet = app.add_subcommand("sheet", "draw a labelled contact sheet of PNG files");
    sheet->add_option("--out", sheetOut, "PNG to write")->required();
    // The lower bounds here, together with the required entries, meet the checks at the top of
    // ContactSheet::Build.
    sheet->add_option("--columns", columns, "sprites per row")->check(CLI::Range(1, 64));
    sheet->add_option("--cell", cell, "largest side of a shown sprite in pixels")->check(CLI::Range(8, 4096));
    sheet->add_option("entries", entries, "label=path.png")->required();

    // On a usage error or a help request, this macro prints the message and returns from main with
    // CLI11's exit code, so the code below sees only parsed options.
    CLI11_PARSE(app, argc, argv);

    try {
        if (*render) {
            std::map<std::string, std::string> values;
            // insert does not overwrite an existing key and reports false in second, which turns a
            // repeated name into an error instead of letting one value win silently.
            for (const std::string& var : vars)
                if (!values.insert(SplitPair(var, "name=value")).second)
                    throw std::runtime_error("placeholder given twice: " + var);
            // Parsed before the template is read, so a bad size fails without touching any file.
            const auto [w, h] = ParseSize(size);
            const std::string svg = pm::SvgTemplate(ReadFile(templatePath)).Expand(values);
            // Relative image references resolve against the drawing's own folder: "art/wall.svg"
            // gives "art". A bare "wall.svg" gives an empty string, which Render replaces with the
            // current folder.
            const std::string baseDir = std::filesystem::path(templatePath).parent_path().string();
            pm::SvgRasterizer::Render(svg, baseDir, w, h).WritePng(outPath);
        } else if (*pack) {
            std::vector<pm::AtlasSprite> list;
            for (const std::string& s : sprites) {
                // Bound by value and not const, so that the two strings can be moved into the
                // list.
                auto [name, path] = SplitPair(s, "name=path.png");
                list.push_back({std::move(name), std::move(path)});
            }
            // Only the file name is kept, so "out/atlas.png" is passed on as "atlas.png". This has
            // to wait until after parsing, when pngOut is known.
            if (imageName.empty()) imageName = std::filesystem::path(pngOut).filename().string();
            pm::AtlasBuilder::Build(list, pngOut, jsonOut, imageName, padding, maxSize);
        } else if (*sheet) {
            std::vector<pm::SheetEntry> list;
            for (const std::string& e : entries) {
                auto [label, path] = SplitPair(e, "label=path.png");
                list.push_back({std::move(label), std::move(path)});
            }
            pm::ContactSheet::Build(list, columns, cell, sheetOut);
        }
    } catch (const std::exception& e) {
        // Errors thrown by the helpers above and by the pm classes end up here, as one line on
        // stderr and exit code 1, so a calling build step sees the failure.
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
