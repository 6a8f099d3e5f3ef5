// ringward-host: the home screen for the call-screening extension.

#include "extension/host/Host.h"

#include <iostream>
#include <variant>

int main(int argc, char** argv)
{
    auto options = homescreen::parseHostOptions(argc, argv);
    // A string in the variant is the parse error: it goes to stderr with the usage text, and the
    // exit status is 2. Otherwise runHost's result becomes the exit status.
    if (const auto* error = std::get_if<std::string>(&options)) {
        std::cerr << "ringward-host: " << *error << "\n"
                  << "usage: ringward-host --device-root DIR [--script FILE | --call NUMBER [--duration SECONDS] | "
                     "--dial NUMBER] [--events FILE] [--screens DIR] [--virtual-clock] [--telephony-thread]\n";
        return 2;
    }
    return homescreen::runHost(std::get<homescreen::HostOptions>(options));
}
