// The resources of the built Selka.exe as Windows reads them: the version record walked in its
// order and written as the lines of app/tests/version_record.txt, the icon group against the
// committed icon file, and the manifest.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <windows.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives no bytes; the tests assert on the size before they use the
// content.
Bytes file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Selka.exe loaded as data: its resources, none of its code.
class Executable : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryExA(SELKA_EXE, nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        // A fatal failure here keeps the test body from running with a null module.
        ASSERT_NE(module_, nullptr) << SELKA_EXE << ": error " << GetLastError();
    }
    void TearDown() override {
        // TearDown runs even after SetUp has failed, when there is nothing to free.
        if (module_) {
            FreeLibrary(module_);
        }
    }
    // The bytes of one resource; empty if there is none.
    Bytes resource(LPCWSTR type, LPCWSTR name) const {
        // FindResourceW takes the name before the type, the other way round from this method.
        HRSRC found = FindResourceW(module_, name, type);
        if (!found) {
            return {};
        }
        const auto* data =
            static_cast<const std::uint8_t*>(LockResource(LoadResource(module_, found)));
        // The bytes are copied, so they do not depend on the module staying loaded.
        return {data, data + SizeofResource(module_, found)};
    }

    HMODULE module_ = nullptr;
};

// Little-endian: the bytes 34 12 give 0x1234. at() throws beyond the end, so a truncated resource
// fails the test instead of being read past its end.
std::uint32_t le16(const Bytes& b, std::size_t at) {
    return b.at(at) | (std::uint32_t{b.at(at + 1)} << 8);
}
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return le16(b, at) | (le16(b, at + 2) << 16);
}
// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
std::size_t aligned(std::size_t at) {
    return (at + 3) & ~std::size_t{3};
}

// One node of a version resource: wLength, wValueLength, wType, the key in UTF-16, then the
// value and the children, each on a 32-bit boundary.
struct Node {
    // Offsets count from the start of the whole resource, not of the node. value_length is kept as
    // stored, so its unit depends on `text`.
    std::size_t begin = 0, end = 0, value = 0, value_length = 0, children = 0;
    bool text = false;
    std::string key;
};

// For the root at 0, the 15 letters of VS_VERSION_INFO fill bytes 6 to 35 and the terminator is at
// 36. The value then starts at aligned(38) = 40 and, being 52 bytes of binary data, puts the
// children at 92.
Node node_at(const Bytes& b, std::size_t at) {
    Node n;
    n.begin = at;
    n.end = at + le16(b, at);
    n.value_length = le16(b, at + 2);
    n.text = le16(b, at + 4) == 1;
    std::size_t p = at + 6;
    for (; le16(b, p) != 0; p += 2) {
        n.key += static_cast<char>(le16(b, p)); // the keys are ASCII
    }
    n.value = aligned(p + 2);
    // A text value's length counts UTF-16 units, a binary one's bytes.
    n.children = aligned(n.value + (n.text ? 2 * n.value_length : n.value_length));
    // Not fatal, because the ASSERT macros can only be used in functions that return void.
    EXPECT_LE(n.end, b.size());
    return n;
}

std::vector<Node> children_of(const Bytes& b, const Node& parent) {
    std::vector<Node> out;
    // Siblings follow one another up to the parent's end, each from the next 32-bit boundary after
    // the last; the padding is not part of a node's own length.
    for (std::size_t at = parent.children; at < parent.end;) {
        out.push_back(node_at(b, at));
        // Without this check a zero length would leave `at` in place and the loop would not end.
        if (out.back().end <= at) {
            ADD_FAILURE() << "a node of length 0 at " << at;
            break;
        }
        at = aligned(out.back().end);
    }
    return out;
}

std::string text_value(const Bytes& b, const Node& n) {
    std::string out;
    // Ends at the terminator or at the stored length, whichever comes first, so the terminator
    // does not reach the record.
    for (std::size_t p = n.value; p < n.value + 2 * n.value_length && le16(b, p) != 0; p += 2) {
        out += static_cast<char>(le16(b, p));
    }
    return out;
}

std::string hex4(std::uint32_t v) {
    // Room for "0x", four digits and the terminator, which is enough for the 16-bit values passed
    // in.
    char s[8];
    std::snprintf(s, sizeof s, "0x%04X", static_cast<unsigned>(v));
    return s;
}

std::string dotted(std::uint32_t ms, std::uint32_t ls) {
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." +
           std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFF);
}

TEST_F(Executable, VersionRecordHoldsTheExpectedValuesInOrder) {
    const Bytes b = resource(MAKEINTRESOURCEW(16) /* RT_VERSION */, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(b.empty());
    const Node root = node_at(b, 0);
    ASSERT_EQ(root.key, "VS_VERSION_INFO");
    ASSERT_EQ(root.value_length, sizeof(VS_FIXEDFILEINFO));
    const std::size_t f = root.value;
    ASSERT_EQ(le32(b, f), 0xFEEF04BDu); // the signature
    std::ostringstream record;
    record << "FileVersion " << dotted(le32(b, f + 8), le32(b, f + 12)) << "\n";
    record << "ProductVersion " << dotted(le32(b, f + 16), le32(b, f + 20)) << "\n";
    // Only flags that the mask field marks as valid are recorded.
    record << "FileFlags " << (le32(b, f + 28) & le32(b, f + 24)) << "\n";
    record << "FileOS " << le32(b, f + 32) << "\n";
    record << "FileType " << le32(b, f + 36) << "\n";
    // Widened before the shift, as the high half would be lost in 32 bits.
    record << "FileDate " << ((std::uint64_t{le32(b, f + 44)} << 32) | le32(b, f + 48)) << "\n";

    // Collected apart and appended after the translation, so the two kinds of block may come in
    // either order. The strings themselves must keep the expected order.
    std::string strings;
    for (const Node& block : children_of(b, root)) {
        if (block.key == "VarFileInfo") {
            for (const Node& var : children_of(b, block)) {
                ASSERT_EQ(var.key, "Translation");
                // Four bytes are exactly one pair: the language, then the code page.
                ASSERT_EQ(var.value_length, 4u);
                record << "Translation " << hex4(le16(b, var.value)) << " "
                       << hex4(le16(b, var.value + 2)) << "\n";
            }
        } else {
            ASSERT_EQ(block.key, "StringFileInfo");
            for (const Node& table : children_of(b, block)) {
                strings += "StringFileInfo " + table.key + "\n";
                for (const Node& s : children_of(b, table)) {
                    // text_value counts in UTF-16 units, which holds only for a value marked as
                    // text.
                    EXPECT_TRUE(s.text) << s.key;
                    strings += s.key + " " + text_value(b, s) + "\n";
                }
            }
        }
    }
    const Bytes expected = file_bytes(SELKA_VERSION_RECORD);
    ASSERT_FALSE(expected.empty());
    // The file is read in binary, so the comparison is byte for byte and its lines must end in a
    // bare newline.
    EXPECT_EQ(record.str() + strings, std::string(expected.begin(), expected.end()));
}

TEST_F(Executable, IconGroupIsTheCommittedIcon) {
    const Bytes ico = file_bytes(SELKA_ICON_FILE);
    ASSERT_GE(ico.size(), 6u);
    const std::size_t count = le16(ico, 4);
    const Bytes group = resource(MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, MAKEINTRESOURCEW(1));
    // Both directories have a 6-byte header, but an entry takes 14 bytes in the resource and 16 in
    // the file. Three images make a group of 6 + 42 = 48 bytes.
    ASSERT_EQ(group.size(), 6 + 14 * count);
    ASSERT_EQ(le16(group, 4), count);
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        // The group's entry is the file's, with the image's resource number for its offset.
        const std::size_t g = 6 + 14 * i, e = 6 + 16 * i;
        // The first 12 bytes of both entries describe the image, its byte size included. For the
        // second image they start at 20 in the group and at 22 in the file.
        EXPECT_TRUE(std::equal(ico.begin() + e, ico.begin() + e + 12, group.begin() + g));
        const auto id = static_cast<WORD>(le16(group, g + 12));
        Bytes image = resource(MAKEINTRESOURCEW(3) /* RT_ICON */, MAKEINTRESOURCEW(id));
        // The file's entry keeps the image's size at byte 8 and its offset from the start of the
        // file at byte 12.
        const std::size_t at = le32(ico, e + 12), size = le32(ico, e + 8);
        ASSERT_EQ(image, Bytes(ico.begin() + at, ico.begin() + at + size));
        // Windows makes an icon of it.
        HICON icon = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE,
                                              0x00030000, 0, 0, LR_DEFAULTCOLOR);
        EXPECT_NE(icon, nullptr);
        if (icon) {
            DestroyIcon(icon);
        }
    }
}

TEST_F(Executable, ManifestAsksForPerMonitorDpiAwarenessAndNamesTheSystems) {
    const Bytes b = resource(MAKEINTRESOURCEW(24) /* RT_MANIFEST */, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(b.empty());
    const std::string manifest(b.begin(), b.end());
    // The search includes the closing tag, so the value must end the element, while attributes on
    // the opening tag do not matter.
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
    EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
    for (const char* os :
         {"8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
          "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "35138b9a-5d96-4fbd-8e2d-a2440225f93a"}) {
        // Matched as literal text: different spacing or quotes would fail too.
        EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"{") + os + "}\"/>"),
                  std::string::npos)
            << os;
    }
}

} // namespace
