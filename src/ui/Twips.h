#pragma once

#include <QRect>

namespace quillet {

// Window layouts are designed in twips (1/1440 inch). Qt places widgets in
// device-independent pixels of 1/96 inch, so a twip is 1/15 of one; high-DPI screens
// scale those pixels themselves.
constexpr int TwipsPerPixel = 15;

constexpr int Twips(int twips)
{
    return (twips + (twips >= 0 ? TwipsPerPixel / 2 : -TwipsPerPixel / 2)) / TwipsPerPixel;
}

constexpr QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

} // namespace quillet
