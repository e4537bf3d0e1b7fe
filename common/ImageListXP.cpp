#include "ImageListXP.h"

ImageListXP::~ImageListXP() {
    if (!m_hImageList) return;
    // A removal that fails would otherwise repeat for ever.
    while (GetImageCount() > 0 && Remove(0)) {
    }
    DeleteImageList();
}
