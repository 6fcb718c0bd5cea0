// selka-script: plays a play script on the headless runner and prints its record.
//
//   selka-script [FILE]     reads the script from FILE, or from standard input
//
// The formats of scripts and records are described in logic/runner.h.

#include "logic/runner.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::string_view(argv[1]) == "--help" ||
                                   std::string_view(argv[1]) == "-h"))) {
        std::cerr << "usage: selka-script [FILE]\n"
                     "Plays a script through the headless runner and prints the record.\n"
                     "Formats: see logic/runner.h.\n";
        return argc > 2 ? 2 : 0;
    }
    std::stringstream text;
    const char* source = argc == 2 ? argv[1] : "standard input";
    if (argc == 2) {
        std::ifstream file(argv[1], std::ios::binary);
        if (!file) {
            std::cerr << "selka-script: cannot open " << source << "\n";
            return 1;
        }
        text << file.rdbuf();
    } else {
        text << std::cin.rdbuf();
    }
    selka::ParsedScript script = selka::parse_script(text.str());
    if (script.error) {
        std::cerr << "selka-script: " << source << ":" << script.error->line << ": "
                  << script.error->message << "\n";
        return 1;
    }
    std::cout << selka::play_script(script.steps);
    return std::cout.good() ? 0 : 1;
}
