#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// ARCHITECTURE.md names files and functions; a rename or a split must not leave the map pointing at
// nothing. Every backticked path must exist; every backticked `Name::function`, `function()` or
// `ns::Type` must be found in the code, and in the file cited right after it ("`f()` in `a.cpp`",
// "`f()` (`a.cpp`)") when there is one.
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = VELMORA_SOURCE_DIR;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool isSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".h";
}

// The project's code, read once per root.
class Code {
public:
    explicit Code(const fs::path& root) {
        for (const char* dir : {"src", "tools", "tests", "bench", "fuzz"}) {
            if (!fs::exists(root / dir))
                continue;
            for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
                if (e.is_regular_file() && isSource(e.path()))
                    m_files[fs::relative(e.path(), root).generic_string()] = readFile(e.path());
            }
        }
    }

    // `name` is "f", "A::f" or "a::b::C"; `call`: it was written with "()". Searched in `only` (a path
    // and its header or source twin) when given, otherwise in every file.
    bool has(const std::string& name, bool call, const std::string& only) const {
        const size_t sep = name.rfind("::");
        const std::string last = sep == std::string::npos ? name : name.substr(sep + 2);
        const std::string owner = sep == std::string::npos ? std::string() : name.substr(0, sep);
        const std::string ownerLast = owner.substr(owner.rfind(':') == std::string::npos ? 0 : owner.rfind(':') + 1);
        const std::regex use("\\b" + last + (call ? "\\s*\\(" : "\\b"));
        const std::regex declares(ownerLast.empty() ? std::string(".")
                                                    : "\\b(class|struct|namespace)\\s+" + ownerLast + "\\b|\\b" +
                                                          ownerLast + "::" + last + "\\b");
        for (const auto& [path, text] : m_files) {
            if (text.find(last) == std::string::npos)
                continue;
            if (!only.empty() && fs::path(path).replace_extension() != fs::path(only).replace_extension())
                continue;
            if (std::regex_search(text, use) && std::regex_search(text, declares))
                return true;
        }
        return false;
    }

private:
    std::map<std::string, std::string> m_files;
};

bool looksLikePath(const std::string& s) {
    static const std::regex path("^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]*)+$|^[A-Za-z0-9_-]+\\.(md|cpp|h|sh|txt)$");
    return std::regex_match(s, path);
}

// What the map names that the tree no longer has, one line each.
std::vector<std::string> staleNames(const std::string& markdown, const fs::path& root) {
    const Code code(root);
    std::vector<std::string> stale;
    static const std::regex span("`([^`\\n]+)`");
    static const std::regex name("^([A-Za-z_]\\w*(::[A-Za-z_]\\w*)*)(\\(\\))?$");
    static const std::regex citedAfter("^\\s*(in|\\()\\s*`([^`]+)`");
    for (auto it = std::sregex_iterator(markdown.begin(), markdown.end(), span); it != std::sregex_iterator(); ++it) {
        const std::string text = (*it)[1].str();
        if (looksLikePath(text)) {
            if (!fs::exists(root / text))
                stale.push_back("no file " + text);
            continue;
        }
        std::smatch m;
        if (!std::regex_match(text, m, name))
            continue;
        const bool call = m[3].matched;
        if (!call && !m[2].matched)
            continue; // a plain word: a table, a type or a directory of the Data directory
        std::string only;
        const std::string rest = markdown.substr(size_t(it->position() + it->length()), 200);
        std::smatch after;
        if (std::regex_search(rest, after, citedAfter) && looksLikePath(after[2].str()) &&
            isSource(fs::path(after[2].str())))
            only = after[2].str();
        if (!code.has(m[1].str(), call, only))
            stale.push_back("no " + text + (only.empty() ? std::string() : " in " + only));
    }
    return stale;
}

TEST(ArchitectureMap, NamesOnlyFilesAndFunctionsThatExist) {
    const std::string map = readFile(kRoot / "ARCHITECTURE.md");
    ASSERT_FALSE(map.empty());
    EXPECT_EQ(staleNames(map, kRoot), std::vector<std::string>{});
}

TEST(ArchitectureMap, TheReadmeLinksIt) {
    EXPECT_NE(readFile(kRoot / "README.md").find("(ARCHITECTURE.md)"), std::string::npos);
}

// The check itself, on a small tree: a missing file, a missing function, a function cited in the wrong
// file and a type of a namespace that has none of that name are each reported; what exists is not.
TEST(ArchitectureMap, ReportsWhatTheTreeLacks) {
    const testsupport::TempDir dir;
    const fs::path root = dir.path().toStdString();
    fs::create_directories(root / "src/a");
    std::ofstream(root / "src/a/one.cpp") << "namespace one {\nvoid run() {}\nstruct Shape {};\n}\n";
    std::ofstream(root / "src/a/two.cpp") << "void Two::stop() {}\n";
    const std::string map = "`src/a/one.cpp` `src/a/gone.cpp` `one::run()` in `src/a/one.cpp`, `Two::stop()` "
                            "(`src/a/two.cpp`), `one::Shape`, `LAP`, `cmake --build build`.\n"
                            "`one::walk()` `Two::stop()` in `src/a/one.cpp` `one::Circle` `start()`\n";
    const std::vector<std::string> expected = {"no file src/a/gone.cpp", "no one::walk()",
                                               "no Two::stop() in src/a/one.cpp", "no one::Circle", "no start()"};
    EXPECT_EQ(staleNames(map, root), expected);
}

} // namespace
