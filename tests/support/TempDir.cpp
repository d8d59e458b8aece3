/*
 * Creates a uniquely named folder with mkdtemp(), which replaces the six X's of the pattern in
 * place, and deletes it on destruction, ignoring file system errors there.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace pm::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pathmerge-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    _path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

}  // namespace pm::test
