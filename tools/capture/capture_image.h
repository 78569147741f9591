// Frames of the capture tool: RGBA images, PNG output, the contact sheet.
#pragma once
#include <string>
#include <vector>

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;  // RGBA, top row first

    Image() = default;
    Image(int w, int h) : width(w), height(h), pixels((size_t)w * h * 4) {}
    void flipRows();
    bool save(const std::string &path) const;
};

// One frame of the contact sheet: the middle of a timeline row.
struct ContactShot {
    int row;
    const char *scene;
    double time;
    double start, end;  // the row's window; the open last row gets ten seconds
};

// A frame drawn at `factor` times the size, filtered down to its own size
// divided by `factor`: a separable triangle filter of radius `factor` source
// pixels, averaged in linear light so thin bright lines keep their weight.
Image downsample(const Image &big, int factor);

std::vector<ContactShot> contactShots();
Image contactSheet(const std::vector<ContactShot> &shots, const std::vector<Image> &frames);
