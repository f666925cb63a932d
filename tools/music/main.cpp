// quorvane-music: composes the piece and writes it as an XM module.
//
//   quorvane-music [--verbose] OUTPUT_FILE
// Exit status 0 on success, 1 on any failure (with a message on stderr).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/music/composition.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool verbose = false;
    if (!args.empty() && args[0] == "--verbose") {
        verbose = true;
        args.erase(args.begin());
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: quorvane-music [--verbose] OUTPUT_FILE\n");
        return 1;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!music::ComposeXm(&bytes, &error)) {
        std::fprintf(stderr, "quorvane-music: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(args[0], std::ios::binary);
    if (!out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())) ||
        !out.flush()) {
        std::fprintf(stderr, "quorvane-music: cannot write %s\n", args[0].c_str());
        return 1;
    }
    if (verbose) {
        std::printf("quorvane-music: %s, %zu bytes\n", args[0].c_str(), bytes.size());
    }
    return 0;
}
