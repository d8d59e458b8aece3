/*
 * Decodes a picture at its own size and turns both ways of failing, a null result with an error
 * text and a thrown AssetError, into a recorded test failure and a null return; the calling test
 * keeps running and has to check for null.
 */
#include "tests/support/PngRead.h"

#include "engine/assets/AssetError.h"
#include "engine/assets/Picture.h"

#include <gtest/gtest.h>

#include <string>

namespace pm::test {

SurfacePtr ReadPng(const std::filesystem::path& file) {
    std::string error;
    try {
        SurfacePtr read(DecodePicture(file, ReadPictureSize(file), error));
        if (!read) ADD_FAILURE() << file << ": " << error;
        return read;
    } catch (const AssetError& e) {
        ADD_FAILURE() << e.what();
        return nullptr;
    }
}

}  // namespace pm::test
