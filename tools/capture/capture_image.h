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
    // A PNG (RGB, the alpha dropped) written through a temporary file and
    // renamed into place (see output.h); false with the reason in `why`.
    bool save(const std::string &path, std::string &why) const;
    bool save(const std::string &path) const;
};

// The PNG file's bytes of the image, as save writes them.
bool encodePNG(const Image &img, std::vector<unsigned char> &png);

// One frame of the contact sheet: the middle of a timeline row.
struct ContactShot {
    int row;
    const char *scene;
    double time;
    double start, end;  // the row's window; the open last row gets ten seconds
};

std::vector<ContactShot> contactShots();
// The font the sheet's labels are drawn with (a file the sheet reads).
const char *contactLabelFont();

// The contact sheet is drawn one cell at a time as the frames come, so only
// the sheet and one frame are held: six columns of half-size frames, each
// with a label strip below, on a dark ground.
Image contactSheetFor(int shots, int frameWidth, int frameHeight);
void drawContactCell(Image &sheet, int index, const ContactShot &shot, const Image &frame);
// Its size in pixels, for refusing a sheet that would be too large.
void contactSheetSize(int shots, int frameWidth, int frameHeight, long &width, long &height);
