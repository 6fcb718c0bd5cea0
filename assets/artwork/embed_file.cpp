// selka-embed: turns a binary file into a C++ source that returns its bytes.
//
//   selka-embed INPUT OUTPUT FUNCTION
//
// OUTPUT defines `std::span<const std::uint8_t> selka::FUNCTION()` over a constant array that
// holds the bytes of INPUT.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: selka-embed INPUT OUTPUT FUNCTION\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "selka-embed: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    const std::string name = argv[3];

    std::string text;
    text += "// Generated from " + std::string(argv[1]) + " by selka-embed.\n";
    text += "#include \"assets/artwork/embedded.h\"\n\n";
    text += "namespace selka {\nnamespace {\n";
    text += "constexpr std::uint8_t " + name + "_bytes[" + std::to_string(bytes.size()) + "] = {\n";
    char buf[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%u,", static_cast<unsigned>(bytes[i]));
        text += buf;
        text += (i % 24 == 23) ? '\n' : ' ';
    }
    text += "\n};\n} // namespace\n\n";
    text += "std::span<const std::uint8_t> " + name + "() { return " + name + "_bytes; }\n\n";
    text += "} // namespace selka\n";

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "selka-embed: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
