// Runs selka-artwork into a fresh directory and compares every file it writes with the one
// committed in the source tree, byte for byte.

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<char> contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file the generator writes, as committed.
constexpr const char* committed_files[] = {
    "background.gif",
    "character.gif",
    "surfboard.gif",
    "icons/selka-16.png",
    "icons/selka-32.png",
    "icons/selka-48.png",
    "icons/selka-64.png",
    "icons/selka-128.png",
    "icons/selka-192.png",
    "icons/selka-512.png",
    "icons/selka-maskable-192.png",
    "icons/selka-maskable-512.png",
    "icons/selka.ico",
};

TEST(CommittedFiles, AreWhatTheGeneratorWrites) {
    const fs::path out = fs::temp_directory_path() /
                         ("selka-artwork-" + std::to_string(static_cast<long>(::getpid())));
    fs::remove_all(out);
    std::string command =
        std::string("\"") + SELKA_ARTWORK_GENERATOR + "\" \"" + out.string() + "\"";
#ifdef _WIN32
    // cmd /c drops the first and the last quote of a line that holds more than two.
    command = "\"" + command + "\"";
#endif
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* name : committed_files) {
        SCOPED_TRACE(name);
        const auto fresh = contents(out / name);
        const auto committed = contents(fs::path(SELKA_ARTWORK_DIR) / name);
        ASSERT_FALSE(committed.empty()) << name << " is missing from the source tree";
        EXPECT_EQ(fresh.size(), committed.size());
        EXPECT_TRUE(fresh == committed) << name << " differs: run selka-artwork "
                                        << SELKA_ARTWORK_DIR << " and commit the result";
    }
    fs::remove_all(out);
}

} // namespace
