#pragma once
// One part of a ZIP workbook rewritten in place through libzip: the way
// the tests damage copies of the committed fixtures at run time.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <zip.h>

namespace tallimer::tests {

// The part's text in the workbook at path handed to rewrite, then stored
// again, compressed as libzip compresses, its checksum made anew: the
// archive stays sound whatever the text becomes.
inline void RewritePart(const std::filesystem::path& path, const std::string& part,
                        const std::function<void(std::string&)>& rewrite)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), 0, &error);
    ASSERT_NE(archive, nullptr) << path << ": libzip error " << error;
    zip_stat_t stat;
    if (zip_stat(archive, part.c_str(), 0, &stat) != 0) {
        zip_discard(archive);
        FAIL() << path << " has no part " << part;
    }
    std::string text(stat.size, '\0');
    zip_file_t* file = zip_fopen(archive, part.c_str(), 0);
    EXPECT_EQ(zip_fread(file, text.data(), text.size()), static_cast<zip_int64_t>(text.size()));
    zip_fclose(file);
    rewrite(text);
    // libzip reads the new text when the archive is closed.
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    EXPECT_GE(zip_file_add(archive, part.c_str(), source, ZIP_FL_OVERWRITE), 0);
    EXPECT_EQ(zip_close(archive), 0);
}

} // namespace tallimer::tests
