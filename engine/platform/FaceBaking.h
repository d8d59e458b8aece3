#pragma once
// Faces: a sprite's pixels scaled to their drawn size (nine-slices piece by piece) with tint, grey and flips
// baked in, so that drawing one is a plain 1:1 copy.
#include "engine/core/Math.h"
#include "engine/platform/DrawTarget.h"
#include "engine/platform/SceneCaches.h"
#include "engine/platform/TextRenderer.h"
#include "engine/scene/Texture.h"

struct SDL_Surface;

namespace pm::render {

// Replaces the colour of each pixel by its luminance (Rec. 601 weights), keeping alpha.
void Desaturate(SDL_Surface* s);
Rgba Desaturated(Rgba c);
// What the face `key` describes, as a target bakes it from its uploaded copy of the key's picture.
FaceRecipe RecipeOf(const FaceKey& key);
// The face `key` describes, drawn from `source` (straight RGBA32, the key's rect in its pixels); nothing
// when a surface cannot be made.
SurfacePtr ScaleFace(SDL_Surface* source, const FaceKey& key);
// Fits a nine-slice border into the key's frame and face size (pixelsX/Y: face pixels per source pixel).
void SliceFace(FaceKey& key, const SliceBorder& border, float pixelsX, float pixelsY);

}  // namespace pm::render
