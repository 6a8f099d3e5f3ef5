// corvela-art: draws the pictures of the catalogue into the bundle folder and
// the development server's picture folder (`make art` passes the tree's own).

#include <cstring>
#include <iostream>
#include <set>
#include <string>

#include "tools/art/Catalogue.h"

namespace {

// Turns the command line into one pass over the picture catalogue, which either lists the entries
// or writes them to the folders given. Arguments are all parsed before any picture is touched, so
// a bad option ends the run with nothing drawn. Names narrow the writing pass only; a listing
// ignores them.
int usage()
{
    std::cerr << "usage: corvela-art --bundle DIR --devserver DIR [--seed DIR] [NAME...]\n"
                 "       corvela-art --list\n"
                 "Draws every picture of the catalogue (or only those NAMEs, as the\n"
                 "reader asks for them, e.g. skin2/title_bar.png) into the folders;\n"
                 "the demo phone's seed pictures only when --seed names its folder.\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    art::Folders folders;
    std::set<std::string> only;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A folder option given last has no value, so it falls through to the dash test below and
        // ends in the usage text.
        if ((arg == "--bundle" || arg == "--devserver" || arg == "--seed") && i + 1 < argc) {
            (arg == "--bundle" ? folders.bundle : arg == "--seed" ? folders.seed : folders.devServer) = argv[++i];
        } else if (arg == "--list") {
            list = true;
        } else if (arg.starts_with("-")) {
            return usage();
        } else {
            only.insert(arg);
        }
    }
    const auto& pictures = art::catalogue();
    if (list) {
        for (const auto& picture : pictures)
            std::cout << (picture.destination == art::Destination::Bundle ? "bundle    "
                              : picture.destination == art::Destination::Seed ? "seed      "
                                                                              : "devserver ")
                      << picture.fileName() << ' ' << picture.pixelWidth() << 'x' << picture.pixelHeight() << '\n';
        return 0;
    }
    // Checked after the listing, which needs no folders.
    if (folders.bundle.empty() || folders.devServer.empty())
        return usage();

    int written = 0, failed = 0;
    // Starts as a copy of the requested names and loses each one found, so what remains matched no
    // picture.
    std::set<std::string> unknown = only;
    for (const auto& picture : pictures) {
        if (!only.empty() && !only.contains(picture.name))
            continue;
        // Comes before the seed test: a seed picture named without --seed is skipped, yet not
        // reported as unknown.
        unknown.erase(picture.name);
        if (picture.destination == art::Destination::Seed && folders.seed.empty())
            continue;
        if (art::writePicture(picture, folders)) {
            ++written;
        } else {
            // A failed write is counted and the loop goes on to the remaining pictures.
            ++failed;
            std::cerr << "corvela-art: could not write " << art::outputPath(picture, folders) << '\n';
        }
    }
    for (const auto& name : unknown)
        std::cerr << "corvela-art: no picture named " << name << '\n';
    std::cout << "corvela-art: " << written << " pictures written\n";
    return failed == 0 && unknown.empty() ? 0 : 1;
}
