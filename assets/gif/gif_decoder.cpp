#include "assets/gif/gif_decoder.h"

#include "assets/gif/lzw.h"

#include <algorithm>
#include <array>
#include <optional>

namespace selka::gif {

namespace {

constexpr std::uint8_t extension_introducer = 0x21;
constexpr std::uint8_t image_separator = 0x2C;
constexpr std::uint8_t trailer = 0x3B;
constexpr std::uint8_t graphic_control_label = 0xF9;
constexpr std::uint8_t plain_text_label = 0x01;
constexpr std::size_t signature_size = 6;
constexpr std::size_t screen_descriptor_size = 7;
constexpr std::size_t image_descriptor_size = 9;
constexpr std::size_t graphic_control_size = 4;
constexpr std::uint8_t table_flag = 0x80;
constexpr std::uint8_t interlace_flag = 0x40;
constexpr std::uint8_t table_size_mask = 0x07;
constexpr std::uint8_t transparency_flag = 0x01;
constexpr int max_colours = 256;
// A code is at least min_code_size + 1 bits and stands for at most this many indices, which
// bounds the pixels a stream of a given length can hold.
constexpr std::uint64_t max_string_length = max_codes;

// A cursor over the file's bytes that never moves past its end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t remaining() const { return m_bytes.size() - m_pos; }

    // The next `n` bytes, or nothing (and the cursor unmoved) when fewer remain.
    std::optional<std::span<const std::uint8_t>> take(std::size_t n) {
        if (n > remaining()) {
            return std::nullopt;
        }
        auto s = m_bytes.subspan(m_pos, n);
        m_pos += n;
        return s;
    }
    // What is left, without moving.
    std::span<const std::uint8_t> peek_rest() const { return m_bytes.subspan(m_pos); }
    std::optional<std::uint8_t> byte() {
        if (remaining() == 0) {
            return std::nullopt;
        }
        return m_bytes[m_pos++];
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

int le16(std::span<const std::uint8_t> s, std::size_t at) {
    return s[at] | s[at + 1] << 8;
}

struct ColourTable {
    std::span<const std::uint8_t> rgb; // 3 bytes per entry
    int entries = 0;
};

std::optional<GifError> read_colour_table(Reader& reader, std::uint8_t packed, ColourTable& table) {
    if (!(packed & table_flag)) {
        return std::nullopt;
    }
    const int entries = 2 << (packed & table_size_mask);
    auto rgb = reader.take(static_cast<std::size_t>(entries) * 3);
    if (!rgb) {
        return GifError::truncated;
    }
    table = {*rgb, entries};
    return std::nullopt;
}

// Skips data sub-blocks up to and including the block terminator.
std::optional<GifError> skip_sub_blocks(Reader& reader) {
    for (;;) {
        auto len = reader.byte();
        if (!len) {
            return GifError::truncated;
        }
        if (*len == 0) {
            return std::nullopt;
        }
        if (!reader.take(*len)) {
            return GifError::truncated;
        }
    }
}

struct GraphicControl {
    bool transparent = false;
    std::uint8_t transparent_index = 0;
};

std::optional<GifError> read_extension(Reader& reader, GraphicControl& control) {
    auto label = reader.byte();
    if (!label) {
        return GifError::truncated;
    }
    if (*label == graphic_control_label) {
        auto len = reader.byte();
        if (!len) {
            return GifError::truncated;
        }
        if (*len < graphic_control_size) {
            return GifError::bad_graphic_control;
        }
        auto body = reader.take(*len);
        if (!body) {
            return GifError::truncated;
        }
        control.transparent = ((*body)[0] & transparency_flag) != 0;
        control.transparent_index = (*body)[3];
    } else if (*label == plain_text_label) {
        // Plain text is a graphic of its own and uses up the control block before it.
        control = {};
    }
    return skip_sub_blocks(reader);
}

// Joins the image data sub-blocks into one buffer of LZW codes.
std::optional<GifError> read_image_data(Reader& reader, std::vector<std::uint8_t>& data) {
    // First walk the blocks to learn the size, so that the buffer is allocated once and never
    // beyond the file's own length.
    Reader probe = reader;
    std::size_t total = 0;
    for (;;) {
        auto len = probe.byte();
        if (!len) {
            return GifError::truncated;
        }
        if (*len == 0) {
            break;
        }
        if (!probe.take(*len)) {
            return GifError::truncated;
        }
        total += *len;
    }
    data.clear();
    data.reserve(total);
    for (;;) {
        const std::uint8_t len = *reader.byte();
        if (len == 0) {
            break;
        }
        auto block = *reader.take(len);
        data.insert(data.end(), block.begin(), block.end());
    }
    return std::nullopt;
}

struct Screen {
    int width = 0;
    int height = 0;
    ColourTable global;
};

// Header and logical screen descriptor, with the global colour table if there is one.
std::optional<GifError> read_screen(Reader& reader, Screen& screen) {
    static constexpr std::string_view gif87a = "GIF87a";
    static constexpr std::string_view gif89a = "GIF89a";
    // A short file that starts like a GIF is truncated; one that does not is no GIF.
    const auto start = reader.peek_rest();
    for (std::size_t i = 0; i < std::min(start.size(), signature_size); ++i) {
        const char c = static_cast<char>(start[i]);
        if (c != gif87a[i] && c != gif89a[i]) {
            return GifError::bad_signature;
        }
    }
    if (!reader.take(signature_size)) {
        return GifError::truncated;
    }
    auto descriptor = reader.take(screen_descriptor_size);
    if (!descriptor) {
        return GifError::truncated;
    }
    screen.width = le16(*descriptor, 0);
    screen.height = le16(*descriptor, 2);
    if (screen.width == 0 || screen.height == 0) {
        return GifError::empty_screen;
    }
    if (screen.width > max_dimension || screen.height > max_dimension) {
        return GifError::screen_too_large;
    }
    return read_colour_table(reader, (*descriptor)[4], screen.global);
}

// Skips the blocks before the first image, keeping the Graphic Control Extension that applies
// to it, and consumes the image separator.
std::optional<GifError> skip_to_image(Reader& reader, GraphicControl& control) {
    for (;;) {
        auto introducer = reader.byte();
        if (!introducer) {
            return GifError::truncated;
        }
        if (*introducer == image_separator) {
            return std::nullopt;
        }
        if (*introducer == trailer) {
            return GifError::no_image;
        }
        if (*introducer != extension_introducer) {
            return GifError::unknown_block;
        }
        if (auto error = read_extension(reader, control)) {
            return error;
        }
    }
}

struct Image {
    PixelRect rect;
    bool interlaced = false;
    ColourTable local;
    int min_code_size = 0;
    std::vector<std::uint8_t> data; // the LZW codes, sub-blocks joined
};

// Image descriptor, local colour table and image data.
std::optional<GifError> read_image(Reader& reader, const Screen& screen, Image& image) {
    auto descriptor = reader.take(image_descriptor_size);
    if (!descriptor) {
        return GifError::truncated;
    }
    image.rect = {le16(*descriptor, 0), le16(*descriptor, 2), le16(*descriptor, 4),
                  le16(*descriptor, 6)};
    const std::uint8_t packed = (*descriptor)[8];
    image.interlaced = (packed & interlace_flag) != 0;
    if (image.rect.empty()) {
        return GifError::empty_image;
    }
    if (image.rect.width > max_dimension || image.rect.height > max_dimension) {
        return GifError::image_too_large;
    }
    if (auto error = read_colour_table(reader, packed, image.local)) {
        return error;
    }
    if (image.local.entries == 0 && screen.global.entries == 0) {
        return GifError::missing_colour_table;
    }
    auto min_code_size = reader.byte();
    if (!min_code_size) {
        return GifError::truncated;
    }
    if (*min_code_size < min_lzw_code_size || *min_code_size > max_lzw_code_size) {
        return GifError::bad_min_code_size;
    }
    image.min_code_size = *min_code_size;
    return read_image_data(reader, image.data);
}

// The colour of each index as 0xAARRGGBB, transparent for the transparent index.
std::array<std::uint32_t, max_colours> colour_lookup(const ColourTable& table,
                                                     const GraphicControl& control) {
    // Indices past the end of the table have no colour of their own: they show as black.
    std::array<std::uint32_t, max_colours> lut;
    lut.fill(Picture::opaque);
    for (int i = 0; i < table.entries; ++i) {
        lut[i] = Picture::opaque | std::uint32_t{table.rgb[i * 3]} << 16 |
                 std::uint32_t{table.rgb[i * 3 + 1]} << 8 | table.rgb[i * 3 + 2];
    }
    if (control.transparent) {
        lut[control.transparent_index] = 0;
    }
    return lut;
}

std::optional<GifError> lzw_error(const LzwResult& lzw) {
    if (lzw.status == LzwStatus::code_out_of_range) {
        return GifError::code_out_of_range;
    }
    if (lzw.status != LzwStatus::ok) {
        return GifError::too_few_pixels;
    }
    return std::nullopt;
}

} // namespace

std::string_view describe(GifError error) {
    switch (error) {
    case GifError::truncated:
        return "the file ends too early";
    case GifError::bad_signature:
        return "not a GIF file: the signature is neither GIF87a nor GIF89a";
    case GifError::empty_screen:
        return "the logical screen has a width or height of 0";
    case GifError::screen_too_large:
        return "the logical screen is larger than 16384 x 16384 pixels";
    case GifError::image_too_large:
        return "the image is larger than 16384 x 16384 pixels";
    case GifError::unknown_block:
        return "a block starts with an unknown byte";
    case GifError::no_image:
        return "the file holds no image";
    case GifError::bad_graphic_control:
        return "a graphic control extension is shorter than 4 bytes";
    case GifError::empty_image:
        return "the image has a width or height of 0";
    case GifError::missing_colour_table:
        return "the image has neither a local nor a global colour table";
    case GifError::bad_min_code_size:
        return "the LZW minimum code size is not between 1 and 8";
    case GifError::code_out_of_range:
        return "an LZW code is beyond the next free table entry";
    case GifError::too_few_pixels:
        return "the image data holds fewer pixels than the image size";
    case GifError::no_transparent_index:
        return "the image leaves part of the screen bare and uses all 256 colours, so no index "
               "is left to show it transparent";
    }
    return "unknown error";
}

namespace {

// What both decoders read before the first pixel: the screen, the image and its colours.
struct FirstImage {
    Screen screen;
    GraphicControl control;
    Image image;

    const ColourTable& table() const { return image.local.entries ? image.local : screen.global; }
    PixelRect screen_rect() const { return {0, 0, screen.width, screen.height}; }
    std::size_t screen_pixels() const {
        return static_cast<std::size_t>(screen.width) * screen.height;
    }
    std::size_t image_pixels() const {
        return static_cast<std::size_t>(image.rect.width) * image.rect.height;
    }
    bool on_screen() const { return screen_rect().intersect(image.rect) == image.rect; }
    // Where the image's rows go when they are written straight onto the screen.
    ImageLayout layout_on_screen() const {
        return {
            static_cast<std::size_t>(image.rect.y) * screen.width + image.rect.x,
            static_cast<std::size_t>(screen.width),
            static_cast<std::size_t>(image.rect.width),
            static_cast<std::size_t>(image.rect.height),
            image.interlaced,
        };
    }
    // Where they go in a buffer of the image's own size.
    ImageLayout layout_alone() const {
        return {
            0,
            static_cast<std::size_t>(image.rect.width),
            static_cast<std::size_t>(image.rect.width),
            static_cast<std::size_t>(image.rect.height),
            image.interlaced,
        };
    }
};

// Reads everything up to the first image's data and checks that the data can hold the image,
// filling in `stats` as it goes.
std::optional<GifError> read_first_image(std::span<const std::uint8_t> bytes, FirstImage& first,
                                         DecodeInfo& stats) {
    stats = {};
    Reader reader(bytes);
    if (auto error = read_screen(reader, first.screen)) {
        return error;
    }
    if (auto error = skip_to_image(reader, first.control)) {
        return error;
    }
    Image& image = first.image;
    if (auto error = read_image(reader, first.screen, image)) {
        return error;
    }
    stats.min_code_size = image.min_code_size;
    stats.image = image.rect;
    stats.interlaced = image.interlaced;
    stats.global_colours = first.screen.global.entries;
    stats.local_colours = image.local.entries;
    stats.transparent_index = first.control.transparent ? first.control.transparent_index : -1;
    stats.allocated_bytes = image.data.size();

    // Sizes are checked above, so this is at most 16384 * 16384; refuse it before allocating
    // when the data is too short to hold that many pixels whatever it says, or when it does not
    // even begin with a pixel.
    const std::uint64_t max_code_count = image.data.size() * 8 / (image.min_code_size + 1u);
    if (first.image_pixels() > max_code_count * max_string_length) {
        return GifError::too_few_pixels;
    }
    const LzwResult start = lzw_check_start(image.data, image.min_code_size);
    stats.clear_codes = start.clear_codes;
    return lzw_error(start);
}

// Decodes the whole image to indices in its own rows, for an image that reaches past the
// screen's edge: later strings may repeat pixels that lie beyond it.
std::variant<ZeroedBuffer<std::uint8_t>, GifError> decode_alone(const FirstImage& first,
                                                                DecodeInfo& stats) {
    const std::size_t count = first.image_pixels();
    ZeroedBuffer<std::uint8_t> indices(count, lzw_scratch);
    stats.allocated_bytes += count + lzw_scratch;
    const LzwResult lzw = lzw_decode(first.image.data, first.image.min_code_size,
                                     first.layout_alone(), {indices.data(), count + lzw_scratch});
    stats.clear_codes = lzw.clear_codes;
    if (auto error = lzw_error(lzw)) {
        return *error;
    }
    return indices;
}

// Copies the part of the image (decoded alone) on the screen to its place in `out`, which
// holds a value per pixel of the screen; `convert` turns an index into that value.
template <typename T, typename Convert>
void place_on_screen(const FirstImage& first, const ZeroedBuffer<std::uint8_t>& indices, T* out,
                     Convert convert) {
    const PixelRect& rect = first.image.rect;
    const PixelRect shown = first.screen_rect().intersect(rect);
    for (int y = shown.y; y < shown.bottom(); ++y) {
        const std::uint8_t* src =
            indices.data() + static_cast<std::size_t>(y - rect.y) * rect.width + (shown.x - rect.x);
        T* dst = out + static_cast<std::size_t>(y) * first.screen.width + shown.x;
        for (int x = 0; x < shown.width; ++x) {
            dst[x] = convert(src[x]);
        }
    }
}

// The index to give the screen's pixels outside the image, which must show as transparent:
// 0 when the image does not use it (its pixels are zero already), else the transparent index
// when there is one, else the lowest index the image does not use. Nothing when the image uses
// all 256 and none is transparent.
std::optional<std::uint8_t> index_for_outside(const FirstImage& first,
                                              const ZeroedBuffer<std::uint8_t>& indices) {
    std::array<bool, max_colours> used{};
    const PixelRect shown = first.screen_rect().intersect(first.image.rect);
    for (int y = shown.y; y < shown.bottom(); ++y) {
        const std::uint8_t* row =
            indices.data() + static_cast<std::size_t>(y) * first.screen.width + shown.x;
        for (int x = 0; x < shown.width; ++x) {
            used[row[x]] = true;
        }
    }
    if (!used[0]) {
        return 0;
    }
    if (first.control.transparent) {
        return first.control.transparent_index;
    }
    for (int i = 1; i < max_colours; ++i) {
        if (!used[i]) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return std::nullopt;
}

// Sets the screen's pixels outside `shown` to `index`.
void fill_outside(std::uint8_t* pixels, int width, int height, PixelRect shown,
                  std::uint8_t index) {
    const auto w = static_cast<std::size_t>(width);
    if (shown.empty()) {
        std::fill_n(pixels, w * height, index);
        return;
    }
    std::fill_n(pixels, w * shown.y, index);
    for (int y = shown.y; y < shown.bottom(); ++y) {
        std::uint8_t* row = pixels + static_cast<std::size_t>(y) * w;
        std::fill(row, row + shown.x, index);
        std::fill(row + shown.right(), row + w, index);
    }
    std::fill(pixels + w * shown.bottom(), pixels + w * height, index);
}

} // namespace

GifResult decode_gif(std::span<const std::uint8_t> bytes, DecodeInfo* info) {
    DecodeInfo ignored;
    DecodeInfo& stats = info ? *info : ignored;
    FirstImage first;
    if (auto error = read_first_image(bytes, first, stats)) {
        return *error;
    }
    const auto lut = colour_lookup(first.table(), first.control);
    const std::size_t screen_count = first.screen_pixels();

    Picture picture;
    picture.width = first.screen.width;
    picture.height = first.screen.height;
    if (first.on_screen()) {
        // The image lies on the screen: each row goes straight to its place in colours.
        picture.pixels = PixelBuffer(screen_count, lzw_scratch);
        stats.allocated_bytes += (screen_count + lzw_scratch) * sizeof(std::uint32_t);
        const LzwResult lzw =
            lzw_decode(first.image.data, first.image.min_code_size, lut, first.layout_on_screen(),
                       {picture.pixels.data(), screen_count + lzw_scratch});
        stats.clear_codes = lzw.clear_codes;
        if (auto error = lzw_error(lzw)) {
            return *error;
        }
        return picture;
    }

    auto alone = decode_alone(first, stats);
    if (auto* error = std::get_if<GifError>(&alone)) {
        return *error;
    }
    picture.pixels = PixelBuffer(screen_count);
    stats.allocated_bytes += screen_count * sizeof(std::uint32_t);
    place_on_screen(first, std::get<ZeroedBuffer<std::uint8_t>>(alone), picture.pixels.data(),
                    [&lut](std::uint8_t index) { return lut[index]; });
    return picture;
}

IndexedGifResult decode_gif_indexed(std::span<const std::uint8_t> bytes, DecodeInfo* info) {
    DecodeInfo ignored;
    DecodeInfo& stats = info ? *info : ignored;
    FirstImage first;
    if (auto error = read_first_image(bytes, first, stats)) {
        return *error;
    }
    const std::size_t screen_count = first.screen_pixels();

    IndexedPicture picture;
    picture.width = first.screen.width;
    picture.height = first.screen.height;
    picture.colours = colour_lookup(first.table(), first.control);
    if (first.on_screen()) {
        picture.indices = ZeroedBuffer<std::uint8_t>(screen_count, lzw_scratch);
        stats.allocated_bytes += screen_count + lzw_scratch;
        const LzwResult lzw =
            lzw_decode(first.image.data, first.image.min_code_size, first.layout_on_screen(),
                       {picture.indices.data(), screen_count + lzw_scratch});
        stats.clear_codes = lzw.clear_codes;
        if (auto error = lzw_error(lzw)) {
            return *error;
        }
    } else {
        auto alone = decode_alone(first, stats);
        if (auto* error = std::get_if<GifError>(&alone)) {
            return *error;
        }
        picture.indices = ZeroedBuffer<std::uint8_t>(screen_count);
        stats.allocated_bytes += screen_count;
        place_on_screen(first, std::get<ZeroedBuffer<std::uint8_t>>(alone), picture.indices.data(),
                        [](std::uint8_t index) { return index; });
    }
    const PixelRect shown = first.screen_rect().intersect(first.image.rect);
    if (shown == first.screen_rect()) {
        return picture;
    }
    // Part of the screen lies outside the image and needs an index of its own for transparency.
    const auto outside = index_for_outside(first, picture.indices);
    if (!outside) {
        return GifError::no_transparent_index;
    }
    picture.colours[*outside] = 0;
    if (*outside != 0) {
        fill_outside(picture.indices.data(), picture.width, picture.height, shown, *outside);
    }
    return picture;
}

} // namespace selka::gif
