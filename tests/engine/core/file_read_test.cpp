// Files from outside the program are read only when they are regular files of a sane size,
// and JSON is read strictly: a NUL tail or a key given twice is refused, never half read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/file_read.h"
#include "tests/support/child_run.h"
#include "tests/support/temp_dir.h"

namespace bz {
namespace {

namespace fs = std::filesystem;

// Binary mode writes each byte as given, so the 1024 and 1025 byte files get exactly those sizes.
// The temporary stream closes at the end of the statement, which flushes the text before any read.
void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A file of size bytes that takes no room on the disk (a hole).
void MakeSparse(const fs::path& p, off_t size) {
    // The ASSERT_ macros return from the function they stand in, so this helper has to return
    // void.
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

TEST(FileReadTest, OnlyRegularFilesUnderTheCapAreRead) {
    testing::TempDir dir;
    WriteText(dir.path() / "small.json", "{}");
    WriteText(dir.path() / "exact.txt", std::string(1024, 'x'));
    WriteText(dir.path() / "over.txt", std::string(1025, 'x'));
    // off_t{3} makes the shift work in off_t: 3 << 30 is 3221225472, past the range of a 32 bit
    // int.
    MakeSparse(dir.path() / "huge.obj", off_t{3} << 30);
    // Nobody opens the write end of this FIFO, so a plain blocking open for reading would wait
    // forever.
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.json").c_str(), 0644), 0);
    fs::create_directories(dir.path() / "folder.json");
    // The third member stays at its default, under which the device case below is refused; the
    // endless stream case sets it to true for the same /dev/zero.
    const FileLimit kilobyte{1024, "a test file"};
    struct Case {
        const char* name;
        fs::path path;
        FileLimit limit;
        bool ok;
        std::string text, problem;
    };
    // The cap is inclusive: 1024 bytes pass and 1025 do not. The problem texts carry no path, so
    // the caller has to add it where one is wanted.
    const Case cases[] = {
        {"small file", dir.path() / "small.json", kilobyte, true, "{}", ""},
        {"exactly the cap", dir.path() / "exact.txt", kilobyte, true, std::string(1024, 'x'), ""},
        {"one byte over", dir.path() / "over.txt", kilobyte, false, "", "is 1025 bytes, more than the 1024 bytes a test file may be"},
        {"sparse giant", dir.path() / "huge.obj", {32 * kMiB, "an OBJ mesh"}, false, "",
         "is 3 GB, more than the 32 MB an OBJ mesh may be"},
        {"missing", dir.path() / "none.json", kilobyte, false, "", "no such file"},
        {"folder", dir.path() / "folder.json", kilobyte, false, "", "is a folder, not a file"},
        {"FIFO", dir.path() / "pipe.json", kilobyte, false, "", "is not a regular file"},
        {"device", "/dev/zero", kilobyte, false, "", "is not a regular file"},
        // A stream is read up to the cap and no further: /dev/zero never ends.
        {"endless stream", "/dev/zero", {1024, "an input script", true}, false, "",
         "is more than the 1024 bytes an input script may be"},
    };
    for (const Case& c : cases) {
        // In a child, so that a read that blocks on the FIFO fails the case instead of hanging.
        std::optional<std::string> answer = testing::RunInChild([&] {
            // The whole result travels back from the child as one string: small.json gives
            // "ok:|{}", the missing file "no:no such file|".
            Result<std::string> text = ReadFileCapped(c.path, c.limit);
            return std::string(text ? "ok:" : "no:") + text.message() + "|" + text.value_or("");
        });
        EXPECT_TRUE(answer) << c.name << ": the read blocked or crashed";
        // Expected answers start with "ok:" or "no:", so the fallback "blocked" can match none of
        // them.
        EXPECT_EQ(answer.value_or("blocked"), std::string(c.ok ? "ok:" : "no:") + c.problem + "|" + c.text) << c.name;
        // This check takes no limit and judges only the kind of file, so over.txt and huge.obj
        // pass it. It runs in this process, not in a child, and so must answer for the FIFO
        // without waiting on it.
        EXPECT_EQ(RegularFileProblem(c.path).empty(), c.path.filename() == "small.json" ||
                                                          c.path.filename() == "exact.txt" ||
                                                          c.path.filename() == "over.txt" ||
                                                          c.path.filename() == "huge.obj")
            << c.name;
    }
}

TEST(FileReadTest, APipeIsReadWhenTheLimitTakesStreams) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The 9 bytes fit in the pipe's buffer, so the write returns although nobody reads yet. The
    // write end is then closed, otherwise the reader would never see the end of the stream.
    ASSERT_EQ(::write(ends[1], "{\"t\": 1}\n", 9), 9);
    ::close(ends[1]);
    // The path under /proc/self/fd names the pipe's read end, which lets a function that takes a
    // path read an open descriptor.
    Result<std::string> text = ReadFileCapped("/proc/self/fd/" + std::to_string(ends[0]), {64, "a script", true});
    EXPECT_EQ(text.message(), "");
    EXPECT_EQ(text.value_or("(not read)"), "{\"t\": 1}\n");
    ::close(ends[0]);
}

TEST(FileReadTest, JsonWithANulTailOrATwiceGivenKeyIsRefused) {
    using std::string_literals::operator""s;
    struct Case {
        const char* name;
        std::string text;
        std::string problem;  // empty: parses
    };
    // The s suffix keeps the NUL bytes, where a plain C string would stop at the first. In "NUL
    // inside", {"a": 1} fills offsets 0 to 7, so the NUL sits at 8; in "not JSON" the six
    // characters run out, so the error is at column 7.
    const Case cases[] = {
        {"plain object", R"({"key_lvl": 9, "key_coins": 2})", ""},
        {"same key in two objects", R"({"a": {"x": 1}, "b": {"x": 2}, "c": [{"x": 1}, {"x": 2}]})", ""},
        {"NUL tail", "{\"key_lvl\": 9}\0\0\0\0"s, "ends in 4 NUL bytes, as a write cut short leaves it; the file is not read"},
        {"only NULs", "\0\0"s, "ends in 2 NUL bytes, as a write cut short leaves it; the file is not read"},
        {"NUL inside", "{\"a\": 1}\0{\"b\": 2}"s, "has a NUL byte at offset 8"},
        {"key twice", R"({"key_lvl": 9, "key_lvl": 2})", "the key \"key_lvl\" is given twice in one object"},
        {"key twice inside a list", R"({"objects": [{"name": "a", "layer": 1, "layer": 2}]})",
         "the key \"layer\" is given twice in one object inside \"objects\""},
        {"not JSON", R"({"a": )", "not JSON: parse error at line 1, column 7: syntax error while parsing value - "
                                  "unexpected end of input; expected '[', '{', or a literal"},
    };
    for (const Case& c : cases) {
        Result<nlohmann::json> doc = ParseJsonStrict(c.text);
        EXPECT_EQ(doc.ok(), c.problem.empty()) << c.name;
        EXPECT_EQ(doc.message(), c.problem) << c.name;
    }
    // The lenient form keeps the last value and says which key was doubled.
    std::string duplicate;
    // A doubled key is no failure here: the call succeeds and reports the key through its second
    // argument.
    Result<nlohmann::json> doc = ParseJsonLenient(R"({"key_lvl": 9, "key_lvl": 2})", duplicate);
    ASSERT_TRUE(doc) << doc.message();
    EXPECT_EQ((*doc)["key_lvl"], 2);
    EXPECT_EQ(duplicate, "the key \"key_lvl\" is given twice in one object");
}

TEST(FileReadTest, SizesAreWrittenForPeople) {
    EXPECT_EQ(ByteSizeText(100), "100 bytes");
    EXPECT_EQ(ByteSizeText(1536), "1536 bytes");
    EXPECT_EQ(ByteSizeText(512 * kKiB), "512 KB");
    // Three times 536870912 is 1610612736, which is 1.5 times 1024 cubed: units go by 1024, and a
    // fraction is shown here, while 1536 above stays in bytes.
    EXPECT_EQ(ByteSizeText(3 * (size_t{1} << 29)), "1.5 GB");
    EXPECT_EQ(ByteSizeText(16 * kMiB), "16 MB");
    EXPECT_EQ(ByteSizeText(size_t{1} << 30), "1 GB");
}

}  // namespace
}  // namespace bz
