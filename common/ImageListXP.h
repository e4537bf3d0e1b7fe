// ImageListXP: an image list that takes its images out one by one before it destroys itself, so
// that whoever still holds the list (a control given its handle) finds it empty.
#pragma once
#include "ImageList.h"

class ImageListXP : public CImageList {
  public:
    ImageListXP() = default;
    ~ImageListXP();
};
