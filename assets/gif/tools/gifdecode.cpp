// gifdecode IN.gif OUT.pam|OUT.ppm: decodes the first image of a GIF file with our decoder and
// writes it as PAM (RGB_ALPHA) or, for a name ending in .ppm, as PPM with transparent pixels
// black. Prints the decoder's error and exits 1 for a file it cannot decode.

#include "assets/gif/gif_decoder.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

namespace {

// Writes the header and then the pixels row by row, top row first. Returns false if the file
// cannot be opened or if a write fails; a failed write can leave a partial file behind.
bool write_picture(const selka::Picture& picture, const std::string& path, bool ppm) {
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        return false;
    }
    if (ppm) {
        out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
    } else {
        out << "P7\nWIDTH " << picture.width << "\nHEIGHT " << picture.height
            << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    }
    std::vector<char> row;
    // Four bytes a pixel is enough for both formats, and clear() keeps the capacity, so this one
    // allocation serves every row.
    row.reserve(static_cast<std::size_t>(picture.width) * 4);
    for (int y = 0; y < picture.height; ++y) {
        row.clear();
        for (int x = 0; x < picture.width; ++x) {
            // The cast comes before the multiplication so that the index is computed in size_t and
            // cannot overflow int on a large picture.
            const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            // Pixels are 0xAARRGGBB but the file wants red, green, blue, then alpha: 0xFF102030
            // goes out as 10 20 30 FF, or as 10 20 30 for PPM.
            row.push_back(static_cast<char>(p >> 16));
            row.push_back(static_cast<char>(p >> 8));
            row.push_back(static_cast<char>(p));
            if (!ppm) {
                row.push_back(static_cast<char>(p >> 24));
            }
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    // Flushing here brings out errors of data still buffered; the stream's destructor would drop
    // them silently.
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gifdecode IN.gif OUT.pam|OUT.ppm\n";
        return 2;
    }
    const std::string in_path = argv[1];
    const std::string out_path = argv[2];
    std::ifstream in(in_path, std::ios::binary);
    if (!in) {
        std::cerr << "gifdecode: cannot open " << in_path << '\n';
        return 1;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    const auto result = selka::gif::decode_gif(bytes);
    if (const auto* error = std::get_if<selka::gif::GifError>(&result)) {
        std::cerr << "gifdecode: " << in_path << ": " << selka::gif::describe(*error) << '\n';
        return 1;
    }
    // The length test keeps size() - 4 from wrapping on a short name. The comparison is
    // case-sensitive, so "a.PPM" is written as PAM.
    const bool ppm = out_path.size() >= 4 && out_path.compare(out_path.size() - 4, 4, ".ppm") == 0;
    if (!write_picture(std::get<selka::Picture>(result), out_path, ppm)) {
        std::cerr << "gifdecode: cannot write " << out_path << '\n';
        return 1;
    }
    return 0;
}
