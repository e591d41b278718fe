/* Draws a 200x200 palette image (lines, rectangles, an ellipse filled to its border, text in a built-in font)
   and encodes it as PNG, then the same as JPEG, again and again, as the gd script does.
   Usage: gd IMAGES */
#include <gd.h>
#include <gdfonts.h>

#include "timing.h"

enum { side = 200 };

static gdImagePtr draw(long n) {
    gdImagePtr image = gdImageCreate(side, side);
    gdImageColorAllocate(image, 255, 255, 255);
    const int black = gdImageColorAllocate(image, 0, 0, 0), red = gdImageColorAllocate(image, 200, 0, 0),
              blue = gdImageColorAllocate(image, 0, 0, 200), green = gdImageColorAllocate(image, 0, 160, 0);
    for (int k = 0; k < 20; k++) gdImageLine(image, 0, k * 10, side - 1, side - 1 - k * 10, black);
    for (int k = 0; k < 5; k++)
        gdImageRectangle(image, 10 + k * 8, 10 + k * 8, 190 - k * 8, 190 - k * 8, red);
    gdImageFilledRectangle(image, 150, 10, 190, 40, green);
    gdImageArc(image, 100, 100, 120, 80, 0, 360, blue);
    gdImageFillToBorder(image, 100, 100, blue, green);
    char text[60];
    snprintf(text, sizeof text, "Image number %ld", n);
    gdImageString(image, gdFontGetSmall(), 10, 180, (unsigned char*)text, black);
    return image;
}

int main(int argc, char** argv) {
    if (argc != 2) fail("gd", "IMAGES");
    const long images = atol(argv[1]);

    long long sum = 0;
    double start = now();
    for (long n = 0; n < images; n++) {
        gdImagePtr image = draw(n);
        int size = 0;
        void* bytes = gdImagePngPtr(image, &size);
        sum += size;
        gdFree(bytes);
        gdImageDestroy(image);
    }
    report("png", start, sum);

    sum = 0;
    start = now();
    for (long n = 0; n < images; n++) {
        gdImagePtr image = draw(n);
        int size = 0;
        void* bytes = gdImageJpegPtr(image, &size, -1);
        sum += size;
        gdFree(bytes);
        gdImageDestroy(image);
    }
    report("jpeg", start, sum);
    return 0;
}
