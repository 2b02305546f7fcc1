// The largest surface the shell makes, on every system.
#pragma once

// No surface of the shell is larger than this (64 MiB of ARGB).
constexpr int OB_MAX_SURFACE_SIDE = 8192;
constexpr long long OB_MAX_SURFACE_PIXELS = 16LL * 1024 * 1024;

// True when a surface of width x height may be made: both sides positive
// and within the surface limits.
inline bool OBSurfaceSizeAllowed(int width, int height) {
    return width > 0 && height > 0 && width <= OB_MAX_SURFACE_SIDE && height <= OB_MAX_SURFACE_SIDE &&
           (long long)width * height <= OB_MAX_SURFACE_PIXELS;
}
