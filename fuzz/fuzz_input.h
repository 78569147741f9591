// The loaders read streams; a fuzz input becomes one through fmemopen.
#pragma once
#include <cstdint>
#include <cstdio>

inline FILE *openInput(const uint8_t *data, size_t size)
{
    // fmemopen refuses a zero-sized buffer; an empty stream is what it would be.
    if (size == 0)
        return fopen("/dev/null", "r");
    return fmemopen((void *)data, size, "r");
}
