// noisy_gradient.h - a test picture for the page pipeline's tests.
#ifndef TAVOLIN_NOISY_GRADIENT_H
#define TAVOLIN_NOISY_GRADIENT_H

#include <QImage>

#include <algorithm>
#include <random>

// Gradients with noise, some white and some yellow-free pixels, so that
// every branch of the balance and the mapping is taken.
inline QImage NoisyGradient(int w, int h, quint32 seed)
{
    std::minstd_rand r(seed);
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        quint8 *row = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int sel = int(r() % 16);
            for (int c = 0; c < 3; ++c) {
                const int base = c == 0 ? 255 * x / w : c == 1 ? 255 * y / h : 255 - 255 * (x + y) / (w + h);
                row[3 * x + c] = quint8(std::clamp(base + int(r() % 41) - 20, 0, 255));
            }
            if (sel == 0)
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 255;
            else if (sel == 1)
                row[3 * x] = 255;
            else if (sel == 2)
                row[3 * x + 1] = 255;
        }
    }
    return img;
}

#endif  // TAVOLIN_NOISY_GRADIENT_H
