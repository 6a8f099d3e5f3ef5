#pragma once
// The pictures `make run` saves, as its bundled scripts name them, and the
// rows of the picture table (app/run/PICTURES.md) that describes them.
// Header only: the login and delegate tests read the same scripts.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace apptest {

inline std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

inline std::vector<std::string> fileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The file names of an application script's "shot <name>" steps, in order.
inline std::vector<std::string> applicationScriptShots(const std::string& path)
{
    std::vector<std::string> shots;
    for (const std::string& raw : fileLines(path)) {
        const std::string line = trimmed(raw);
        if (line.rfind("shot ", 0) == 0)
            shots.push_back(trimmed(line.substr(5)) + ".png");
    }
    return shots;
}

// The file names of a Ringward host script's "<seconds> shot <name>" events,
// which the host saves as "ringward-<name>.png".
inline std::vector<std::string> ringwardScriptShots(const std::string& path)
{
    std::vector<std::string> shots;
    for (const std::string& raw : fileLines(path)) {
        std::istringstream words(trimmed(raw));
        std::string seconds, event, name;
        if (words >> seconds >> event >> name && seconds[0] != '#' && event == "shot")
            shots.push_back("ringward-" + name + ".png");
    }
    return shots;
}

// The application's bundled scripts: every app/run/*.script, by name.
inline std::vector<std::string> applicationScripts(const std::string& sourceDir)
{
    std::vector<std::string> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(sourceDir + "/app/run"))
        if (entry.path().extension() == ".script")
            scripts.push_back(entry.path().string());
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

// One row of the picture table: the picture's file name, the screen it
// shows and how the run reaches it.
struct PictureRow {
    std::string picture;
    std::string screen;
    std::string reached;
    int line { 0 };
};

// The table's rows: the lines "| `<name>.png` | <screen> | <how> |".
inline std::vector<PictureRow> pictureTableRows(const std::string& path)
{
    std::vector<PictureRow> rows;
    int number = 0;
    for (const std::string& raw : fileLines(path)) {
        ++number;
        const std::string line = trimmed(raw);
        if (line.rfind("| `", 0) != 0 || line.back() != '|')
            continue;
        std::vector<std::string> cells;
        std::istringstream in(line.substr(1, line.size() - 2));
        for (std::string cell; std::getline(in, cell, '|');)
            cells.push_back(trimmed(cell));
        PictureRow row;
        row.line = number;
        if (cells.size() == 3 && cells[0].size() > 2 && cells[0].back() == '`') {
            row.picture = cells[0].substr(1, cells[0].size() - 2);
            row.screen = cells[1];
            row.reached = cells[2];
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace apptest
